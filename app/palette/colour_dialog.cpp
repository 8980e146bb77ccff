#include "app/palette/colour_dialog.h"

#include <QColor>
#include <QColorDialog>
#include <array>

#include "app/palette/swatch.h"
#include "app/shell/dialog_placement.h"

namespace tintel {

namespace {

// Qt keeps one set of custom colours for the whole process and stores it with the user's
// settings, shared with other Qt programs. The dialog shows 16 white ones; afterwards the set
// is put back as it was, so nothing of what the user did in the dialog lives on.
class WhiteCustomColours {
 public:
  WhiteCustomColours() {
    for (int i = 0; i < kCount; ++i) {
      saved_[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
      QColorDialog::setCustomColor(i, QColor(Qt::white));
    }
  }
  ~WhiteCustomColours() { Restore(); }

  void Restore() {
    if (restored_) return;
    restored_ = true;
    for (int i = 0; i < kCount; ++i) {
      QColorDialog::setCustomColor(i, saved_[static_cast<std::size_t>(i)]);
    }
  }
  WhiteCustomColours(const WhiteCustomColours&) = delete;
  WhiteCustomColours& operator=(const WhiteCustomColours&) = delete;

 private:
  static constexpr int kCount = 16;
  std::array<QColor, kCount> saved_;
  bool restored_ = false;
};

}  // namespace

qint64 PickColor(QWidget* owner, quint32 initial) {
  WhiteCustomColours customColours;
  // Qt's own dialog: a platform one would ignore the custom colours set here.
  QColorDialog dialog(owner);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  dialog.setCurrentColor(FromScreenColour(initial));
  PlaceDialog(dialog, owner);
  const bool chosen = dialog.exec() == QDialog::Accepted;
  // Put back before the dialog goes, which is when Qt stores the set.
  customColours.Restore();
  if (!chosen) return -1;
  return static_cast<qint64>(ToScreenColour(dialog.selectedColor()));
}

QString AfterCodeOf(quint32 colour) {
  const QString digits = QString::number(colour, 16).toUpper();
  const QString bbggrr = (QStringLiteral("000000") + digits).right(6);
  return bbggrr.mid(4, 2) + bbggrr.mid(2, 2) + bbggrr.mid(0, 2);
}

}  // namespace tintel
