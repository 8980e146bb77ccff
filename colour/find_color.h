#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tintel {

class Reach;
class SourceView;

struct Selection {
  std::size_t start = 0;
  std::size_t length = 0;
  friend bool operator==(const Selection&, const Selection&) = default;
};

// The next colour value of reach after the selection (start, length) of text, or nothing.
std::optional<Selection> FindNextColorIn(std::string_view text, Selection from, const Reach& reach);

// The colour value of reach before the selection (today's reach: the value of the last COLOR
// before the caret, see the backward search rules), or nothing.
std::optional<Selection> FindPrevColorIn(std::string_view text, Selection from, const Reach& reach);

// Run on a source view: select what was found (SelStart, then SelLength) and return the
// selected text afterwards; when nothing is found the selection stays and is returned.
std::string FindNextColor(SourceView& view, const Reach& reach);
std::string FindPrevColor(SourceView& view, const Reach& reach);

}  // namespace tintel
