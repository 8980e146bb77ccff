/*
 * Converts between desktop pixels and twips measured from the primary screen's corner. The
 * constructor reads scale, origin and size once, and later conversions use those kept values.
 * Positions subtract the origin on the way to twips and add it on the way back; sizes need the
 * scale alone.
 */
#include "app/shell/primary_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/shell/window_frame.h"

namespace tintel {

PrimaryScreen::PrimaryScreen() : twips_(Twips::OfPrimaryScreen()) {
  // Without a screen, origin and size stay zero.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect whole = screen->geometry();
    origin_ = whole.topLeft();
    size_ = {twips_.FromPixelsX(whole.width()), twips_.FromPixelsY(whole.height())};
  }
}

PointTwips PrimaryScreen::OuterPosition(const QWidget& window) const {
  // With the origin at (1920, 0) and 96 DPI, a corner at (2020, 50) gives left 1500, top 750.
  const QPoint at = OuterGeometry(window).topLeft() - origin_;
  return {twips_.FromPixelsX(at.x()), twips_.FromPixelsY(at.y())};
}

SizeTwips PrimaryScreen::OuterSize(const QWidget& window) const {
  return ToTwips(OuterGeometry(window).size());
}

SizeTwips PrimaryScreen::ToTwips(QSize pixels) const {
  return {twips_.FromPixelsX(pixels.width()), twips_.FromPixelsY(pixels.height())};
}

QPoint PrimaryScreen::ToDesktop(PointTwips position) const {
  return origin_ + QPoint(twips_.ToPixelsX(position.left), twips_.ToPixelsY(position.top));
}

QSize PrimaryScreen::ToPixels(SizeTwips size) const {
  return QSize(twips_.ToPixelsX(size.width), twips_.ToPixelsY(size.height));
}

}  // namespace tintel
