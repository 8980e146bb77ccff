/*
 * Converts a page by walking it one character at a time and looking each one up in lazily filled
 * tables, with runs of ASCII copied whole where the code page allows it. Single, Pair, Triple and
 * Encoding return a cached cell or, on a miss, ask iconv through AskDecode or AskEncode. The first
 * cell that holds no character ends Decode or Encode with false. For hands all threads one shared
 * object per name, so the cells are atomics and conversions on the two descriptors run only under
 * askMutex_.
 */
#include "files/code_page_tables.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "colour/utf8.h"

namespace tintel {

namespace {

// The names (as CodePage writes them) of the code pages that read each character alone.
constexpr std::array<std::string_view, 8> kTabled = {
    "CP932", "WINDOWS-31J", "MS932", "SHIFT_JIS", "SHIFT-JIS", "SJIS", "EUC-JP", "EUCJP",
};

// ANDed with eight bytes at once, this gives zero only when all of them are ASCII, whatever the
// byte order.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

iconv_t Descriptor(void* cd) { return static_cast<iconv_t>(cd); }
// iconv_open signals failure with -1 cast to iconv_t, so a null test would not catch it.
bool Opened(void* cd) { return Descriptor(cd) != reinterpret_cast<iconv_t>(-1); }

// Runs cd over in from its initial state to its end; what it wrote, or false when iconv stopped
// or counted a conversion that does not come back.
bool ConvertAlone(void* cd, std::string_view in, char* out, std::size_t room, std::size_t& wrote,
                  int& error) {
  // The descriptor is reused, and an earlier call may have stopped midway, so its state is reset
  // first.
  iconv(Descriptor(cd), nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out;
  std::size_t outLeft = room;
  const std::size_t result = iconv(Descriptor(cd), &inPtr, &inLeft, &outPtr, &outLeft);
  // errno means something only after a result of -1. AskDecode uses it to tell a character cut
  // short (EINVAL) from a bad one.
  error = result == static_cast<std::size_t>(-1) ? errno : 0;
  if (error != 0 || result != 0 || inLeft != 0) return false;
  // Flushes whatever the converter still holds back, so that wrote covers it. A failure here
  // leaves error at 0, which AskDecode turns into kNone.
  if (iconv(Descriptor(cd), nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
    return false;
  wrote = room - outLeft;
  return true;
}

// Packs the first byte lowest: E3 81 82 becomes 0x038281E3. A fourth byte would run into the
// count.
std::uint32_t Cell(std::string_view bytes) {
  std::uint32_t cell = static_cast<std::uint32_t>(bytes.size()) << 24;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    cell |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return cell;
}

// The count of bytes a cell holds: 1 to 3, else one of the marks.
unsigned Length(std::uint32_t cell) { return cell >> 24; }
// The subtraction is unsigned: a count of 0 (kUnknown) wraps to a huge value and the marks give
// 0xFC to 0xFE, so one comparison rejects them all.
bool Holds(std::uint32_t cell) { return Length(cell) - 1 < 3; }

// Output gathered in a small buffer and appended to the string in large pieces.
class Appender {
 public:
  explicit Appender(std::string& out) : out_(out) {}
  // Decode and Encode never flush by hand; the rest of the output reaches the string when they
  // return, also on an early false.
  ~Appender() { Flush(); }
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;

  // Stores three bytes whatever the length but advances by the real count, so the next write
  // covers the spare ones. The cell must have passed Holds, since a mark would advance used_ by
  // more than 250.
  void Put(std::uint32_t cell) {
    if (used_ + 4 > sizeof buffer_) Flush();
    buffer_[used_] = static_cast<char>(cell);
    buffer_[used_ + 1] = static_cast<char>(cell >> 8);
    buffer_[used_ + 2] = static_cast<char>(cell >> 16);
    used_ += Length(cell);
  }
  void Append(const char* data, std::size_t size) {
    if (size <= sizeof buffer_ - used_ && size < 64) {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
      return;
    }
    // Gathered output goes first, or the long run would land ahead of it.
    Flush();
    out_.append(data, size);
  }
  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  std::string& out_;
  char buffer_[1024];
  std::size_t used_ = 0;
};

// The end of the run of ASCII bytes that begins at i.
std::size_t AsciiRunEnd(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // The byte that ends the run is among these eight; the loop below finds which.
    if (word & kHighBits) break;
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

CodePageTables* CodePageTables::For(std::string_view name) {
  const auto at = std::find(kTabled.begin(), kTabled.end(), name);
  if (at == kTabled.end()) return nullptr;
  // Made the first time a page in that code page is met, and kept.
  static std::array<std::once_flag, kTabled.size()> made;
  // Aliases are separate entries: SJIS and SHIFT_JIS each fill tables of their own.
  static std::array<std::unique_ptr<CodePageTables>, kTabled.size()> tables;
  const auto i = static_cast<std::size_t>(std::distance(kTabled.begin(), at));
  std::call_once(made[i], [&] {
    auto made = std::make_unique<CodePageTables>(std::string(name));
    // If either descriptor fails to open, the slot stays null and, the flag being spent, later
    // calls return null without trying again.
    if (Opened(made->decode_) && Opened(made->encode_)) tables[i] = std::move(made);
  });
  return tables[i].get();
}

// The trailing () zeroes the arrays, which makes every cell kUnknown. name_ is declared before the
// descriptors, so it is ready when iconv_open reads it.
CodePageTables::CodePageTables(std::string name)
    : name_(std::move(name)),
      single_(new std::atomic<std::uint32_t>[256]()),
      pairs_(new std::atomic<std::uint32_t>[65536]()),
      triples_(new std::atomic<std::uint32_t>[65536]()),
      encodings_(new std::atomic<std::uint32_t>[65536]()),
      decode_(iconv_open("UTF-8", name_.c_str())),
      encode_(iconv_open(name_.c_str(), "UTF-8")) {
  if (!Opened(decode_) || !Opened(encode_)) return;
  asciiSame_ = true;
  // One difference in either direction, such as 5C read as a yen sign, turns off the ASCII
  // shortcut for the whole code page; those bytes then go through the cells.
  for (unsigned b = 0; b < 0x80 && asciiSame_; ++b) {
    const char c = static_cast<char>(b);
    asciiSame_ = Single(static_cast<unsigned char>(b)) == Cell(std::string_view(&c, 1)) &&
                 Encoding(b, std::string_view(&c, 1)) == Cell(std::string_view(&c, 1));
  }
}

CodePageTables::~CodePageTables() {
  if (Opened(decode_)) iconv_close(Descriptor(decode_));
  if (Opened(encode_)) iconv_close(Descriptor(encode_));
}

std::uint32_t CodePageTables::AskDecode(std::string_view bytes, std::uint32_t incomplete) {
  // Held across both conversions, because each is a reset, a run and a flush on a shared
  // descriptor. The mutex is not recursive, so AskDecode and AskEncode must not call each other.
  const std::lock_guard lock(askMutex_);
  char utf8[16];
  std::size_t length = 0;
  int error = 0;
  if (!ConvertAlone(decode_, bytes, utf8, sizeof utf8, length, error))
    return error == EINVAL ? incomplete : kNone;
  const std::string_view character(utf8, length);
  // One character of at most three bytes in UTF-8 (no surrogate), which writes back as bytes.
  if (length == 0 || length > 3 || Utf8SequenceLength(character, 0) != length) return kNone;
  char back[16];
  std::size_t backLength = 0;
  if (!ConvertAlone(encode_, character, back, sizeof back, backLength, error) ||
      std::string_view(back, backLength) != bytes)
    return kNone;
  return Cell(character);
}

std::uint32_t CodePageTables::AskEncode(std::string_view utf8) {
  const std::lock_guard lock(askMutex_);
  char bytes[16];
  std::size_t length = 0;
  int error = 0;
  if (!ConvertAlone(encode_, utf8, bytes, sizeof bytes, length, error) || length == 0 || length > 3)
    return kNone;
  return Cell(std::string_view(bytes, length));
}

std::uint32_t CodePageTables::Single(unsigned char b) {
  std::uint32_t cell = single_[b].load(std::memory_order_relaxed);
  if (cell == kUnknown) {
    const char c = static_cast<char>(b);
    cell = AskDecode(std::string_view(&c, 1), kLead);
    // Two threads may both miss and ask, but they store the same answer. A cell is complete in one
    // word, so relaxed order is enough.
    single_[b].store(cell, std::memory_order_relaxed);
  }
  return cell;
}

std::uint32_t CodePageTables::Pair(unsigned char lead, unsigned char trail) {
  std::atomic<std::uint32_t>& slot = pairs_[lead << 8 | trail];
  std::uint32_t cell = slot.load(std::memory_order_relaxed);
  if (cell == kUnknown) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    cell = AskDecode(std::string_view(bytes, 2), kThree);
    if (cell == kThree) {
      // One lead byte of three-byte characters is kept; another would be read by iconv.
      int expected = -1;
      // The first lead byte to get here replaces -1. When the exchange fails, expected holds the
      // owner, so the same lead still passes and a different one gets kNone.
      if (!threeLead_.compare_exchange_strong(expected, lead) && expected != lead) cell = kNone;
    }
    slot.store(cell, std::memory_order_relaxed);
  }
  return cell;
}

std::uint32_t CodePageTables::Triple(unsigned char lead, unsigned char second,
                                     unsigned char third) {
  // triples_ is indexed by the last two bytes alone, so any other lead would read the owner's
  // characters.
  if (threeLead_.load() != lead) return kNone;
  std::atomic<std::uint32_t>& slot = triples_[second << 8 | third];
  std::uint32_t cell = slot.load(std::memory_order_relaxed);
  if (cell == kUnknown) {
    const char bytes[3] = {static_cast<char>(lead), static_cast<char>(second),
                           static_cast<char>(third)};
    cell = AskDecode(std::string_view(bytes, 3), kNone);
    slot.store(cell, std::memory_order_relaxed);
  }
  return cell;
}

std::uint32_t CodePageTables::Encoding(char32_t value, std::string_view utf8) {
  // The table has 65536 slots; a character beyond them sends the whole text to the caller's iconv
  // path.
  if (value >= 0x10000) return kNone;
  std::atomic<std::uint32_t>& slot = encodings_[value];
  std::uint32_t cell = slot.load(std::memory_order_relaxed);
  if (cell == kUnknown) {
    cell = AskEncode(utf8);
    // The bytes must read back, as the decoder here reads them in a text, as this character
    // and nothing else.
    if (Holds(cell) && ReadAlone(cell) != Cell(utf8)) cell = kNone;
    slot.store(cell, std::memory_order_relaxed);
  }
  return cell;
}

std::uint32_t CodePageTables::ReadAlone(std::uint32_t bytes) {
  const auto byte = [&](unsigned i) { return static_cast<unsigned char>(bytes >> (8 * i)); };
  const std::uint32_t first = Single(byte(0));
  if (Length(bytes) == 1) return first;
  // If the first byte is a character by itself, a text would read these bytes as several
  // characters, so the cell is refused.
  if (first != kLead) return kNone;
  const std::uint32_t pair = Pair(byte(0), byte(1));
  if (Length(bytes) == 2) return pair;
  if (pair != kThree) return kNone;
  return Triple(byte(0), byte(1), byte(2));
}

bool CodePageTables::Decode(std::string_view bytes, std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Two-byte characters often become three bytes of UTF-8, so 1000 bytes may give 1500. Half-width
  // katakana in CP932 grow from one byte to three, and the string may still have to grow.
  text.reserve(text.size() + n + n / 2);
  Appender out(text);
  std::size_t i = 0;
  while (i < n) {
    // Tested only where a character begins. A trail byte can be below 0x80, as in CP932 83 5C, but
    // the step by length has already passed it.
    if (asciiSame_ && p[i] < 0x80) {
      const std::size_t end = AsciiRunEnd(bytes, i);
      out.Append(bytes.data() + i, end - i);
      i = end;
      continue;
    }
    std::uint32_t cell = Single(p[i]);
    std::size_t length = 1;
    if (cell == kLead) {
      if (i + 1 >= n) return false;
      cell = Pair(p[i], p[i + 1]);
      length = 2;
      if (cell == kThree) {
        if (i + 2 >= n) return false;
        cell = Triple(p[i], p[i + 1], p[i + 2]);
        length = 3;
      }
    }
    if (!Holds(cell)) return false;
    out.Put(cell);
    i += length;
  }
  return true;
}

bool CodePageTables::Encode(std::string_view text, std::string& bytes) {
  const std::size_t n = text.size();
  bytes.reserve(bytes.size() + n);
  Appender out(bytes);
  std::size_t i = 0;
  while (i < n) {
    if (asciiSame_ && static_cast<unsigned char>(text[i]) < 0x80) {
      const std::size_t end = AsciiRunEnd(text, i);
      out.Append(text.data() + i, end - i);
      i = end;
      continue;
    }
    const TextChar c = DecodeCharAt(text, i);
    // Tested before the lookup, because a cell is keyed by value alone and filled from the UTF-8
    // given with it; a stray byte must not fill one.
    if (IsStrayByte(c.value)) return false;
    const std::uint32_t cell = Encoding(c.value, text.substr(i, c.length));
    if (!Holds(cell)) return false;
    out.Put(cell);
    i += c.length;
  }
  return true;
}

}  // namespace tintel
