/*
 * Replaces the selected text, or all found values equal to a given one, by moving the view's
 * selection step by step, and can take the last conversion back. Convert keeps the old text and a
 * selection in the Undo members; Undo restores from them and then empties them, so a conversion is
 * undone once.
 */
#include "tests/colour/reference/convert_reference.h"

#include "colour/colour_code.h"
#include "colour/memory_source_view.h"
#include "tests/colour/reference/find_reference.h"

namespace tintel::testing {

namespace {

// Spaces removed at both ends, full-width letters and digits (EF BC 90-99, EF BC A1-BA,
// EF BD 81-9A in UTF-8) made ASCII, then upper-cased.
std::string TrimmedUpper(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string narrow;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a plain char may be negative and would then never equal 0xEF.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (i + 2 < text.size() && byte(i) == 0xEF) {
      const unsigned char b1 = byte(i + 1), b2 = byte(i + 2);
      char ascii = 0;
      if (b1 == 0xBC && b2 >= 0x90 && b2 <= 0x99) ascii = static_cast<char>('0' + (b2 - 0x90));
      if (b1 == 0xBC && b2 >= 0xA1 && b2 <= 0xBA) ascii = static_cast<char>('A' + (b2 - 0xA1));
      if (b1 == 0xBD && b2 >= 0x81 && b2 <= 0x9A) ascii = static_cast<char>('a' + (b2 - 0x81));
      if (ascii != 0) {
        narrow.push_back(ascii);
        // With the loop's own step this passes all three bytes: EF BC A1 gives one A.
        i += 2;
        continue;
      }
    }
    narrow.push_back(text[i]);
  }
  return RefUpperCaseText(narrow);
}

// Expects upper-cased text: "ff0000" fails, while "GGGGGG" passes, since letters beyond F are
// allowed.
bool PassesCodeTest(const std::string& text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

PaletteEffects RefConversion::Convert(MemorySourceView& view, std::string_view txtA,
                                      std::string_view txtB, bool convertAll,
                                      const ColorTable& table) {
  PaletteEffects effects;
  // Kept before the code is tested, so undo is enabled even when the code is refused.
  UndoText = std::string(view.Text());
  effects.undoEnabled = true;
  const std::string code = TrimmedUpper(txtA);
  if (!PassesCodeTest(code)) {
    effects.invalidCode = true;
    return effects;
  }

  if (!convertAll) {
    UndoSelStart = static_cast<std::int32_t>(view.SelStart());
    UndoSelLength = static_cast<std::int32_t>(view.SelLength());
    view.SetSelText(code);
    // SetSelText leaves the caret behind the code, and setting the start drops the selection, so
    // the length must come last.
    view.SetSelStart(static_cast<std::size_t>(UndoSelStart));
    view.SetSelLength(6);
    effects.afterColour = PaintColor(code);
    effects.beforeText = code;
    effects.beforeColour = PaintColor(code);
    effects.replaced = 1;
    return effects;
  }

  view.SetSelStart(0);
  view.SetSelLength(0);
  std::string result = RefFindNextColor(view, table);
  std::int64_t firstStart = -1;
  std::int64_t firstLength = -1;
  std::size_t previousStart = 0;
  // A search that finds nothing leaves the selection where it was, which ends the loop. Starting
  // from 0 is no clash, as a value lies behind a word COLOR and cannot begin there.
  while (!result.empty() && view.SelStart() != previousStart) {
    previousStart = view.SelStart();
    if (RefUpperCaseText(view.SelText()) == TrimmedUpper(txtB)) {
      const std::size_t s = view.SelStart();
      if (firstStart == -1) {
        firstStart = static_cast<std::int64_t>(s);
        firstLength = static_cast<std::int64_t>(view.SelLength());
        UndoSelStart = static_cast<std::int32_t>(firstStart);
        UndoSelLength = static_cast<std::int32_t>(firstLength);
      }
      const std::string newCode = TrimmedUpper(txtA);  // read again at this point
      view.SetSelText(newCode);
      // The next search starts at the last selected character, so the new code must be selected.
      // In "color=fffffcolor=fffffc", writing 00FF00 over the first value destroys the second word
      // COLOR, while C0000C keeps it.
      view.SetSelStart(s);
      view.SetSelLength(newCode.size());
      effects.afterColour = PaintColor(newCode);
      ++effects.replaced;
    }
    result = RefFindNextColor(view, table);
  }
  view.SetSelStart(0);
  view.SetSelLength(0);
  if (firstStart != -1) {
    // Later replacements lie behind the first one, so its start still holds.
    view.SetSelStart(static_cast<std::size_t>(firstStart));
    view.SetSelLength(static_cast<std::size_t>(firstLength));
  }
  effects.beforeText = view.SelText();
  effects.beforeColour = PaintColor(view.SelText());
  return effects;
}

PaletteEffects RefConversion::Undo(MemorySourceView& view, const ColorTable& table) {
  PaletteEffects effects;
  if (UndoText.empty()) return effects;
  view.SetText(UndoText);
  // -1 means no selection was recorded; the caret then stays where SetText put it, at the start.
  if (UndoSelStart != -1) {
    view.SetSelStart(static_cast<std::size_t>(UndoSelStart));
    view.SetSelLength(static_cast<std::size_t>(UndoSelLength));
  }
  effects.undoEnabled = false;
  if (auto shown = ShowBeforeColor(view.SelText(), table)) {
    effects.beforeText = shown->code;
    effects.beforeColour = shown->colour;
  }
  // Empty text makes a second Undo return at once.
  UndoText = "";
  UndoSelStart = -1;
  UndoSelLength = -1;
  return effects;
}

void RefConversion::Clear() {
  UndoText = "";
  UndoSelStart = -1;
  UndoSelLength = -1;
}

}  // namespace tintel::testing
