#include "app/palette/convert_progress.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>

#include "messages/messages.h"

namespace tintel {

namespace {

constexpr int kSteps = 1000;
// Estimates of the whole run from less than this are not trusted.
constexpr qint64 kEstimateAfterMs = 50;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

const ProgressKind kConvertAllProgress{messages::kConvertingAll, 0.2};
const ProgressKind kOpenProgress{messages::kOpening, 0.95};

ConvertProgress::ConvertProgress(QWidget* owner, std::chrono::milliseconds showAfter,
                                 const ProgressKind& kind)
    : owner_(owner), showAfter_(showAfter), kind_(kind) {
  sinceStart_.start();
  sinceUpdate_.start();
  qApp->installEventFilter(this);
}

ConvertProgress::~ConvertProgress() {
  qApp->removeEventFilter(this);
  dialog_.reset();
}

void ConvertProgress::Report(std::size_t done, std::size_t total) {
  if (finished_) return;
  const double reported =
      total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  const double part = reported * kind_.reportedShare;
  bool shown = false;
  if (!dialog_) {
    const qint64 elapsed = sinceStart_.elapsed();
    const bool longRun = elapsed >= showAfter_.count() ||
                         (elapsed >= kEstimateAfterMs && part > 0.0 &&
                          static_cast<double>(elapsed) / part >= showAfter_.count());
    if (longRun) {
      Show();
      shown = true;
    }
  }
  // The end of what the reports cover shows at once on a dialog.
  const std::chrono::milliseconds wait = answered_ ? kAnswerEvery : kFirstAnswer;
  const bool endShown = dialog_ && reported >= 1.0;
  if (!shown && !endShown && sinceUpdate_.elapsed() < wait.count()) return;
  if (dialog_) dialog_->setValue(static_cast<int>(part * kSteps));
  QCoreApplication::processEvents();
  sinceUpdate_.start();
  answered_ = true;
}

void ConvertProgress::Show() {
  dialog_ = std::make_unique<QProgressDialog>(
      QString::fromUtf8(kind_.label.data(), static_cast<qsizetype>(kind_.label.size())), QString(),
      0, kSteps, owner_);
  dialog_->setWindowTitle(QStringLiteral("tintel"));
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setCancelButton(nullptr);  // a run is never left half done
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumDuration(0);
  dialog_->setValue(0);
  dialog_->show();
}

void ConvertProgress::Finish() {
  if (finished_) return;
  finished_ = true;
  if (dialog_) {
    dialog_->setValue(kSteps);
    dialog_->hide();
  }
  // Input queued while the run held the thread reaches the filter now and goes no further.
  // Timers wait for the event loop: the source box's background re-layout after the edit
  // runs in its own slices there, not as part of the command.
  QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
  qApp->removeEventFilter(this);
  dialog_.reset();
}

QProgressDialog* ConvertProgress::Dialog() const {
  return dialog_ && dialog_->isVisible() ? dialog_.get() : nullptr;
}

bool ConvertProgress::eventFilter(QObject* watched, QEvent* event) {
  if (IsUserInput(event->type())) return true;
  // The dialog stays until the run has ended; closing the main windows is left alone.
  if (event->type() == QEvent::Close && dialog_ && watched == dialog_.get() && !finished_) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tintel
