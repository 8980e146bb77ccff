#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

class QsciScintillaBase;

namespace tintel {

// Scintilla wraps every line of a page in the background after an open, a resize or a change of
// many lines, so that the scroll bar knows how many rows the page takes: about 90 ns a byte
// here, 9 s for a 100 MB page and 28 s for 300 MB, a core busy all that time. This caps each
// such stretch of background work at an allowance; the lines it has not reached are wrapped
// when they are shown (Scintilla wraps the rows it paints in any case) and count one row each
// on the scroll bar until then.
//
// Scintilla's Qt layer runs that work from a timer of its own, which it starts when there is
// wrapping to do and stops once there is none; the timer is found as the box's wrapping is
// switched on, and each of its ticks passes through here. Where it cannot be found the box
// wraps as Scintilla alone would.
class BackgroundWrap : public QObject {
  Q_OBJECT

 public:
  // Enough for the whole of a page of about 15 MB here (the 20 MB page takes 1.6-2.0 s while
  // other work shares the machine); a page of any size is left idle about this long after its
  // open (2 s for 300 MB, its open included).
  static constexpr std::chrono::milliseconds kAllowance{1500};

  // Switches word wrap on in box, whose wrapping is off, and takes hold of the timer.
  explicit BackgroundWrap(QsciScintillaBase& box);

  // A new page: its lines get the whole allowance again, once the box has painted.
  void Restart();
  // No background work until the next Restart: a page still being given to the box a piece at a
  // time is wrapped once it is whole (its rows shown are wrapped as they are painted).
  void Hold();
  // For tests: how long each stretch of background wrapping may run.
  void SetAllowance(std::chrono::nanoseconds allowance);
  // Whether lines wait to be wrapped in this stretch (not counting those past the allowance).
  bool Pending() const {
    return !timer_.isNull() && (timer_->isActive() || (stopped_ && spent_ < allowance_));
  }
  // Whether Scintilla's timer was found.
  bool Holding() const { return !timer_.isNull(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Resume();

  QPointer<QTimer> timer_;
  QWidget* viewport_ = nullptr;  // the box's
  QObject* added_ = nullptr;     // a child Scintilla's Qt layer made while wrapping was switched on
  bool finding_ = false;
  std::chrono::nanoseconds allowance_ = kAllowance;
  std::chrono::nanoseconds spent_{0};  // by the stretch under way
  bool stopped_ = false;       // the timer stopped here, while Scintilla takes it to be running
  bool untilPainted_ = false;  // held back until the box's next paint
  bool held_ = false;          // held back until the next Restart
  int width_ = -1;
};

}  // namespace tintel
