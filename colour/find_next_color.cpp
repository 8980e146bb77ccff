/*
 * Searches text forward from a selection for a colour value; the view's selection is read first
 * and moved only on a match.
 */
#include "colour/color_reach.h"
#include "colour/colour_scan.h"
#include "colour/find_color.h"
#include "colour/reach.h"
#include "colour/source_view.h"
#include "colour/upper_case.h"

namespace tintel {

std::optional<Selection> color_reach::FindNext(std::string_view text, Selection from,
                                               const ColorTable& table) {
  return FindValueBehindColorWord(text, SearchStartAfter(text, from), table);
}

std::string FindNextColor(SourceView& view, const Reach& reach) {
  const std::optional<Selection> found =
      FindNextColorIn(view.Text(), {view.SelStart(), view.SelLength()}, reach);
  if (found) {
    // Start before length: MemorySourceView's SetSelStart resets the length to 0, so the reverse
    // order would leave nothing selected and return an empty string.
    view.SetSelStart(found->start);
    view.SetSelLength(found->length);
  }
  return view.SelText();
}

}  // namespace tintel
