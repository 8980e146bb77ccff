#include <algorithm>

#include "colour/color_reach.h"
#include "colour/colour_scan.h"
#include "colour/find_color.h"
#include "colour/reach.h"
#include "colour/source_view.h"
#include "colour/upper_case.h"

namespace tintel {

namespace {

// Only ASCII letters and digits hold the caret's word together.
bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Where the searched region ends for a caret at c: a caret inside or after a word takes the
// rest of that word and one character more, so a value the caret stands in is found whole.
std::size_t RegionEnd(std::string_view text, std::size_t c) {
  if (c == 0) return text.size();
  if (!IsLetterOrDigit(text[c - 1])) return c;
  std::size_t j = c;
  while (j < text.size() && IsLetterOrDigit(text[j])) ++j;
  return j < text.size() ? j + DecodeCharAt(text, j).length : text.size();
}

}  // namespace

std::optional<Selection> color_reach::FindPrev(std::string_view text, Selection from,
                                               const ColorTable& table) {
  const std::size_t caret = std::min(from.start, text.size());
  const bool selected = std::min(from.length, text.size() - caret) > 0;
  std::string_view region = text.substr(0, RegionEnd(text, caret));
  if (selected) {
    // Step back before the COLOR that the selected value belongs to.
    const std::size_t own = FindLastColorWord(region);
    if (own == std::string_view::npos) return std::nullopt;
    region = region.substr(0, own);
  }
  const std::size_t word = FindLastColorWord(region);
  if (word == std::string_view::npos) return std::nullopt;
  return FindColourValue(region, ColorWordEnd(region, word), table);
}

std::string FindPrevColor(SourceView& view, const Reach& reach) {
  const std::optional<Selection> found =
      FindPrevColorIn(view.Text(), {view.SelStart(), view.SelLength()}, reach);
  if (found) {
    view.SetSelStart(found->start);
    view.SetSelLength(found->length);
  }
  return view.SelText();
}

}  // namespace tintel
