#pragma once

// The convert and undo commands exactly as their steps read, on an in-memory source view with
// the literal forward search: slow, and the yardstick for the engine's one-pass conversion.

#include <cstdint>
#include <string>
#include <string_view>

#include "colour/conversion.h"

namespace tintel {
class ColorTable;
class MemorySourceView;
}  // namespace tintel

namespace tintel::testing {

class RefConversion {
 public:
  // cmdConvert pressed with a document open.
  PaletteEffects Convert(MemorySourceView& view, std::string_view txtA, std::string_view txtB,
                         bool convertAll, const ColorTable& table);
  // cmdUndo pressed.
  PaletteEffects Undo(MemorySourceView& view, const ColorTable& table);
  // The snapshot part of the palette reset.
  void Clear();

  std::string UndoText;
  std::int32_t UndoSelStart = -1;
  std::int32_t UndoSelLength = -1;
};

}  // namespace tintel::testing
