#include "colour/colour_count.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include "colour/find_color.h"
#include "colour/parallel_walk.h"
#include "colour/upper_case.h"
#include "colour/value_walk.h"
#include "colour/written_forms.h"

namespace tintel {

namespace {

// A value of up to seven ASCII bytes is its own key: the upper-cased bytes from the top byte
// down, the length in the lowest. No such key is 0, and comparing two keys as numbers compares
// the values byte for byte. Longer or non-ASCII values (only names) carry this bit instead.
constexpr std::uint64_t kLongKey = std::uint64_t{1} << 63;
constexpr std::size_t kMaxPacked = 7;
constexpr std::uint32_t kShownIsValue = 0xFFFFFFFF;
constexpr std::size_t kStopCheckEvery = 1024;
constexpr std::size_t kFirstSlots = std::size_t{1} << 12;
constexpr std::size_t kBytesPerNewValue = 512;
// Rows below this many a thread are sorted on one; a sort is cut in at most so many pieces.
constexpr std::size_t kRowsSortedEach = std::size_t{1} << 16;
constexpr std::size_t kMostSortPieces = 16;

std::optional<std::uint64_t> PackedKey(std::string_view value) {
  if (value.empty() || value.size() > kMaxPacked) return std::nullopt;
  std::uint64_t key = value.size();
  int shift = 56;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) return std::nullopt;
    const unsigned char upper = (b >= 'a' && b <= 'z') ? b - ('a' - 'A') : b;
    key |= std::uint64_t{upper} << shift;
    shift -= 8;
  }
  return key;
}

// Whether a packed value passes the code test: six ASCII upper-case letters or digits.
bool IsPackedCode(std::uint64_t key) {
  if ((key & kLongKey) || (key & 0xFF) != kHexDigitCount) return false;
  // Without a branch per character: hex values are random, so such branches mispredict.
  bool code = true;
  for (int shift = 56; shift > 8; shift -= 8) {
    const auto c = static_cast<unsigned char>(key >> shift);
    code &= (static_cast<unsigned char>(c - 'A') < 26) | (static_cast<unsigned char>(c - '0') < 10);
  }
  return code;
}

std::string Unpack(std::uint64_t key) {
  std::string value(key & 0xFF, '\0');
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>(key >> (56 - 8 * i));
  return value;
}

std::size_t SlotOf(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

template <int kForWriting = 1>
void Prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, kForWriting);
#endif
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// PaintColor for a text that passes the code test, without its general-case copies.
ScreenColour PaintCode(std::string_view code) {
  const char digits[] = {'0', '0', code[4], code[5], code[2], code[3], code[0], code[1]};
  ScreenColour value = 0;
  for (const char c : digits) {
    const int digit = HexValue(c);
    if (digit < 0) break;
    value = (value << 4) | static_cast<ScreenColour>(digit);
  }
  return value;
}

}  // namespace

// The probe of each value is started one value ahead: its slot is fetched from memory while
// the walk looks for the next value.
bool ColourCount::Add(std::string_view text, const Reach& reach, std::size_t document,
                      const std::atomic<bool>* stop) {
  reach_ = reach;
  if (slots_.empty()) slots_.resize(kFirstSlots);
  // A rough guess that spares a large text the first growths of the reach: pages seldom
  // write more than one new value in kBytesPerNewValue bytes.
  while (slots_.size() < 2 * (entries_.size() + text.size() / kBytesPerNewValue)) Grow();
  // On one core the walk and the count beside it would only take turns.
  const unsigned threads = walkThreads_ != 0 ? walkThreads_ : WalkThreads();
  if (text.size() >= walkAsideFrom_ && threads > 1)
    return AddBesideTheWalk(text, reach, document, stop, threads);
  return AddHere(text, reach, document, stop);
}

bool ColourCount::AddHere(std::string_view text, const Reach& reach, std::size_t document,
                          const std::atomic<bool>* stop) {
  ValueWalk walk(text, reach);
  std::optional<Selection> found = walk.Next();
  while (found) {
    const Selection current = *found;
    if (++walked_ % kStopCheckEvery == 0) {
      if (stop && stop->load(std::memory_order_relaxed)) return false;
      if (counted_) counted_(current.start);
    }
    const std::uint64_t key = KeyOf(text.substr(current.start, current.length));
    Prefetch(&slots_[SlotOf(key, slots_.size() - 1)]);
    found = walk.Next();
    const std::uint32_t entry = Count(key, reach, document, current.start);
    if (keepOccurrences_) {
      occurrences_.push_back({current.start, static_cast<std::uint32_t>(current.length), entry});
    }
  }
  return true;
}

namespace {

// Waits until value is past at, looking for a while before sleeping: the two threads go at
// much the same pace, so the wait is mostly short, and waking a sleeping thread at every chunk
// would cost the walk a system call each time (many microseconds on a virtual machine).
void AwaitPast(const std::atomic<std::uint64_t>& value, std::uint64_t at) {
  constexpr auto kLookFor = std::chrono::milliseconds(2);
  constexpr int kLooksPerClock = 256;
  if (value.load(std::memory_order_acquire) > at) return;
  const auto until = std::chrono::steady_clock::now() + kLookFor;
  do {
    for (int i = 0; i < kLooksPerClock; ++i) {
      if (value.load(std::memory_order_acquire) > at) return;
    }
  } while (std::chrono::steady_clock::now() < until);
  for (std::uint64_t now = value.load(std::memory_order_acquire); now <= at;
       now = value.load(std::memory_order_acquire)) {
    value.wait(now, std::memory_order_acquire);
  }
}

// The values of the walk on their way from its thread to the counting one: a ring of chunks,
// each filled whole by the walk before the count reads it. A chunk shorter than kChunk is the
// last; kStopped and kFailed end the walk early.
class ValueRing {
 public:
  static constexpr std::size_t kChunk = 1024;
  static constexpr std::size_t kChunks = 16;
  static constexpr std::size_t kStopped = std::size_t(-1);
  static constexpr std::size_t kFailed = std::size_t(-2);

  ValueRing() : values_(kChunk * kChunks) {}

  // The walk's side: where chunk c goes, once the count has read what was there; nothing
  // when the count has given up.
  Selection* Chunk(std::uint64_t c) {
    if (c >= kChunks) AwaitPast(read_, c - kChunks);
    if (abandoned_.load(std::memory_order_acquire)) return nullptr;
    return &values_[(c % kChunks) * kChunk];
  }
  void Written(std::uint64_t c, std::size_t n) {
    sizes_[c % kChunks] = n;
    written_.store(c + 1, std::memory_order_release);
    written_.notify_one();
  }

  // The count's side: chunk c and its size, once written.
  const Selection* Await(std::uint64_t c, std::size_t& n) {
    AwaitPast(written_, c);
    n = sizes_[c % kChunks];
    return &values_[(c % kChunks) * kChunk];
  }
  void Read(std::uint64_t c) {
    read_.store(c + 1, std::memory_order_release);
    read_.notify_one();
  }
  // The count ends early: the walk is let go on.
  void Abandon() {
    abandoned_.store(true, std::memory_order_release);
    read_.store(std::uint64_t(-1) / 2, std::memory_order_release);
    read_.notify_one();
  }

 private:
  std::vector<Selection> values_;
  std::array<std::size_t, kChunks> sizes_{};
  std::atomic<std::uint64_t> written_ = 0;
  std::atomic<std::uint64_t> read_ = 0;
  std::atomic<bool> abandoned_ = false;
};

}  // namespace

// The walk is the larger share of a count: it goes on every core (WalkInParallel) from a thread
// of its own, and the hashing of the values it has found goes on beside it.
bool ColourCount::AddBesideTheWalk(std::string_view text, const Reach& reach, std::size_t document,
                                   const std::atomic<bool>* stop, unsigned threads) {
  ValueRing ring;
  std::exception_ptr failure;
  std::thread walker([&] {
    std::uint64_t c = 0;
    Selection* chunk = nullptr;
    std::size_t n = 0;
    // Chunk c to fill; false once the count has given up or is to stop.
    const auto take = [&] {
      chunk = ring.Chunk(c);
      if (chunk == nullptr) return false;
      if (stop && stop->load(std::memory_order_relaxed)) {
        ring.Written(c, ValueRing::kStopped);
        return false;
      }
      n = 0;
      return true;
    };
    try {
      if (!take()) return;
      const ParallelWalkEnd end = WalkInParallel(text, reach, threads, kWalkStretchBytes,
                                                 [&](std::span<const Selection> values) {
                                                   for (const Selection& value : values) {
                                                     if (n == ValueRing::kChunk) {
                                                       ring.Written(c++, n);
                                                       if (!take()) return 1;
                                                     }
                                                     chunk[n++] = value;
                                                   }
                                                   return 0;
                                                 });
      if (end.error != 0) return;
      // A chunk shorter than kChunk is the last: a full one is followed by an empty one.
      ring.Written(c, n);
      if (n == ValueRing::kChunk) {
        ++c;
        if (take()) ring.Written(c, 0);
      }
    } catch (...) {
      failure = std::current_exception();
      ring.Written(c, ValueRing::kFailed);
    }
  });
  bool complete = true;
  try {
    for (std::uint64_t c = 0;; ++c) {
      std::size_t n = 0;
      const Selection* chunk = ring.Await(c, n);
      if (n == ValueRing::kStopped || n == ValueRing::kFailed) {
        complete = false;
        break;
      }
      CountValues(text, chunk, n, reach, document);
      if (counted_ && n > 0 && n <= ValueRing::kChunk) counted_(chunk[n - 1].start);
      ring.Read(c);
      if (n < ValueRing::kChunk) break;
    }
  } catch (...) {
    ring.Abandon();
    walker.join();
    throw;
  }
  walker.join();
  if (failure) std::rethrow_exception(failure);
  return complete;
}

// The count runs on another core than the walk, so the text of each value has to come to it
// from memory once more: the text of the values a little way ahead is fetched first, then the
// slots of the nearer ones, whose packed keys are kept for when their turn comes.
void ColourCount::CountValues(std::string_view text, const Selection* values, std::size_t n,
                              const Reach& reach, std::size_t document) {
  constexpr std::size_t kTextAhead = 16;
  constexpr std::size_t kSlotAhead = 4;
  std::array<std::uint64_t, kSlotAhead> ahead{};  // packed keys, 0 for any other value
  const auto fetchSlot = [&](std::size_t i) {
    const std::uint64_t key = PackedKey(text.substr(values[i].start, values[i].length)).value_or(0);
    if (key != 0) Prefetch(&slots_[SlotOf(key, slots_.size() - 1)]);
    ahead[i % kSlotAhead] = key;
  };
  for (std::size_t i = 0; i < n && i < kTextAhead; ++i) Prefetch<0>(text.data() + values[i].start);
  for (std::size_t i = 0; i < n && i < kSlotAhead; ++i) fetchSlot(i);
  for (std::size_t i = 0; i < n; ++i) {
    const Selection current = values[i];
    std::uint64_t key = ahead[i % kSlotAhead];
    if (i + kTextAhead < n) Prefetch<0>(text.data() + values[i + kTextAhead].start);
    if (i + kSlotAhead < n) fetchSlot(i + kSlotAhead);
    if (key == 0) key = KeyOf(text.substr(current.start, current.length));
    const std::uint32_t entry = Count(key, reach, document, current.start);
    if (keepOccurrences_) {
      occurrences_.push_back({current.start, static_cast<std::uint32_t>(current.length), entry});
    }
  }
}

void ColourCount::Clear() {
  entries_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{});
  longValues_.clear();
  shown_.clear();
  occurrences_.clear();
  walked_ = 0;
}

std::uint64_t ColourCount::KeyOf(std::string_view value) {
  if (const std::optional<std::uint64_t> key = PackedKey(value)) return *key;
  upper_.assign(value);
  bool ascii = true;
  for (char& c : upper_) {
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  if (!ascii) {
    upper_ = UpperCase(value);
    // Some characters beyond ASCII upper-case to ASCII: such a value joins the packed row.
    if (const std::optional<std::uint64_t> key = PackedKey(upper_)) return *key;
  }
  return kLongKey | (std::hash<std::string_view>{}(upper_) >> 1);
}

std::uint32_t ColourCount::Count(std::uint64_t key, const Reach& reach, std::size_t document,
                                 std::size_t offset) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.key == key &&
        (!(key & kLongKey) || longValues_[entries_[slot.entry].key & ~kLongKey] == upper_)) {
      ++slot.count;
      return slot.entry;
    }
    if (slot.key == 0) {
      std::uint64_t entryKey = key;
      if (key & kLongKey) {
        entryKey = kLongKey | longValues_.size();
        longValues_.push_back(upper_);
      }
      const std::uint32_t entry =
          NewEntry(entryKey, reach, document, offset, static_cast<std::uint32_t>(i));
      slot = {key, entry, 1};
      // Filled up to three quarters: at half, the table of a page of a million rows took twice
      // the memory (0.3 bytes per byte of the 200 MiB page) for no time the count could see.
      if (entries_.size() * 4 > slots_.size() * 3) Grow();
      return entry;
    }
  }
}

std::uint32_t ColourCount::NewEntry(std::uint64_t key, const Reach& reach, std::size_t document,
                                    std::size_t offset, std::uint32_t slot) {
  std::uint32_t shown = kShownIsValue;
  const std::string upper = (key & kLongKey) ? longValues_[key & ~kLongKey] : Unpack(key);
  // The packed test first, which spares most codes the look-up in the table.
  if (!IsPackedCode(key) || !ShowsAsWritten(upper, reach)) {
    shown = static_cast<std::uint32_t>(shown_.size());
    shown_.push_back(ShowValue(upper, reach).value_or(BeforeColour{}));
  }
  entries_.push_back({key, offset, static_cast<std::uint32_t>(document), shown, slot});
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

void ColourCount::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key == 0) continue;
    std::size_t i = SlotOf(slot.key, mask);
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = slot;
    entries_[slot.entry].slot = static_cast<std::uint32_t>(i);
  }
}

std::string ColourCount::ValueOf(const Entry& entry) const {
  if (entry.key & kLongKey) return longValues_[entry.key & ~kLongKey];
  return Unpack(entry.key);
}

ColourRow ColourCount::Row(std::size_t i) const {
  const Entry& e = entries_[i];
  ColourRow row;
  row.value = ValueOf(e);
  row.count = slots_[e.slot].count;
  row.first = {e.document, e.offset};
  if (e.shown == kShownIsValue) {
    row.code = row.value;
    row.colour = PaintCode(row.code);
    row.convertAllReaches = true;
  } else {
    row.code = shown_[e.shown].code;
    row.colour = shown_[e.shown].colour;
    row.convertAllReaches = reach_ && KeyReachedByCode(row.value, row.code, *reach_);
  }
  return row;
}

std::vector<ColourRow> ColourCount::Rows() const {
  std::vector<ColourRow> rows;
  rows.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) rows.push_back(Row(i));
  return rows;
}

ColourTotals ColourCount::Totals() const {
  ColourTotals totals;
  totals.values = entries_.size();
  std::set<std::string_view> otherCodes;
  for (const Slot& slot : slots_) totals.occurrences += slot.count;
  for (const Entry& e : entries_) {
    if (e.shown == kShownIsValue) {
      ++totals.codes;
    } else if (!shown_[e.shown].code.empty()) {
      otherCodes.insert(shown_[e.shown].code);
    }
  }
  // A code shown for a name counts once more unless some value is written as that very code.
  const std::size_t mask = slots_.size() - 1;
  for (const std::string_view code : otherCodes) {
    bool written = false;
    if (IsColourCode(code) && !slots_.empty()) {
      const std::uint64_t key = *PackedKey(code);
      for (std::size_t i = SlotOf(key, mask); slots_[i].key != 0; i = (i + 1) & mask) {
        if (slots_[i].key == key) {
          written = true;
          break;
        }
      }
    }
    if (!written) ++totals.codes;
  }
  return totals;
}

// Packed keys compare as their values do; only names need their text.
bool ColourCount::ValueLess(std::uint32_t a, std::uint32_t b) const {
  const std::uint64_t ka = entries_[a].key, kb = entries_[b].key;
  if (!(ka & kLongKey) && !(kb & kLongKey)) return ka < kb;
  return ValueOf(entries_[a]) < ValueOf(entries_[b]);
}

// The rows are sorted as records that hold what the order compares and a listing prints,
// gathered in one pass over the rows: a comparator that looked up each row's count and key went
// to memory twice a comparison (half the time of tintel-cli colours on a page of a million rows).
std::vector<ColourCount::Ranked> ColourCount::RankByCount() const {
  constexpr std::size_t kAhead = 8;
  std::vector<Ranked> records(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i + kAhead < entries_.size()) Prefetch<0>(&slots_[entries_[i + kAhead].slot]);
    const Entry& e = entries_[i];
    records[i] = {e.key, slots_[e.slot].count, static_cast<std::uint32_t>(i), e.shown};
  }
  const auto before = [this](const Ranked& a, const Ranked& b) {
    if (a.count != b.count) return a.count > b.count;
    if (!(a.key & kLongKey) && !(b.key & kLongKey)) return a.key < b.key;
    return ValueLess(a.entry, b.entry);
  };
  // Sorted in stretches on several threads and merged: the rows of a page of a million values
  // took a sixth of the whole count on one thread. No two rows are equal in the order, so the
  // result is the one a sort on one thread gives.
  const unsigned threads = walkThreads_ != 0 ? walkThreads_ : WalkThreads();
  const std::size_t pieces = std::bit_floor(std::clamp<std::size_t>(
      std::min<std::size_t>(threads, records.size() / kRowsSortedEach), 1, kMostSortPieces));
  std::vector<std::size_t> bounds(pieces + 1);
  for (std::size_t k = 0; k <= pieces; ++k) bounds[k] = records.size() / pieces * k;
  bounds[pieces] = records.size();
  const auto at = [&](std::size_t k) {
    return records.begin() + static_cast<std::ptrdiff_t>(bounds[k]);
  };
  const auto onThreads = [&](std::size_t count, const std::function<void(std::size_t)>& job) {
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < count; ++k) helpers.emplace_back(job, k);
    job(0);
    for (std::thread& helper : helpers) helper.join();
  };
  onThreads(pieces, [&](std::size_t k) { std::sort(at(k), at(k + 1), before); });
  for (std::size_t width = 1; width < pieces; width *= 2) {
    onThreads(pieces / (2 * width), [&](std::size_t m) {
      const std::size_t first = 2 * width * m;
      std::inplace_merge(at(first), at(first + width), at(first + 2 * width), before);
    });
  }
  return records;
}

std::vector<std::uint32_t> ColourCount::OrderByCount() const {
  const std::vector<Ranked> records = RankByCount();
  std::vector<std::uint32_t> order;
  order.reserve(records.size());
  for (const Ranked& record : records) order.push_back(record.entry);
  return order;
}

void ColourCount::ListByCount(const RowLister& take) const {
  std::string value;
  for (const Ranked& record : RankByCount()) {
    if (record.key & kLongKey) {
      value.assign(longValues_[record.key & ~kLongKey]);
    } else {
      value.resize(record.key & 0xFF);
      for (std::size_t b = 0; b < value.size(); ++b)
        value[b] = static_cast<char>(record.key >> (56 - 8 * b));
    }
    take(record.entry, record.count, value,
         record.shown == kShownIsValue ? std::string_view(value)
                                       : std::string_view(shown_[record.shown].code));
  }
}

std::vector<std::uint32_t> ColourCount::OrderByCode() const {
  std::vector<std::uint32_t> order(entries_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto code = [this](std::uint32_t i) -> std::string {
    const Entry& e = entries_[i];
    return e.shown == kShownIsValue ? Unpack(e.key) : shown_[e.shown].code;
  };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Entry &ea = entries_[a], &eb = entries_[b];
    if (ea.shown == kShownIsValue && eb.shown == kShownIsValue) return ea.key < eb.key;
    const std::string ca = code(a), cb = code(b);
    if (ca != cb) return ca < cb;
    return ValueLess(a, b);
  });
  return order;
}

}  // namespace tintel
