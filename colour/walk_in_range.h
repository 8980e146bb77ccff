#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "colour/find_color.h"

namespace tintel {

class ColorTable;

// The values of the walk over the whole text (ValueWalk from its start) that overlap the bytes
// [begin, end), in order, for marking what a window shows of a large text.
//
// The walk is resumed at a word COLOR before begin that the whole walk is sure to search from:
// one where no earlier COLOR's value reaches past it (see the .cpp). Only the bytes from a
// little before that word to a little after end are read, unless the text holds no such word;
// then the walk runs from the start. window is how far before a candidate word the proof first
// looks (tests pass small ones to reach every path).
//
// No byte of text at or after end + WalkReach(table) + 3 is read, so a caller holding a larger
// text may pass it cut there.
std::vector<Selection> WalkValuesIn(std::string_view text, const ColorTable& table,
                                    std::size_t begin, std::size_t end, std::size_t window = 1024);

// How far behind the place its form is tested at a value can end, in bytes.
std::size_t WalkReach(const ColorTable& table);

}  // namespace tintel
