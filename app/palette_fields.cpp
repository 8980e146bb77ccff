/*
 * Carries the outcome of a search, a conversion or an undo over to the palette's widgets, touching
 * just those for which a value is present.
 */
#include "app/palette_fields.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <optional>

#include "app/desktop.h"
#include "app/frm_tool.h"
#include "app/swatch.h"
#include "colour/colour_code.h"

namespace tintel {

namespace {

const QString kWrongAfterColourMessage = QStringLiteral("変更後の色の指定が間違っています。");

}  // namespace

void ShowBeforeColorOnPalette(frmTool& palette, std::string_view found) {
  // The text is resolved against the palette's own colour table; without a result, the text and
  // the swatch both stay as they were.
  const std::optional<BeforeColor> shown = ShowBeforeColor(found, palette.colorTable());
  if (!shown) return;
  palette.txtB->setText(QString::fromStdString(shown->code));
  palette.cPicB->SetColour(shown->colour);
}

void ShowEffectsOnPalette(frmTool& palette, const PaletteEffects& effects) {
  if (effects.undoEnabled) palette.cmdUndo->setEnabled(*effects.undoEnabled);
  if (effects.invalidCode) palette.desktop().ShowMessage(&palette, kWrongAfterColourMessage);
  // The test is for presence, not for a nonzero value, so colour 0, black, is still shown.
  if (effects.afterColour) palette.cPicA->SetColour(*effects.afterColour);
  if (effects.beforeText) palette.txtB->setText(QString::fromStdString(*effects.beforeText));
  if (effects.beforeColour) palette.cPicB->SetColour(*effects.beforeColour);
}

}  // namespace tintel
