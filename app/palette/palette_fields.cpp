/*
 * Copies results into the palette's widgets and decides nothing about colours itself. Values that
 * a result leaves out keep what their widgets already show.
 */
#include "app/palette/palette_fields.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <optional>

#include "app/palette/frm_tool.h"
#include "app/palette/swatch.h"
#include "app/windows/desktop.h"
#include "colour/colour_code.h"
#include "messages/messages.h"

namespace tintel {

void ShowBeforeColorOnPalette(frmTool& palette, std::string_view found) {
  const std::optional<BeforeColour> shown = ShowValue(found, palette.ColourReach());
  // Returning before either write keeps txtB and cPicB a matching pair.
  if (!shown) return;
  palette.txtB->setText(QString::fromStdString(shown->code));
  palette.cPicB->SetColour(shown->colour, shown->alpha);
}

void ShowEffectsOnPalette(frmTool& palette, const PaletteEffects& effects) {
  // Presence is tested first, then the value: an optional holding false disables cmdUndo, an empty
  // one leaves it alone.
  if (effects.undoEnabled) palette.cmdUndo->setEnabled(*effects.undoEnabled);
  if (effects.invalidCode)
    palette.Desktop().ShowMessage(&palette, QString::fromUtf8(messages::kWrongAfterColour));
  if (effects.afterColour) palette.cPicA->SetColour(*effects.afterColour);
  if (effects.beforeText) palette.txtB->setText(QString::fromStdString(*effects.beforeText));
  if (effects.beforeColour) palette.cPicB->SetColour(*effects.beforeColour);
}

}  // namespace tintel
