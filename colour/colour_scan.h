#pragma once

#include <cstddef>
#include <optional>
#include <span>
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

// The first position at or after from where a colour value stands in one of its written forms
// (colour/written_forms.h, tried in their order), and that value.
std::optional<Selection> FindColourValue(std::string_view text, std::size_t from,
                                         const ColorTable& table);

// The forward search from byte from: the first word COLOR at or after it, then the value scan
// from the second character after the word.
std::optional<Selection> FindValueBehindColorWord(std::string_view text, std::size_t from,
                                                  const ColorTable& table);

// Where the forward search after the selection from starts: at its last character, or the one
// just before the caret; a selection reaching past the text is cut at its end.
std::size_t SearchStartAfter(std::string_view text, Selection from);

// How many values FindWalkValues filled in, whether the walk ends behind them, and the last
// value it searched for (filled in or not), if any.
struct WalkValues {
  std::size_t count = 0;
  bool ended = false;
  std::optional<Selection> last;
};

}  // namespace tintel
