/*
 * Searches on from the view's current selection for a colour value and, when one is found, selects
 * it there.
 */
#include "colour/colour_scan.h"
#include "colour/find_color.h"
#include "colour/source_view.h"
#include "colour/upper_case.h"

namespace tintel {

std::optional<Selection> FindNextColorIn(std::string_view text, Selection from,
                                         const ColorTable& table) {
  return FindValueBehindColorWord(text, SearchStartAfter(text, from), table);
}

std::string FindNextColor(SourceView& view, const ColorTable& table) {
  const std::optional<Selection> found =
      FindNextColorIn(view.Text(), {view.SelStart(), view.SelLength()}, table);
  if (found) {
    // The start goes first, because setting it clears the selected length.
    view.SetSelStart(found->start);
    view.SetSelLength(found->length);
  }
  // When nothing was found this is the text of the old selection.
  return view.SelText();
}

}  // namespace tintel
