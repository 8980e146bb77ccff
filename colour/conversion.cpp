#include "colour/conversion.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "colour/colour_code.h"
#include "colour/colour_scan.h"
#include "colour/find_color.h"
#include "colour/source_view.h"
#include "colour/upper_case.h"

namespace tintel {

namespace {

std::int32_t ToSnapshotPosition(std::size_t position) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(position, kMax));
}

// Whether searching on from a replaced value's own last character, in the text being walked,
// could find a word COLOR other than the one the converted text holds there: either the
// code's last character is C, or a COLOR begins at the value's last character.
bool ResumeDiffers(std::string_view text, Selection value, char codeLast) {
  if (codeLast == 'C') return true;
  const std::size_t end = value.start + value.length;
  for (std::size_t pos = PreviousCharStart(text, end); pos < end; ++pos) {
    if (ColorWordEnd(text, pos) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// One walk over the document. The step-by-step run searches again, after each replacement,
// from the new code's last character. Past that character the converted text reads as the
// original does, and the searches never look behind their start, so the walk can go on in the
// original text from the old value, unless the code's last character and the old value's
// differ in beginning a COLOR. From the first such replacement on, the walk runs on a copy in
// which the old value's last character is overwritten by the code's last character: from
// there on the copy reads as the converted text, with positions still those of the original.
std::vector<Replacement> PlanConvertAll(std::string_view text, std::string_view code,
                                        std::string_view before, const ColorTable& table) {
  std::vector<Replacement> replacements;
  if (!IsColorCode(code)) return replacements;
  std::string copy;
  bool onCopy = false;
  std::string_view walked = text;

  // The selection the step-by-step run would have, in positions of the converted text, and the
  // selection to search from in the walked text.
  Selection current{0, 0};
  Selection searchFrom{0, 0};
  // Converted-text position minus original position, past the last replacement.
  std::ptrdiff_t shift = 0;

  auto searchNext = [&] {
    if (const std::optional<Selection> found = FindNextColorIn(walked, searchFrom, table)) {
      searchFrom = *found;
      current = {static_cast<std::size_t>(static_cast<std::ptrdiff_t>(found->start) + shift),
                 found->length};
    }
  };

  searchNext();
  std::size_t previousStart = 0;
  while (current.length > 0 && current.start != previousStart) {
    previousStart = current.start;
    // A found value lies past every overwritten character, where the original text stands.
    const std::string_view value = walked.substr(searchFrom.start, searchFrom.length);
    if (UpperCase(value) == before) {
      replacements.push_back({searchFrom.start, searchFrom.length, std::string(code)});
      shift +=
          static_cast<std::ptrdiff_t>(code.size()) - static_cast<std::ptrdiff_t>(searchFrom.length);
      current.length = code.size();
      if (ResumeDiffers(walked, searchFrom, code.back())) {
        if (!onCopy) {
          copy.assign(text);
          walked = copy;
          onCopy = true;
        }
        const std::size_t last = searchFrom.start + searchFrom.length - 1;
        copy[last] = code.back();
        searchFrom = {last, 1};
      }
    }
    searchNext();
  }
  return replacements;
}

PaletteEffects Conversion::Convert(SourceView& view, std::string_view txtA, std::string_view txtB,
                                   bool convertAll, const ColorTable& table) {
  PaletteEffects effects;
  // The snapshot is taken, and undo offered, before the code is looked at.
  UndoText_.assign(view.Text());
  effects.undoEnabled = true;

  const std::string code = NormaliseCodeText(txtA);
  if (!IsColorCode(code)) {
    effects.invalidCode = true;
    return effects;
  }
  if (convertAll) {
    ConvertAll(view, code, NormaliseCodeText(txtB), table, effects);
  } else {
    ConvertSelection(view, code, effects);
  }
  return effects;
}

void Conversion::ConvertSelection(SourceView& view, const std::string& code,
                                  PaletteEffects& effects) {
  const std::size_t start = view.SelStart();
  UndoSelStart_ = ToSnapshotPosition(start);
  UndoSelLength_ = ToSnapshotPosition(view.SelLength());
  view.SetSelText(code);
  view.SetSelStart(start);
  view.SetSelLength(code.size());
  const ScreenColor colour = PaintColor(code);
  effects.afterColour = colour;
  effects.beforeText = code;
  effects.beforeColour = colour;
  effects.replaced = 1;
}

void Conversion::ConvertAll(SourceView& view, const std::string& code, std::string_view before,
                            const ColorTable& table, PaletteEffects& effects) {
  const std::vector<Replacement> replacements = PlanConvertAll(view.Text(), code, before, table);
  if (!replacements.empty()) {
    // The first replaced value is the one to restore: nothing before it has moved.
    UndoSelStart_ = ToSnapshotPosition(replacements.front().start);
    UndoSelLength_ = ToSnapshotPosition(replacements.front().length);
    view.ReplaceRanges(replacements);
  }
  view.SetSelStart(0);
  view.SetSelLength(0);
  if (!replacements.empty()) {
    view.SetSelStart(replacements.front().start);
    view.SetSelLength(replacements.front().length);
    effects.afterColour = PaintColor(code);
  }
  std::string shown = view.SelText();
  effects.beforeColour = PaintColor(shown);
  effects.beforeText = std::move(shown);
  effects.replaced = replacements.size();
}

PaletteEffects Conversion::Undo(SourceView& view, const ColorTable& table) {
  PaletteEffects effects;
  if (UndoText_.empty()) return effects;
  view.SetText(UndoText_);
  if (UndoSelStart_ != -1) {
    view.SetSelStart(static_cast<std::size_t>(UndoSelStart_));
    view.SetSelLength(static_cast<std::size_t>(UndoSelLength_));
  }
  effects.undoEnabled = false;
  if (const std::optional<BeforeColor> shown = ShowBeforeColor(view.SelText(), table)) {
    effects.beforeText = shown->code;
    effects.beforeColour = shown->colour;
  }
  Clear();
  return effects;
}

void Conversion::Clear() {
  UndoText_.clear();
  UndoSelStart_ = -1;
  UndoSelLength_ = -1;
}

}  // namespace tintel
