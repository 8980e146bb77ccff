#pragma once

#include <QSize>

class QWidget;

namespace tintel {

// Puts a dialog in the middle of the primary screen before it is shown, in place of Qt's
// place over its owner: the palette stands at the screen's top-left corner, so a dialog
// centred over it would be pushed into that corner and cover it. With a size, the dialog gets
// that size first (no more than the screen's available area).
void CentreOnScreen(QWidget& dialog, QSize size = {});

}  // namespace tintel
