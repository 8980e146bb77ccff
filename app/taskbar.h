#pragma once

class QWidget;

namespace tintel {

// Keeps a top-level window out of the taskbar and the pager while leaving it an ordinary
// window: unlike a tool window it is nobody's transient, so it and the program's other
// windows can cover each other. Call before the window is first shown; does nothing on
// platforms other than X11.
void KeepOutOfTaskbar(QWidget& window);

}  // namespace tintel
