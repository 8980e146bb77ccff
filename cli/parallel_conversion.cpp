#include "cli/parallel_conversion.h"

#include <optional>
#include <vector>

#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "colour/parallel_walk.h"

namespace tintel::cli {

namespace {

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

}  // namespace

int ConvertAllInParallel(std::string_view text, std::string_view code, std::string_view before,
                         const ColorTable& table, unsigned jobs, std::size_t chunkBytes,
                         const ReplacedSink& sink) {
  // A code that may leave the plain walk at every value it writes: only convert-all's own walk
  // follows that.
  if (!IsColourCode(code) || CodeLeavesPlainWalk(code) || text.empty()) {
    return SinkConvertAllWalk(text, code, before, table, 0, sink);
  }
  // Where convert-all leaves the plain walk (ReplacementLeavesPlainWalk) the rest comes from
  // ConvertAllWalk itself, which costs a walk of what has gone out already.
  std::size_t emittedTo = 0;  // every replaced value that begins before this has gone out
  bool left = false;
  const int error = WalkInParallel(
      text, table, jobs, chunkBytes,
      [&](std::span<const Selection> values) {
        if (!values.empty()) emittedTo = values.back().start + 1;
        return sink(values);
      },
      [&](Selection value) {
        return ConvertAllReplaces(text.substr(value.start, value.length), before);
      },
      [&](Selection value) { return ReplacementLeavesPlainWalk(text, value, code); }, &left);
  if (error != 0 || !left) return error;
  return SinkConvertAllWalk(text, code, before, table, emittedTo, sink);
}

}  // namespace tintel::cli
