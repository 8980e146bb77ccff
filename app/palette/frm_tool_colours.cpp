/*
 * Runs the palette's colour commands on the source box: searching, converting, undoing and picking
 * a colour. A search puts the value it found on the palette, and a conversion reads its before and
 * after codes from there. Conversion and undo work through conversion_, whose effects are then
 * shown on the palette, and the preview is asked to follow. So that a change can be undone,
 * conversion_ must also hear of the box's edits, which FollowSourceEdits arranges.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QString>
#include <string>
#include <string_view>

#include "app/palette/colour_dialog.h"
#include "app/palette/convert_progress.h"
#include "app/palette/frm_tool.h"
#include "app/palette/palette_fields.h"
#include "app/palette/swatch.h"
#include "app/source_box/found_in_view.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "colour/colour_code.h"
#include "colour/find_color.h"

namespace tintel {

void frmTool::cmdNextSerch_Click() {
  if (NoDocument()) return;
  PlainView view(txtSRC());
  // The reach is asked for at each press, so a new choice in the colour menu counts from the next
  // search.
  const std::string found = FindNextColor(txtSRC(), ColourReach());
  view.Show();
  ShowBeforeColorOnPalette(*this, found);
}

void frmTool::cmdBackSerch_Click() {
  if (NoDocument()) return;
  PlainView view(txtSRC());
  const std::string found = FindPrevColor(txtSRC(), ColourReach());
  view.Show();
  ShowBeforeColorOnPalette(*this, found);
}

void frmTool::txtA_Change() {
  const std::string code = NormaliseCodeText(txtA->text().toStdString());
  // A code still being typed ends here, leaving the swatch, the field and the box's selection as
  // they are.
  if (!IsColourCode(code)) return;
  TxtSrc& source = txtSRC();
  const std::size_t start = source.SelStart();
  const std::size_t length = source.SelLength();
  cPicA->SetColour(PaintColor(code));
  // Raises this handler once more when the text changes; the same text raises nothing.
  txtA->setText(QString::fromStdString(code));
  // The nested call has already returned from setText, so this outer call has the last word on the
  // selection.
  source.SetSelStart(start);
  source.SetSelLength(length);
}

void frmTool::cmdConvert_Click() {
  if (NoDocument()) return;
  const std::string after = txtA->text().toStdString();
  const std::string before = txtB->text().toStdString();
  // A partly checked box counts as convert-all too.
  const bool convertAll = chkALL->checkState() != Qt::Unchecked;
  PlainView view(txtSRC());
  if (!convertAll) {
    const PaletteEffects effects =
        conversion_.Convert(txtSRC(), after, before, false, ColourReach());
    ShowEffectsOnPalette(*this, effects);
    view.Show();
    if (!effects.invalidCode) PreviewFollows();
    return;
  }
  // A long run shows how far it is and takes no other command until it has ended.
  ConvertProgress progress(this);
  const PaletteEffects effects = conversion_.Convert(
      txtSRC(), after, before, true, ColourReach(),
      [&progress](std::size_t done, std::size_t total) { progress.Report(done, total); });
  progress.Finish();
  ShowEffectsOnPalette(*this, effects);
  view.Show();
  if (!effects.invalidCode) PreviewFollows();
}

PaletteEffects frmTool::ConvertChanges(const ColourChanges& changes) {
  if (NoDocument()) return {};
  PlainView view(txtSRC());
  ConvertProgress progress(this);
  const PaletteEffects effects = conversion_.ConvertChanges(
      txtSRC(), changes, ColourReach(),
      [&progress](std::size_t done, std::size_t total) { progress.Report(done, total); });
  progress.Finish();
  ShowEffectsOnPalette(*this, effects);
  view.Show();
  if (!effects.invalidCode) PreviewFollows();
  return effects;
}

// Has no document check of its own: opening a document disables cmdUndo and clears conversion_, so
// nothing is carried over from the previous one.
void frmTool::cmdUndo_Click() {
  PlainView view(txtSRC());
  ShowEffectsOnPalette(*this, conversion_.Undo(txtSRC(), ColourReach()));
  view.Show();
  PreviewFollows();
}

void frmTool::FollowSourceEdits() {
  TxtSrc& source = txtSRC();
  conversion_.FollowEdits(source);
  // Runs before the box changes, while the bytes about to be removed can still be read. The lambda
  // keeps scratch from call to call, and a pure insertion (removed is 0) passes an empty view.
  source.SetBeforeChange([this, &source, scratch = std::string()](std::size_t position,
                                                                  std::size_t removed,
                                                                  std::size_t inserted) mutable {
    if (!conversion_.NeedsEdits()) return;
    // Read without moving the gap, as the box asks (see SetBeforeChange).
    const std::string_view bytes =
        removed > 0 ? source.Peek(position, removed, scratch) : std::string_view();
    conversion_.BeforeEdit(position, bytes, inserted);
  });
}

void frmTool::cPicA_DblClick() {
  // The 64-bit type keeps -1 apart from every colour: even 0xFFFFFFFF would arrive as 4294967295.
  const qint64 chosen = desktop_.PickColor(this, ForeColor());
  if (chosen == -1) return;
  // Changing the text raises txtA_Change, which paints the swatch.
  txtA->setText(AfterCodeOf(static_cast<quint32>(chosen)));
}

}  // namespace tintel
