#include "colour/parallel_walk.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "colour/run_in_order.h"
#include "colour/usable_cores.h"
#include "colour/utf8.h"
#include "colour/value_walk.h"

namespace tintel {

namespace {

// The first values of a stretch's walk that a walk from before may meet; ordinary pages meet
// at the first or second, past these the join goes on one value at a time.
constexpr std::size_t kHeadValues = 64;

// What one stretch's own walk gave.
struct Stretch {
  std::size_t end = 0;
  std::vector<Selection> head;      // its first values, at most kHeadValues
  std::vector<Selection> kept;      // its values before end that are kept
  std::vector<std::uint32_t> tags;  // with a tagger: the tag of each value kept
  std::string bytes;                // with a tagger: the text of each value kept
  bool leaves = false;              // kept.back() is where the walk is left
  std::optional<Selection> beyond;  // its first value at or after end; nothing once it ended
};

// Stretches begin on a byte that begins a character however the text is stepped through.
std::size_t StretchStart(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  while (pos < text.size() && IsContinuationByte(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

class ParallelWalk {
 public:
  ParallelWalk(std::string_view text, const Reach& reach, std::size_t chunkBytes,
               const ValuesSink* sink, const TaggedValuesSink* tagged, const ValueTagger* tag,
               const ParallelWalkRules& rules, const TaggedValueTest* leaveTagged = nullptr,
               const HandedValuesSink* handed = nullptr)
      : text_(text),
        reach_(reach),
        chunkBytes_(std::max<std::size_t>(chunkBytes, 1)),
        sink_(sink),
        tagged_(tagged),
        handed_(handed),
        tag_(tag),
        rules_(rules),
        leaveTagged_(leaveTagged != nullptr && *leaveTagged ? leaveTagged : nullptr) {}

  std::size_t Count() const { return (text_.size() + chunkBytes_ - 1) / chunkBytes_; }

  // Walks stretch i from its own start (the first from the start of the text, as the whole
  // walk does).
  Stretch Walk(std::size_t i) {
    Stretch stretch = Spare();
    // Room for a quarter more values than the fullest stretch walked so far had (before any has
    // been walked, for a value every 256 bytes), taken once: grown one doubling at a time, each
    // list was mapped and unmapped again and again, and each unmapping stops every core the walk
    // runs on.
    const std::size_t fullest = fullest_.load(std::memory_order_relaxed);
    const std::size_t room = fullest > 0 ? fullest * 5 / 4 : chunkBytes_ / 256;
    if (stretch.kept.capacity() < room) {
      stretch.kept.reserve(room);
      if (tag_) stretch.tags.reserve(room);
      if (tag_ && rules_.bytes) stretch.bytes.reserve(8 * room);
    }
    const std::size_t begin = StretchStart(text_, i * chunkBytes_);
    stretch.end = i + 1 == Count() ? text_.size() : StretchStart(text_, (i + 1) * chunkBytes_);
    if (stopped_.load(std::memory_order_relaxed)) return stretch;
    ValueWalk walk(text_, reach_);
    if (i > 0) walk.ContinueIn(text_, Selection{begin, 0});
    std::optional<Selection> value = walk.Next();
    for (; value && value->start < stretch.end; value = walk.Next()) {
      if (stretch.head.size() < kHeadValues) stretch.head.push_back(*value);
      const std::uint32_t tag = Tag(*value);
      if (tag == kNotTagged) continue;
      stretch.kept.push_back(*value);
      if (tag_) {
        stretch.tags.push_back(tag);
        if (rules_.bytes) stretch.bytes.append(text_.substr(value->start, value->length));
      }
      if (Leaves(*value, tag)) {
        stretch.leaves = true;
        return stretch;
      }
    }
    stretch.beyond = value;
    Note(stretch);
    return stretch;
  }

  // Joins stretch i onto the whole walk, and tells how far it has come.
  void Join(std::size_t i, Stretch& stretch) {
    if (handed_ != nullptr) {
      // What the sink was handed is its own; this stretch's lists are not kept for another.
      if (error_ == 0 && !done_) {
        JoinWalk(i, stretch);
        if (error_ == 0 && !left_ && rules_.reached) rules_.reached(stretch.end);
      }
      return;
    }
    if (error_ == 0 && !done_) {
      JoinWalk(i, stretch);
      if (error_ == 0 && !left_ && rules_.reached) rules_.reached(stretch.end);
    }
    Keep(std::move(stretch));
  }

  ParallelWalkEnd End() const { return {error_, left_}; }

 private:
  // 0 or what the sink returned.
  int JoinWalk(std::size_t i, Stretch& stretch) {
    if (i == 0) return Take(stretch, 0);
    // The whole walk goes on by itself until it meets the stretch's walk or leaves the stretch.
    std::optional<ValueWalk> own;
    while (next_ && next_->start < stretch.end) {
      const auto met = std::lower_bound(
          stretch.head.begin(), stretch.head.end(), next_->start,
          [](const Selection& value, std::size_t start) { return value.start < start; });
      if (met != stretch.head.end() && *met == *next_) return Take(stretch, next_->start);
      if (const std::uint32_t tag = Tag(*next_); tag != kNotTagged) {
        if (const int error = Emit(
                std::span<const Selection>(&*next_, 1), std::span<const std::uint32_t>(&tag, 1),
                rules_.bytes ? text_.substr(next_->start, next_->length) : std::string_view()))
          return error;
        if (Leaves(*next_, tag)) return Leave();
      }
      if (!own) {
        own.emplace(text_, reach_);
        own->ContinueIn(text_, *next_);
      }
      next_ = own->Next();
    }
    if (!next_) done_ = true;
    return 0;
  }

  // The value's tag; without a tagger 0 for a value kept.
  std::uint32_t Tag(Selection value) const {
    if (tag_) return (*tag_)(value);
    return !rules_.keep || rules_.keep(value) ? 0 : kNotTagged;
  }
  bool Leaves(Selection value, std::uint32_t tag) const {
    if (leaveTagged_) return (*leaveTagged_)(value, tag);
    return rules_.leave && rules_.leave(value);
  }

  // The stretch's walk is the whole walk from its value at from on.
  int Take(Stretch& stretch, std::size_t from) {
    const auto first = std::lower_bound(
        stretch.kept.begin(), stretch.kept.end(), from,
        [](const Selection& value, std::size_t start) { return value.start < start; });
    const auto skipped = static_cast<std::size_t>(first - stretch.kept.begin());
    std::span<const std::uint32_t> tags;
    std::string_view bytes;
    if (tag_) tags = std::span<const std::uint32_t>(stretch.tags).subspan(skipped);
    std::size_t skippedBytes = 0;
    if (tag_ && rules_.bytes) {
      for (auto it = stretch.kept.begin(); it != first; ++it) skippedBytes += it->length;
      bytes = std::string_view(stretch.bytes).substr(skippedBytes);
    }
    if (handed_ != nullptr) {
      if (first != stretch.kept.end()) {
        HandedValues handed{std::move(stretch.kept), std::move(stretch.tags),
                            std::move(stretch.bytes), skipped, skippedBytes};
        if (const int error = EmitHanded(std::move(handed))) return error;
      }
    } else if (const int error =
                   Emit(std::span<const Selection>(first, stretch.kept.end()), tags, bytes)) {
      return error;
    }
    if (stretch.leaves) return Leave();
    next_ = stretch.beyond;
    if (!next_) done_ = true;
    return 0;
  }

  int Emit(std::span<const Selection> values, std::span<const std::uint32_t> tags,
           std::string_view bytes) {
    if (values.empty()) return 0;
    if (handed_ != nullptr) {
      return EmitHanded(
          {{values.begin(), values.end()}, {tags.begin(), tags.end()}, std::string(bytes), 0, 0});
    }
    error_ = tagged_ ? (*tagged_)(values, tags, bytes) : (*sink_)(values);
    if (error_ != 0) Stop();
    return error_;
  }
  int EmitHanded(HandedValues&& values) {
    error_ = (*handed_)(std::move(values));
    if (error_ != 0) Stop();
    return error_;
  }

  int Leave() {
    Stop();
    done_ = true;
    left_ = true;
    return 0;
  }

  void Stop() { stopped_.store(true, std::memory_order_relaxed); }

  // A stretch's lists are kept once it is joined, and a later stretch fills them again: each
  // stretch's own, grown from nothing, took a fresh page from the system every 4 KiB (on the
  // 200 MB page, 8,000 page faults more for a map of 20 colours than for one colour).
  Stretch Spare() {
    std::lock_guard lock(spareMutex_);
    if (spare_.empty()) return {};
    Stretch stretch = std::move(spare_.back());
    spare_.pop_back();
    stretch.head.clear();
    stretch.kept.clear();
    stretch.tags.clear();
    stretch.bytes.clear();
    stretch.leaves = false;
    stretch.beyond.reset();
    return stretch;
  }
  void Note(const Stretch& stretch) {
    std::size_t fullest = fullest_.load(std::memory_order_relaxed);
    while (
        stretch.kept.size() > fullest &&
        !fullest_.compare_exchange_weak(fullest, stretch.kept.size(), std::memory_order_relaxed)) {
    }
  }
  void Keep(Stretch&& stretch) {
    std::lock_guard lock(spareMutex_);
    spare_.push_back(std::move(stretch));
  }

  std::string_view text_;
  Reach reach_;
  std::size_t chunkBytes_;
  const ValuesSink* sink_;
  const TaggedValuesSink* tagged_;
  const HandedValuesSink* handed_;
  const ValueTagger* tag_;
  const ParallelWalkRules& rules_;
  const TaggedValueTest* leaveTagged_;
  std::atomic<bool> stopped_ = false;
  std::atomic<std::size_t> fullest_ = 0;  // the most values a stretch walked so far kept
  std::mutex spareMutex_;
  std::vector<Stretch> spare_;
  std::optional<Selection> next_;  // the whole walk's next value, not yet looked at
  bool done_ = false;              // every value kept has gone to the sink
  bool left_ = false;
  int error_ = 0;
};

}  // namespace

unsigned WalkThreads() { return UsableCores(); }

namespace {

// The walk on one thread: the plain walk over the whole text, its values handed out in batches,
// reached told as it passes each stretch's end, as the walk in stretches would tell it. Joining
// stretches on one thread only walks the head of each twice.
ParallelWalkEnd WalkOnOneThread(std::string_view text, const Reach& reach, std::size_t chunkBytes,
                                const ValuesSink& sink, const ParallelWalkRules& rules) {
  constexpr std::size_t kBatch = 4096;
  chunkBytes = std::max<std::size_t>(chunkBytes, 1);
  std::vector<Selection> batch;
  batch.reserve(kBatch);
  std::size_t nextEnd = std::min(chunkBytes, text.size());
  // Hands out the batch and tells every stretch end at or before upTo.
  const auto flush = [&](std::size_t upTo) {
    if (!batch.empty()) {
      if (const int error = sink(batch)) return error;
      batch.clear();
    }
    if (rules.reached) {
      for (; nextEnd <= upTo && nextEnd < text.size(); nextEnd += chunkBytes)
        rules.reached(nextEnd);
    }
    return 0;
  };
  ValueWalk walk(text, reach);
  if (!rules.keep && !rules.leave && !rules.reached) {
    // Every value, nothing asked of each: the walk and a store.
    batch.resize(kBatch);
    std::size_t n = 0;
    while (const std::optional<Selection> value = walk.Next()) {
      batch[n++] = *value;
      if (n == kBatch) {
        if (const int error = sink(batch)) return {error, false};
        n = 0;
      }
    }
    const int error = n == 0 ? 0 : sink(std::span<const Selection>(batch.data(), n));
    return {error, false};
  }
  while (const std::optional<Selection> value = walk.Next()) {
    if (rules.reached && value->start >= nextEnd) {
      if (const int error = flush(value->start)) return {error, false};
    }
    if (rules.keep && !rules.keep(*value)) continue;
    batch.push_back(*value);
    if (rules.leave && rules.leave(*value)) {
      const int error = batch.empty() ? 0 : sink(batch);
      return {error, error == 0};
    }
    if (batch.size() >= kBatch) {
      if (const int error = sink(batch)) return {error, false};
      batch.clear();
    }
  }
  if (const int error = flush(text.size())) return {error, false};
  if (rules.reached) rules.reached(text.size());
  return {};
}

}  // namespace

ParallelWalkEnd WalkInParallel(std::string_view text, const Reach& reach, unsigned jobs,
                               std::size_t chunkBytes, const ValuesSink& sink,
                               const ParallelWalkRules& rules) {
  if (text.empty()) return {};
  if (jobs <= 1) return WalkOnOneThread(text, reach, chunkBytes, sink, rules);
  ParallelWalk walk(text, reach, chunkBytes, &sink, nullptr, nullptr, rules);
  RunInOrder<Stretch>(
      walk.Count(), jobs, [&](std::size_t i) { return walk.Walk(i); },
      [&](std::size_t i, Stretch& stretch) { walk.Join(i, stretch); });
  return walk.End();
}

ParallelWalkEnd WalkInParallel(std::string_view text, const Reach& reach, unsigned jobs,
                               std::size_t chunkBytes, const TaggedValuesSink& sink,
                               const ValueTagger& tag, const ParallelWalkRules& rules,
                               const TaggedValueTest& leave) {
  if (text.empty()) return {};
  ParallelWalk walk(text, reach, chunkBytes, nullptr, &sink, &tag, rules, &leave);
  RunInOrder<Stretch>(
      walk.Count(), jobs, [&](std::size_t i) { return walk.Walk(i); },
      [&](std::size_t i, Stretch& stretch) { walk.Join(i, stretch); });
  return walk.End();
}

ParallelWalkEnd WalkInParallelHandingOver(std::string_view text, const Reach& reach, unsigned jobs,
                                          std::size_t chunkBytes, const HandedValuesSink& sink,
                                          const ValueTagger& tag, const ParallelWalkRules& rules,
                                          const TaggedValueTest& leave) {
  if (text.empty()) return {};
  ParallelWalk walk(text, reach, chunkBytes, nullptr, nullptr, &tag, rules, &leave, &sink);
  RunInOrder<Stretch>(
      walk.Count(), jobs, [&](std::size_t i) { return walk.Walk(i); },
      [&](std::size_t i, Stretch& stretch) { walk.Join(i, stretch); });
  return walk.End();
}

}  // namespace tintel
