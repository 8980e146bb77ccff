#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tintel {

// Outer geometry of top-level windows: frame, title bar and menu bar included. Before the
// window system has put a frame round a window, its frame counts as none.

QMargins FrameMargins(const QWidget& window);
QRect OuterGeometry(const QWidget& window);

// Sizes the window so that its outer size is outer (the client area never below 0 × 0).
void SetOuterSize(QWidget& window, QSize outer);

// Moves the window's outer top-left corner to position; its size does not change.
void MoveOuter(QWidget& window, QPoint position);

}  // namespace tintel
