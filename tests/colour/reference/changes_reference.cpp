/*
 * Drives a source view through the literal forward search, one selection at a time, so that each
 * conversion is already in the text when the next search runs.
 */
#include "tests/colour/reference/changes_reference.h"

#include "colour/colour_code.h"
#include "colour/memory_source_view.h"
#include "tests/colour/reference/find_reference.h"

namespace tintel::testing {

RefChangesResult RefConvertChanges(std::string text, const ColourChanges& changes,
                                   const ColorTable& table) {
  RefChangesResult result;
  result.replacedBy.assign(changes.size(), 0);
  MemorySourceView view(std::move(text), 0, 0);
  std::string found = RefFindNextColor(view, table);
  std::size_t previousStart = 0;
  // A search that lands on the same start again made no progress; without this test the loop could
  // repeat forever.
  while (!found.empty() && view.SelStart() != previousStart) {
    previousStart = view.SelStart();
    const std::string key = RefUpperCaseText(view.SelText());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].before != key || !IsColourCode(changes[i].after)) continue;
      const std::size_t start = view.SelStart();
      // SetSelText leaves an empty caret after the code, so the selection is put back over it
      // before searching on.
      view.SetSelText(changes[i].after);
      view.SetSelStart(start);
      view.SetSelLength(changes[i].after.size());
      ++result.replacedBy[i];
      break;
    }
    found = RefFindNextColor(view, table);
  }
  result.text = std::string(view.Text());
  return result;
}

}  // namespace tintel::testing
