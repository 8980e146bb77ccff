#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace tintel {

// A colour with alpha below 1 drawn over a checker pattern of white and light grey squares, as
// image editors show it: the swatches in the source box, cPicB and the overview's swatches.
// The squares are counted from the painter's origin, so neighbouring swatches line up.
void PaintTranslucent(QPainter& painter, const QRect& rect, QColor colour, double alpha,
                      int square);

}  // namespace tintel
