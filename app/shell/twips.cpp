/*
 * Converts lengths between twips and pixels, with a separate DPI for each axis. Pixels are rounded
 * and held in range while twips stay fractional, so a length can change slightly on a round trip.
 */
#include "app/shell/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tintel {

namespace {
constexpr double kTwipsPerInch = 1440.0;

// Whole pixels; values beyond what a window can have are held at the int range.
int Round(double value) {
  constexpr double kLimit = 1 << 30;
  // Negated so that NaN, which fails every comparison, returns here and never reaches lround.
  if (!(value > -kLimit)) return -(1 << 30);
  if (!(value < kLimit)) return 1 << 30;
  return static_cast<int>(std::lround(value));
}
}  // namespace

Twips::Twips(double dpiX, double dpiY)
    : dpiX_(dpiX > 0 ? dpiX : 96.0), dpiY_(dpiY > 0 ? dpiY : 96.0) {}

Twips Twips::OfPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return Twips(96.0, 96.0);
  return Twips(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
}

int Twips::ToPixelsX(double twips) const { return Round(twips * dpiX_ / kTwipsPerInch); }
int Twips::ToPixelsY(double twips) const { return Round(twips * dpiY_ / kTwipsPerInch); }
double Twips::FromPixelsX(int pixels) const { return pixels * kTwipsPerInch / dpiX_; }
double Twips::FromPixelsY(int pixels) const { return pixels * kTwipsPerInch / dpiY_; }

// Each value is rounded by itself: at 96 DPI, left 8 and width 8 both become 1 pixel, though 16
// twips also round to 1.
QRect Twips::ToPixels(double left, double top, double width, double height) const {
  return QRect(ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height));
}

}  // namespace tintel
