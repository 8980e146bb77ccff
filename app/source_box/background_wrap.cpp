#include "app/source_box/background_wrap.h"

#include <Qsci/qsciscintillabase.h>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <cstring>

namespace tintel {

BackgroundWrap::BackgroundWrap(QsciScintillaBase& box) : QObject(&box) {
  // Switching wrapping on makes Scintilla ask for background work, and its Qt layer makes the
  // timer for it then, as a child of its own object, which the box does not show: the child
  // made during this call is the timer.
  QCoreApplication* application = QCoreApplication::instance();
  if (application != nullptr) application->installEventFilter(this);
  finding_ = true;
  box.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, QsciScintillaBase::SC_WRAP_WORD);
  finding_ = false;
  if (application != nullptr) application->removeEventFilter(this);
  if (auto* timer = qobject_cast<QTimer*>(added_); timer != nullptr && timer->isActive()) {
    timer_ = timer;
    timer->installEventFilter(this);
  }
  added_ = nullptr;
  viewport_ = box.viewport();
  viewport_->installEventFilter(this);
  width_ = viewport_->width();
}

void BackgroundWrap::Restart() {
  spent_ = std::chrono::nanoseconds(0);
  held_ = false;
  // A shown box paints its first screen before any of this work: one slice can take seconds
  // (a page of one long line is one line to wrap), and the window may not even be framed and
  // exposed yet. A box not shown paints nothing to wait for.
  untilPainted_ = viewport_ != nullptr && viewport_->isVisible();
  if (!untilPainted_) Resume();
}

void BackgroundWrap::Hold() { held_ = true; }

void BackgroundWrap::SetAllowance(std::chrono::nanoseconds allowance) {
  allowance_ = allowance;
  if (spent_ < allowance_ && !untilPainted_ && !held_) Resume();
}

// Scintilla takes its timer to be running still: it is started again here, never by Scintilla.
void BackgroundWrap::Resume() {
  if (!stopped_ || timer_.isNull()) return;
  stopped_ = false;
  timer_->start(0);
}

bool BackgroundWrap::eventFilter(QObject* watched, QEvent* event) {
  if (finding_) {
    // Only the child's QObject part exists as it is added; it is told a timer afterwards.
    if (event->type() == QEvent::ChildAdded && added_ == nullptr &&
        std::strcmp(watched->metaObject()->className(), "QsciScintillaQt") == 0) {
      added_ = static_cast<QChildEvent*>(event)->child();
    }
    return false;
  }
  if (watched == timer_ && event->type() == QEvent::Timer) {
    if (spent_ >= allowance_ || untilPainted_ || held_) {
      timer_->stop();
      stopped_ = true;
      return true;
    }
    QElapsedTimer clock;
    clock.start();
    timer_->event(event);  // one slice of Scintilla's background work, about 10 ms
    spent_ += std::chrono::nanoseconds(clock.nsecsElapsed());
    // Scintilla stops its timer once everything is wrapped: the next stretch is a new one.
    if (!timer_.isNull() && !timer_->isActive()) spent_ = std::chrono::nanoseconds(0);
    return true;
  }
  if (watched == viewport_ && event->type() == QEvent::Paint && untilPainted_ && !held_) {
    // The timer starts after this paint is done.
    untilPainted_ = false;
    Resume();
  }
  // A new width wraps every line anew. The viewport is the one kept: it is told of events also
  // while the box is being destroyed, when the box can no longer be asked for it.
  if (watched == viewport_ && event->type() == QEvent::Resize) {
    const int width = static_cast<QResizeEvent*>(event)->size().width();
    if (width != width_) {
      width_ = width;
      // The new rows are wrapped as they are painted; only a new page waits for its paint.
      spent_ = std::chrono::nanoseconds(0);
      if (!untilPainted_ && !held_) Resume();
    }
  }
  return false;
}

}  // namespace tintel
