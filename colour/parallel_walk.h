#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/find_color.h"

namespace tintel {

class Reach;

// Takes the next values in order; 0 to go on, anything else stops the walk and is returned by it.
using ValuesSink = std::function<int(std::span<const Selection>)>;
// A question asked of a value of the walk, at its place in the text.
using ValueTest = std::function<bool(Selection)>;

// The stretch a thread walks at a time, in a walk over a whole page. The threads wait for each
// other at every stretch: with stretches of 64 KiB a convert-all of the 20 MB page took 36 ms,
// with 1 MiB 4 ms (9 ms on one thread).
inline constexpr std::size_t kWalkStretchBytes = std::size_t{1} << 20;

// The threads of a walk over a whole page: one per core.
unsigned WalkThreads();

// What a walk in parallel hands out, and what it tells on the way.
struct ParallelWalkRules {
  ValueTest keep;  // the values handed to sink; every value when empty
  // Asked of every value kept, when given: once it holds, that value is the last one handed out
  // and the walk is left, for a caller whose walk goes on otherwise from there.
  ValueTest leave;
  // After each stretch is joined: every value kept that begins before reached has gone to sink.
  std::function<void(std::size_t reached)> reached;
  // With a tagger: the values' bytes are handed to sink as well (else nothing).
  bool bytes = false;
};

struct ParallelWalkEnd {
  int error = 0;      // what sink returned to stop the walk, else 0
  bool left = false;  // the walk was left at the last value handed out (see leave)
};

// The walk over text (ValueWalk), found on up to jobs threads a stretch of chunkBytes at a time:
// the values rules keep are handed to sink in order.
//
// Each stretch is walked from its own start at once, the walk over the whole text not known
// yet; the stretches are then joined in order: the whole walk, which comes into a stretch from
// the one before, goes on one value at a time until it selects a value the stretch's own walk
// also selected, and from there the two are the same walk (a search depends only on the value
// it starts from and the text behind it). On ordinary pages they meet at the first or second
// value.
//
// Holds the values kept of the stretches walked ahead of sink: a few per kilobyte of them.
ParallelWalkEnd WalkInParallel(std::string_view text, const Reach& reach, unsigned jobs,
                               std::size_t chunkBytes, const ValuesSink& sink,
                               const ParallelWalkRules& rules = {});

// A tag for a value of the walk, found beside it on the thread that walks its stretch;
// kNotTagged leaves the value out.
inline constexpr std::uint32_t kNotTagged = UINT32_MAX;
using ValueTagger = std::function<std::uint32_t(Selection)>;
// Takes the next values in order, each with its tag, and their bytes of the text one after the
// other.
using TaggedValuesSink = std::function<int(std::span<const Selection>,
                                           std::span<const std::uint32_t>, std::string_view)>;
// Asked of every value tagged, with its tag, in place of rules.leave.
using TaggedValueTest = std::function<bool(Selection, std::uint32_t)>;

// The same walk, keeping the values that tag tags (in place of rules.keep) and handing each to
// sink with its tag, so that what was asked of a value on its stretch's thread is not asked again
// (leave, when given, in place of rules.leave). The bytes of the values kept, where rules.bytes
// asks for them, are copied where the thread that found them has them at hand: read later on
// the thread that takes them in order, from the other cores' caches, they took 85 ns a value.
ParallelWalkEnd WalkInParallel(std::string_view text, const Reach& reach, unsigned jobs,
                               std::size_t chunkBytes, const TaggedValuesSink& sink,
                               const ValueTagger& tag, const ParallelWalkRules& rules = {},
                               const TaggedValueTest& leave = {});

// The values of a walk handed over with the lists that hold them, for a caller that keeps them:
// values[first..] with their tags and their bytes from bytes[firstByte] on (where asked for).
struct HandedValues {
  std::vector<Selection> values;
  std::vector<std::uint32_t> tags;
  std::string bytes;
  std::size_t first = 0;
  std::size_t firstByte = 0;

  std::size_t size() const { return values.size() - first; }
};
using HandedValuesSink = std::function<int(HandedValues&&)>;

// The same walk as the one with a TaggedValuesSink, each stretch's lists handed to sink as they
// are: taken in order on one thread, copied there one value at a time, the values of a palette
// of 20 colours cost that thread a fresh page every 170 values and a tenth of the step.
ParallelWalkEnd WalkInParallelHandingOver(std::string_view text, const Reach& reach, unsigned jobs,
                                          std::size_t chunkBytes, const HandedValuesSink& sink,
                                          const ValueTagger& tag,
                                          const ParallelWalkRules& rules = {},
                                          const TaggedValueTest& leave = {});

}  // namespace tintel
