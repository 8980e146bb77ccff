/*
 * Paints a white ground, grey squares clipped to the rectangle, then the colour at its alpha, so
 * the pattern shows through.
 */
#include "app/source_box/translucent_swatch.h"

#include <QPainter>
#include <algorithm>

namespace tintel {

void PaintTranslucent(QPainter& painter, const QRect& rect, QColor colour, double alpha,
                      int square) {
  if (rect.isEmpty()) return;
  square = std::max(square, 1);
  painter.fillRect(rect, Qt::white);
  const QColor grey(0xC0, 0xC0, 0xC0);
  // Starts on a multiple of square: for top 10 and square 4, at 8. Odd rows shift by one square.
  const int top = rect.top() - rect.top() % square;
  const int left = rect.left() - rect.left() % square;
  for (int y = top; y <= rect.bottom(); y += square) {
    for (int x = left + ((y / square) % 2 == 0 ? 0 : square); x <= rect.right(); x += 2 * square)
      painter.fillRect(QRect(x, y, square, square).intersected(rect), grey);
  }
  colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  painter.fillRect(rect, colour);
}

}  // namespace tintel
