#pragma once

// Today's search as a reach (ReachKind::kColor): the values behind the word COLOR, in the written
// forms of colour/written_forms.h, anywhere in the text. colour/reach.cpp calls these for it; the
// rest of the program asks the Reach (colour/reach.h).

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "colour/colour_scan.h"
#include "colour/find_color.h"

namespace tintel {

class ColorTable;

namespace color_reach {

// The next colour value after the selection from: the first word COLOR at or after the selection's
// last character, then the first value behind it (colour/find_next_color.cpp).
std::optional<Selection> FindNext(std::string_view text, Selection from, const ColorTable& table);

// The colour value of the last COLOR before the caret (colour/find_prev_color.cpp).
std::optional<Selection> FindPrev(std::string_view text, Selection from, const ColorTable& table);

// The walk's searches, several in one go (colour/colour_scan.cpp): each the forward search from
// SearchStartAfter the value before, the first after after (from the start of text when there is
// none). The walk ends at a search that finds nothing or does not move forward. Fills out from its
// start until it is full or the walk ends.
WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after,
                          const ColorTable& table, std::span<Selection> out);

// The same searches, filling in only the values whose text may equal wanted (upper-cased, not
// empty) once upper-cased: every value that does, and some that do not. Stops also behind the
// first value searched for that begins at or after until.
WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after,
                          const ColorTable& table, std::span<Selection> out,
                          std::string_view wanted, std::size_t until);

// The walk's values that overlap [begin, end) (colour/walk_in_range.cpp).
//
// The walk is resumed at a word COLOR before begin that the whole walk is sure to search from:
// one where no earlier COLOR's value reaches past it (see the .cpp). Only the bytes from a
// little before that word to a little after end are read, unless the text holds no such word;
// then the walk runs from the start. window is how far before a candidate word the proof first
// looks (tests pass small ones to reach every path).
std::vector<Selection> WalkValuesIn(std::string_view text, const ColorTable& table,
                                    std::size_t begin, std::size_t end, std::size_t window);

// How far behind the place its form is tested at a value can end, in bytes.
std::size_t WalkReach(const ColorTable& table);

// Whether a value written as written has the key key (already trimmed and upper-cased): its text,
// upper-cased, equals key (colour/conversion.cpp).
bool KeyEquals(std::string_view written, std::string_view key);

// Whether a replacement by code may make convert-all search on otherwise than a walk over the
// text as it stands: the code ends in C, which can begin a word COLOR.
bool CodeLeavesPlainWalk(std::string_view code);

// Whether, once value in text is replaced by code, convert-all may search on otherwise than a
// walk over text as it stands would after value: a word COLOR begins at the value's last
// character, which the code overwrites, or the code's last character C begins one with the text
// behind the value. The searches go on from that character and never look behind it, and past
// it the converted text reads as text does.
bool ReplacementLeavesPlainWalk(std::string_view text, Selection value, std::string_view code);

}  // namespace color_reach
}  // namespace tintel
