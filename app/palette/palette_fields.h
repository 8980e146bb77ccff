#pragma once

#include <string_view>

#include "colour/conversion.h"

namespace tintel {

class frmTool;

// The before colour of a text a search returned, in txtB and cPicB; an empty text changes
// neither.
void ShowBeforeColorOnPalette(frmTool& palette, std::string_view found);

// What a conversion or an undo asks the palette to show: cmdUndo first, then the message for
// a wrong after colour, then cPicA, txtB and cPicB.
void ShowEffectsOnPalette(frmTool& palette, const PaletteEffects& effects);

}  // namespace tintel
