#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "colour/find_color.h"

namespace tintel {

class ColorTable;

// The pieces both colour searches are made of. Every position is a byte offset at the start of
// a character, text is compared upper-cased character by character, and nothing past the end
// of the given text is looked at, so a search limits itself by passing a shorter view.

// Where the word COLOR that begins at pos ends, or npos when none begins there.
std::size_t ColorWordEnd(std::string_view text, std::size_t pos);

// The first word COLOR that begins at or after from, or npos.
std::size_t FindColorWord(std::string_view text, std::size_t from);

// The last word COLOR that lies wholly in text, or npos.
std::size_t FindLastColorWord(std::string_view text);

// The first position at or after from where a colour value stands, and that value: a table
// name, bare or after a double quote (earliest entry first, its bare form first), then six
// hexadecimal digits after "#", bare, after a double quote, after a double quote and "#".
std::optional<Selection> ScanForColourValue(std::string_view text, std::size_t from,
                                            const ColorTable& table);

// The forward search from byte from: the first word COLOR at or after it, then the value scan
// from the second character after the word.
std::optional<Selection> FindValueBehindColorWord(std::string_view text, std::size_t from,
                                                  const ColorTable& table);

}  // namespace tintel
