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
  const std::size_t word = FindColorWord(text, scanFrom);
  if (word == std::string_view::npos) return std::nullopt;
  // The character right after the word (as a rule "=") is never part of the value.
  const std::size_t afterWord = ColorWordEnd(text, word);
  if (afterWord >= text.size()) return std::nullopt;
  // A later COLOR would only scan positions this scan tests too, so when it reaches the end
  // without a value there is nothing to find.
  return ScanForColourValue(text, afterWord + DecodeCharAt(text, afterWord).length, table);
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
