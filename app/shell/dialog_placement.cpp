#include "app/shell/dialog_placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace tintel {

void CentreOnScreen(QWidget& dialog, QSize size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  if (size.isValid()) dialog.resize(size.boundedTo(area.size()));
  const QSize shown = dialog.size().isValid() && dialog.testAttribute(Qt::WA_Resized)
                          ? dialog.size()
                          : dialog.sizeHint();
  // Outer frame not known yet: the client area is centred, which is near enough.
  dialog.move(area.center() - QPoint(shown.width() / 2, shown.height() / 2));
}

}  // namespace tintel
