/*
 * Shows a framed field filled with a set colour or, while colour_ is empty, the palette's button
 * colour, and signals a double click of the left button.
 */
#include "app/swatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace tintel {

Swatch::Swatch(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
}

void Swatch::SetColour(ScreenColor colour) {
  // Drops the top byte, so 0xFF0080FF is kept as 0x0080FF.
  colour_ = colour & 0xFFFFFFu;
  update();
}

void Swatch::SetButtonFace() {
  colour_.reset();
  update();
}

ScreenColor Swatch::Colour() const {
  if (colour_) return *colour_;
  return ToScreenColor(palette().color(QPalette::Button));
}

void Swatch::paintEvent(QPaintEvent* event) {
  {
    // The button face is looked up at every paint, so it follows the platform's palette.
    QPainter painter(this);
    painter.fillRect(rect(),
                     colour_ ? FromScreenColor(*colour_) : palette().color(QPalette::Button));
  }
  // Runs after the block has ended its painter, since a widget takes one at a time; the frame then
  // lies over the fill.
  QFrame::paintEvent(event);
}

void Swatch::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked();
  QFrame::mouseDoubleClickEvent(event);
}

ScreenColor ToScreenColor(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  // Red goes in the low byte: red 255, green 128, blue 0 gives 0x0080FF.
  return static_cast<ScreenColor>(rgb.red()) | (static_cast<ScreenColor>(rgb.green()) << 8) |
         (static_cast<ScreenColor>(rgb.blue()) << 16);
}

QColor FromScreenColor(ScreenColor colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace tintel
