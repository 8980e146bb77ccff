#pragma once

#include <QSize>

class QWidget;

namespace tintel {

// Places a dialog before it is shown, in place of Qt's place over its owner: centred over the
// owner's window where it fits on the screen there, else centred on the primary screen. The
// palette stands at the screen's top-left corner, so a dialog centred over it would be pushed
// into that corner, over the palette. With a size, the dialog gets that size first (no more than
// the screen's available area).
void PlaceDialog(QWidget& dialog, const QWidget* owner, QSize size = {});

}  // namespace tintel
