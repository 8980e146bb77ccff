/*
 * Paints a framed box from a stored colour and alpha, or from the button face while no colour is
 * stored. The setters only store values and ask for a repaint; paintEvent reads them later.
 */
#include "app/palette/swatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "app/source_box/translucent_swatch.h"

namespace tintel {

Swatch::Swatch(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
}

void Swatch::SetColour(ScreenColour colour, double alpha) {
  // Drops the top byte, so Colour() stays within 24 bits.
  colour_ = colour & 0xFFFFFFu;
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  update();
}

void Swatch::SetButtonFace() {
  colour_.reset();
  // Alpha() would otherwise go on reporting the previous colour's alpha.
  alpha_ = 1;
  update();
}

ScreenColour Swatch::Colour() const {
  if (colour_) return *colour_;
  return ToScreenColour(palette().color(QPalette::Button));
}

void Swatch::paintEvent(QPaintEvent* event) {
  {
    // The button face is looked up at every paint, so it follows the platform's palette.
    QPainter painter(this);
    if (colour_ && alpha_ < 1) {
      PaintTranslucent(painter, rect(), FromScreenColour(*colour_), alpha_, 4);
    } else {
      painter.fillRect(rect(),
                       colour_ ? FromScreenColour(*colour_) : palette().color(QPalette::Button));
    }
  }
  // The frame is drawn last because the fill covers the whole rect and would hide it. The block
  // above has ended its painter by now, since a widget takes one active painter at a time.
  QFrame::paintEvent(event);
}

void Swatch::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked();
  QFrame::mouseDoubleClickEvent(event);
}

ScreenColour ToScreenColour(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  // Red goes in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
  return static_cast<ScreenColour>(rgb.red()) | (static_cast<ScreenColour>(rgb.green()) << 8) |
         (static_cast<ScreenColour>(rgb.blue()) << 16);
}

QColor FromScreenColour(ScreenColour colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace tintel
