#pragma once

class QWidget;

namespace tintel {

// Keeps a top-level window out of the taskbar and the pager while leaving it an ordinary
// window: unlike a tool window it is nobody's transient, so it and the program's other
// windows can cover each other. Call before the window is first shown; does nothing on
// platforms other than X11.
void KeepOutOfTaskbar(QWidget& window);

// Types a top-level window as a palette (a toolbar or utility window), which window
// managers give no minimise button, and keeps it out of the program's window group, so that
// unlike Qt's tool windows it is nobody's transient. Call before the window is first shown;
// does nothing on platforms other than X11.
void TypeAsPalette(QWidget& window);

// Puts window just below other in the window manager's stacking order, which brings it up
// from under any third window without covering other. Does nothing on platforms other
// than X11 or while either window is not shown.
void StackJustBelow(QWidget& window, const QWidget& other);

}  // namespace tintel
