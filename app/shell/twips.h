#pragma once

#include <QRect>

namespace tintel {

// Twips (1440 to the inch) and pixels, converted with a screen's logical DPI (15 twips to
// the pixel at 96 DPI).
class Twips {
 public:
  Twips(double dpiX, double dpiY);

  // The primary screen's logical DPI; 96 when there is no screen.
  static Twips OfPrimaryScreen();

  int ToPixelsX(double twips) const;
  int ToPixelsY(double twips) const;
  double FromPixelsX(int pixels) const;
  double FromPixelsY(int pixels) const;

  // A control's place given as left, top, width and height in twips.
  QRect ToPixels(double left, double top, double width, double height) const;

 private:
  double dpiX_;
  double dpiY_;
};

}  // namespace tintel
