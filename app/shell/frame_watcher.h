#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace tintel {

// Some window systems put the frame round a window only after it is shown, so a place
// worked out from the outer size before that was off by the frame. This calls place once
// more whenever the frame margins of the window, or of the other window its place is
// worked out from, differ from those it was placed with, until both have their frames.
class FrameWatcher : public QObject {
  Q_OBJECT

 public:
  // Watches window (its child from now on), and alongside when given; place puts the
  // window where it belongs.
  FrameWatcher(QWidget& window, std::function<void()> place, QWidget* alongside = nullptr);

  // Places the window now and notes the frame margins that the place was worked out with.
  void Place();

  // Looks at once (after show) rather than at the next window event.
  void Check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Frames {
    QMargins window, alongside;
    bool operator==(const Frames&) const = default;
  };
  Frames Current() const;
  void Stop();

  QWidget& window_;
  QPointer<QWidget> alongside_;
  std::function<void()> place_;
  Frames used_;
  bool done_ = false;
};

}  // namespace tintel
