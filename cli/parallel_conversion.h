#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "colour/find_color.h"

namespace tintel {
class ColorTable;
}

namespace tintel::cli {

// Takes the next replaced values in order; 0 to go on, anything else stops the run and is
// returned by it.
using ReplacedSink = std::function<int(std::span<const Selection>)>;

// The values convert-all replaces in text (ConvertAllWalk with code and before), handed to sink
// in order, found on up to jobs threads a stretch of chunkBytes at a time.
//
// Each stretch is walked from its own start at once, the walk over the whole text not known
// yet; the stretches are then joined in order: the whole walk, which comes into a stretch from
// the one before, goes on one value at a time until it selects a value the stretch's own walk
// also selected, and from there the two are the same walk (a search depends only on the value
// it starts from and the text behind it). On ordinary pages they meet at the first or second
// value. Where the conversion leaves the plain walk (ReplacementLeavesPlainWalk) the rest comes
// from ConvertAllWalk itself.
//
// Holds the replaced values of the stretches walked ahead of sink: a few per kilobyte of them.
int ConvertAllInParallel(std::string_view text, std::string_view code, std::string_view before,
                         const ColorTable& table, unsigned jobs, std::size_t chunkBytes,
                         const ReplacedSink& sink);

}  // namespace tintel::cli
