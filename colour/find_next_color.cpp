#include <algorithm>

#include "colour/colour_scan.h"
#include "colour/find_color.h"
#include "colour/source_view.h"
#include "colour/upper_case.h"

namespace tintel {

std::optional<Selection> FindNextColorIn(std::string_view text, Selection from,
                                         const ColorTable& table) {
  const std::size_t start = std::min(from.start, text.size());
  const std::size_t end = start + std::min(from.length, text.size() - start);
  // The search looks from the last selected character, or the one just before the caret.
  const std::size_t scanFrom = end == 0 ? 0 : PreviousCharStart(text, end);
  return FindValueBehindColorWord(text, scanFrom, table);
}

std::string FindNextColor(SourceView& view, const ColorTable& table) {
  const std::optional<Selection> found =
      FindNextColorIn(view.Text(), {view.SelStart(), view.SelLength()}, table);
  if (found) {
    view.SetSelStart(found->start);
    view.SetSelLength(found->length);
  }
  return view.SelText();
}

}  // namespace tintel
