/*
 * Corrects a window's place while its frame is still arriving. Window events pass through the
 * filter to Check, which compares the current margins with those noted by the last Place and runs
 * the callback again when they differ. Once the frames it waits for are there, Stop takes the
 * filters off for good.
 */
#include "app/shell/frame_watcher.h"

#include <QEvent>
#include <QWidget>
#include <utility>

#include "app/shell/window_frame.h"

namespace tintel {

FrameWatcher::FrameWatcher(QWidget& window, std::function<void()> place, QWidget* alongside)
    : QObject(&window), window_(window), alongside_(alongside), place_(std::move(place)) {
  window_.installEventFilter(this);
  if (alongside_) alongside_->installEventFilter(this);
}

FrameWatcher::Frames FrameWatcher::Current() const {
  return {FrameMargins(window_), alongside_ ? FrameMargins(*alongside_) : QMargins()};
}

void FrameWatcher::Place() {
  place_();
  used_ = Current();
}

void FrameWatcher::Check() {
  if (done_ || !window_.isVisible()) return;
  const Frames now = Current();
  // This comes before the stop test, so the margins that end the watch have themselves been used
  // for a place.
  if (now != used_) Place();
  // The frames come once; after that every move and resize is the user's.
  if (!now.window.isNull() && (!alongside_ || !now.alongside.isNull())) Stop();
}

void FrameWatcher::Stop() {
  done_ = true;
  window_.removeEventFilter(this);
  if (alongside_) alongside_->removeEventFilter(this);
}

bool FrameWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ || watched == alongside_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:
      case QEvent::WindowActivate:
        Check();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tintel
