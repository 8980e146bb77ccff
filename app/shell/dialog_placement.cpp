#include "app/shell/dialog_placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace tintel {

void PlaceDialog(QWidget& dialog, const QWidget* owner, QSize size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  if (size.isValid()) dialog.resize(size.boundedTo(area.size()));
  const QSize shown = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
  const QPoint half(shown.width() / 2, shown.height() / 2);
  // The outer frame is not known yet: the client area is placed, which is near enough.
  if (owner != nullptr) {
    const QRect over(owner->window()->frameGeometry().center() - half, shown);
    if (area.contains(over)) {
      dialog.move(over.topLeft());
      return;
    }
  }
  dialog.move(area.center() - half);
}

}  // namespace tintel
