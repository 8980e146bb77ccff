#pragma once

#include <QIcon>
#include <QPixmap>

namespace tintel {

// The program's icon, 32 × 32 in 16 colours, for all three windows and the about box.
QPixmap ProgramPixmap();
QIcon ProgramIcon();

}  // namespace tintel
