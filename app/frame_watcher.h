#pragma once

#include <QMargins>
#include <QObject>
#include <functional>

class QWidget;

namespace tintel {

// Some window systems put the frame round a window only after it is shown, so a place
// worked out from the outer size before that was off by the frame. This calls place once
// more as soon as the window's frame margins differ from those it was placed with.
class FrameWatcher : public QObject {
  Q_OBJECT

 public:
  // Watches window (its child from now on); place puts the window where it belongs.
  FrameWatcher(QWidget& window, std::function<void()> place);

  // Places the window now and notes the frame margins that the place was worked out with.
  void Place();

  // Looks at once (after show) rather than at the next window event.
  void Check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<void()> place_;
  QMargins used_;
  bool done_ = false;
};

}  // namespace tintel
