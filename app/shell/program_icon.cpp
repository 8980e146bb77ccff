#include "app/shell/program_icon.h"

// The picture itself, an XPM image (an artist's palette with six paints and a brush).
#include "app/shell/tintel_icon.xpm"

namespace tintel {

QPixmap ProgramPixmap() { return QPixmap(tintel_icon_xpm); }

QIcon ProgramIcon() { return QIcon(ProgramPixmap()); }

}  // namespace tintel
