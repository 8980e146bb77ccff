#include "cli/parallel_conversion.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "cli/parallel.h"
#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "colour/utf8.h"
#include "colour/value_walk.h"

namespace tintel::cli {

namespace {

// The first values of a stretch's walk that a walk from before may meet; ordinary pages meet
// at the first or second, past these the join goes on one value at a time.
constexpr std::size_t kHeadValues = 64;

// What one stretch's own walk gave.
struct Stretch {
  std::size_t end = 0;
  std::vector<Selection> head;      // its first values, at most kHeadValues
  std::vector<Selection> replaced;  // its values before end that convert-all replaces
  bool leavesPlainWalk = false;     // replaced.back() makes convert-all leave the plain walk
  std::optional<Selection> beyond;  // its first value at or after end; nothing once it ended
};

// Stretches begin on a byte that begins a character however the text is stepped through.
std::size_t StretchStart(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  while (pos < text.size() && IsContinuationByte(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

// Hands sink the replacements of convert-all's own walk over text that begin at or after from.
int SinkConvertAllWalk(std::string_view text, std::string_view code, std::string_view before,
                       const ColorTable& table, std::size_t from, const ReplacedSink& sink) {
  constexpr std::size_t kBatch = 4096;
  ConvertAllWalk walk(text, code, before, table);
  std::vector<Selection> batch;
  while (std::optional<Replacement> next = walk.Next()) {
    if (next->start < from) continue;
    batch.push_back({next->start, next->length});
    if (batch.size() >= kBatch) {
      if (const int error = sink(batch)) return error;
      batch.clear();
    }
  }
  return sink(batch);
}

class ParallelConversion {
 public:
  ParallelConversion(std::string_view text, std::string_view code, std::string_view before,
                     const ColorTable& table, std::size_t chunkBytes, const ReplacedSink& sink)
      : text_(text),
        code_(code),
        before_(before),
        table_(table),
        chunkBytes_(std::max<std::size_t>(chunkBytes, 1)),
        sink_(sink) {}

  std::size_t Count() const { return (text_.size() + chunkBytes_ - 1) / chunkBytes_; }

  // Walks stretch i from its own start (the first from the start of the text, as the whole
  // walk does).
  Stretch Walk(std::size_t i) const {
    Stretch stretch;
    const std::size_t begin = StretchStart(text_, i * chunkBytes_);
    stretch.end = i + 1 == Count() ? text_.size() : StretchStart(text_, (i + 1) * chunkBytes_);
    if (stopped_.load(std::memory_order_relaxed)) return stretch;
    ValueWalk walk(text_, table_);
    if (i > 0) walk.ContinueIn(text_, Selection{begin, 0});
    std::optional<Selection> value = walk.Next();
    for (; value && value->start < stretch.end; value = walk.Next()) {
      if (stretch.head.size() < kHeadValues) stretch.head.push_back(*value);
      if (!Replaced(*value)) continue;
      stretch.replaced.push_back(*value);
      if (LeavesPlainWalk(*value)) {
        stretch.leavesPlainWalk = true;
        return stretch;
      }
    }
    stretch.beyond = value;
    return stretch;
  }

  // Joins stretch i onto the whole walk; 0 or what the sink returned.
  int Join(std::size_t i, const Stretch& stretch) {
    if (error_ != 0 || done_) return error_;
    if (i == 0) return Take(stretch, 0);
    // The whole walk goes on by itself until it meets the stretch's walk or leaves the stretch.
    std::optional<ValueWalk> own;
    while (next_ && next_->start < stretch.end) {
      const auto met = std::lower_bound(
          stretch.head.begin(), stretch.head.end(), next_->start,
          [](const Selection& value, std::size_t start) { return value.start < start; });
      if (met != stretch.head.end() && *met == *next_) return Take(stretch, next_->start);
      if (Replaced(*next_)) {
        if (const int error = Emit(std::span<const Selection>(&*next_, 1))) return error;
        if (LeavesPlainWalk(*next_)) return FinishWithConvertAllWalk();
      }
      if (!own) {
        own.emplace(text_, table_);
        own->ContinueIn(text_, *next_);
      }
      next_ = own->Next();
    }
    if (!next_) done_ = true;
    return 0;
  }

  void Stop() { stopped_.store(true, std::memory_order_relaxed); }

 private:
  // Whether convert-all replaces value.
  bool Replaced(Selection value) const {
    return ConvertAllReplaces(text_.substr(value.start, value.length), before_);
  }

  // Whether convert-all goes on from a replaced value otherwise than the plain walk.
  bool LeavesPlainWalk(Selection value) const {
    return ReplacementLeavesPlainWalk(text_, value, code_);
  }

  // The stretch's walk is the whole walk from its value at from on.
  int Take(const Stretch& stretch, std::size_t from) {
    const auto first = std::lower_bound(
        stretch.replaced.begin(), stretch.replaced.end(), from,
        [](const Selection& value, std::size_t start) { return value.start < start; });
    if (const int error = Emit(std::span<const Selection>(first, stretch.replaced.end())))
      return error;
    if (stretch.leavesPlainWalk) return FinishWithConvertAllWalk();
    next_ = stretch.beyond;
    if (!next_) done_ = true;
    return 0;
  }

  int Emit(std::span<const Selection> values) {
    if (values.empty()) return 0;
    emittedTo_ = values.back().start + 1;
    error_ = sink_(values);
    if (error_ != 0) Stop();
    return error_;
  }

  // The walk after the last value emitted no longer reads the text as it stands: convert-all's
  // own walk from the start gives the rest (this costs a walk of what has gone out already).
  int FinishWithConvertAllWalk() {
    Stop();
    done_ = true;
    return error_ = SinkConvertAllWalk(text_, code_, before_, table_, emittedTo_, sink_);
  }

  std::string_view text_;
  std::string_view code_;
  std::string_view before_;
  const ColorTable& table_;
  std::size_t chunkBytes_;
  const ReplacedSink& sink_;
  std::atomic<bool> stopped_ = false;
  std::optional<Selection> next_;  // the whole walk's next value, not yet looked at
  bool done_ = false;              // every replaced value has gone to the sink
  std::size_t emittedTo_ = 0;      // every replaced value that begins before this has gone out
  int error_ = 0;
};

}  // namespace

int ConvertAllInParallel(std::string_view text, std::string_view code, std::string_view before,
                         const ColorTable& table, unsigned jobs, std::size_t chunkBytes,
                         const ReplacedSink& sink) {
  // A code that may leave the plain walk at every value it writes: only convert-all's own walk
  // follows that.
  if (!IsColourCode(code) || CodeLeavesPlainWalk(code) || text.empty()) {
    return SinkConvertAllWalk(text, code, before, table, 0, sink);
  }
  ParallelConversion conversion(text, code, before, table, chunkBytes, sink);
  int error = 0;
  RunInOrder<Stretch>(
      conversion.Count(), jobs, [&](std::size_t i) { return conversion.Walk(i); },
      [&](std::size_t i, Stretch& stretch) { error = conversion.Join(i, stretch); });
  return error;
}

}  // namespace tintel::cli
