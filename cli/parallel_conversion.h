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
// in order, found on up to jobs threads a stretch of chunkBytes at a time (WalkInParallel, in
// colour/parallel_walk.h). Where the conversion leaves the plain walk
// (ReplacementLeavesPlainWalk) the rest comes from ConvertAllWalk itself.
//
// Holds the replaced values of the stretches walked ahead of sink: a few per kilobyte of them.
int ConvertAllInParallel(std::string_view text, std::string_view code, std::string_view before,
                         const ColorTable& table, unsigned jobs, std::size_t chunkBytes,
                         const ReplacedSink& sink);

}  // namespace tintel::cli
