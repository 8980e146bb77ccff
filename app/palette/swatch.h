#pragma once

#include <QFrame>
#include <optional>

#include "colour/colour_code.h"

namespace tintel {

// A colour swatch (cPicB, cPicA): a small sunken box whose background is the colour. It
// shows either a fixed screen colour or the system colour of button faces, which follows
// the platform's palette.
class Swatch : public QFrame {
  Q_OBJECT

 public:
  explicit Swatch(QWidget* parent = nullptr);

  // alpha below 1: the colour drawn over a checker pattern.
  void SetColour(ScreenColour colour, double alpha = 1);
  void SetButtonFace();

  // The colour as shown, 0x00BBGGRR (the button face resolved through the palette).
  ScreenColour Colour() const;
  bool ShowsButtonFace() const { return !colour_.has_value(); }
  double Alpha() const { return alpha_; }

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::optional<ScreenColour> colour_;  // nothing: the button face
  double alpha_ = 1;
};

// 0x00BBGGRR of a QColor, and back.
ScreenColour ToScreenColour(const QColor& colour);
QColor FromScreenColour(ScreenColour colour);

}  // namespace tintel
