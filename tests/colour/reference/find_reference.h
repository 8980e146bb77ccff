#pragma once

// Slow, literal versions of the two colour searches for the differential tests: the text is
// turned into a list of characters, upper-cased whole, positions are counted from 1 as the
// algorithms count them, and every table entry is split and compared at every position.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/find_color.h"

namespace tintel {
class ColorTable;
class MemorySourceView;
}  // namespace tintel

namespace tintel::testing {

// One character of a text: its value (a byte that is not valid UTF-8 stands alone, as
// 0x110000 + byte) and where it starts.
struct RefChar {
  char32_t value;
  std::size_t offset;
};

// The characters of a UTF-8 text, decoded from the start.
std::vector<RefChar> RefCharacters(std::string_view text);

// Byte offsets at which a character starts, and the end of the text.
std::vector<std::size_t> RefBoundaries(std::string_view text);

// The upper-cased copy of a text, character for character (towupper in C.UTF-8 for every
// valid character, stray bytes unchanged).
std::vector<char32_t> RefUpperCase(std::string_view text);
std::string RefUpperCaseText(std::string_view text);

// The searches on (text, selection), positions in bytes at character starts.
std::optional<Selection> RefFindNextColorIn(std::string_view text, Selection from,
                                            const ColorTable& table);
std::optional<Selection> RefFindPrevColorIn(std::string_view text, Selection from,
                                            const ColorTable& table);

// The searches on a source view: select what was found and return the selected text.
std::string RefFindNextColor(MemorySourceView& view, const ColorTable& table);
std::string RefFindPrevColor(MemorySourceView& view, const ColorTable& table);

// The values repeated presses of the literal next search select from the start of a text,
// until the selection stays.
std::vector<Selection> RefWalk(const std::string& text, const ColorTable& table);

}  // namespace tintel::testing
