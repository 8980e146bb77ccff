#include "app/shell/window_frame.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tintel {

QMargins FrameMargins(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

QRect OuterGeometry(const QWidget& window) {
  // Worked out from the margins rather than frameGeometry(), which counts no frame until
  // the window is shown.
  return window.geometry().marginsAdded(FrameMargins(window));
}

void SetOuterSize(QWidget& window, QSize outer) {
  const QMargins frame = FrameMargins(window);
  window.resize(std::max(0, outer.width() - frame.left() - frame.right()),
                std::max(0, outer.height() - frame.top() - frame.bottom()));
}

void MoveOuter(QWidget& window, QPoint position) {
  // QWidget::move places a top-level window by its frame.
  window.move(position);
}

}  // namespace tintel
