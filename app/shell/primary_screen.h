#pragma once

#include <QPoint>
#include <QSize>

#include "app/shell/twips.h"
#include "app/shell/window_placement.h"

class QWidget;

namespace tintel {

// The screen that window positions refer to: the primary screen, whose top-left corner is
// (0, 0) in twips. Converts window geometry between pixels on the desktop and twips.
class PrimaryScreen {
 public:
  PrimaryScreen();

  const Twips& twips() const { return twips_; }
  ScreenTwips Size() const { return size_; }
  double TwipsPerPixel() const { return twips_.FromPixelsX(1); }

  // A window's outer top-left corner and outer size, in twips.
  PointTwips OuterPosition(const QWidget& window) const;
  SizeTwips OuterSize(const QWidget& window) const;
  SizeTwips ToTwips(QSize pixels) const;

  QPoint ToDesktop(PointTwips position) const;
  QSize ToPixels(SizeTwips size) const;

 private:
  Twips twips_;
  QPoint origin_;
  ScreenTwips size_;
};

}  // namespace tintel
