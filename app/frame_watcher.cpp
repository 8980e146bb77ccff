/*
 * Places a window, notes its frame margins and compares them again at each move, resize, paint or
 * activation; the first difference seen while it is visible places it once more and ends the
 * watch.
 */
#include "app/frame_watcher.h"

#include <QEvent>
#include <QWidget>
#include <utility>

#include "app/window_frame.h"

namespace tintel {

FrameWatcher::FrameWatcher(QWidget& window, std::function<void()> place)
    : QObject(&window), window_(window), place_(std::move(place)) {
  window_.installEventFilter(this);
}

void FrameWatcher::Place() {
  place_();
  used_ = FrameMargins(window_);
}

void FrameWatcher::Check() {
  if (done_ || !window_.isVisible() || FrameMargins(window_) == used_) return;
  // The frame comes once; after that every move and resize is the user's.
  done_ = true;
  // Removed before placing again, as the placing can itself send move and resize events.
  window_.removeEventFilter(this);
  Place();
}

bool FrameWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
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
