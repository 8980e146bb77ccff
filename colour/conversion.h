#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "colour/colour_code.h"

namespace tintel {

class ColorTable;
class SourceView;

// What a conversion or an undo asks the palette to show. Unset fields stay as they are.
struct PaletteEffects {
  bool invalidCode = false;                 // "変更後の色の指定が間違っています。" is due
  std::optional<bool> undoEnabled;          // new state of cmdUndo
  std::optional<std::string> beforeText;    // txtB
  std::optional<ScreenColor> beforeColour;  // cPicB
  std::optional<ScreenColor> afterColour;   // cPicA
};

// Colour replacement with one level of undo. Owns the undo snapshot.
class Conversion {
 public:
  // cmdConvert pressed with a document open. txtA and txtB are the field texts as they
  // stand; convertAll is chkALL.
  PaletteEffects Convert(SourceView& view, std::string_view txtA, std::string_view txtB,
                         bool convertAll, const ColorTable& table);

  // cmdUndo pressed.
  PaletteEffects Undo(SourceView& view, const ColorTable& table);

  // The snapshot part of the palette reset when a document is loaded.
  void Clear();

  const std::string& UndoText() const { return UndoText_; }
  std::int32_t UndoSelStart() const { return UndoSelStart_; }
  std::int32_t UndoSelLength() const { return UndoSelLength_; }

 private:
  std::string UndoText_;
  std::int32_t UndoSelStart_ = -1;
  std::int32_t UndoSelLength_ = -1;
};

}  // namespace tintel
