#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

class QProgressDialog;
class QWidget;

namespace tintel {

// What a long run tells of itself: the dialog's text, and the share of the run that its reports
// cover (the rest follows the last report).
struct ProgressKind {
  std::string_view label;
  double reportedShare;
};
// A convert-all: the walk reports, and takes about a fifth of the run; the one edit of the
// source box after it the rest.
extern const ProgressKind kConvertAllProgress;
// An open: the bytes read report, and make nearly all of it.
extern const ProgressKind kOpenProgress;

// A long run (a convert-all, an open) as the user sees it. From the start of the run to its end
// the user's input to every window is dropped, so no other command runs in between; the windows
// are answered (painted, moved, their input dropped) at a report once kFirstAnswer has gone by,
// then at each report kAnswerEvery after the last answer. A run shorter than kFirstAnswer is
// left whole: a page opened as the program starts then paints its windows once, with the text.
// Once the run has taken showAfter, or is expected to take longer, a progress dialog modal to
// the owner shows how far it is.
class ConvertProgress : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kFirstAnswer{80};
  static constexpr std::chrono::milliseconds kAnswerEvery{40};

  explicit ConvertProgress(QWidget* owner,
                           std::chrono::milliseconds showAfter = std::chrono::milliseconds(200),
                           const ProgressKind& kind = kConvertAllProgress);
  ~ConvertProgress() override;
  ConvertProgress(const ConvertProgress&) = delete;
  ConvertProgress& operator=(const ConvertProgress&) = delete;

  // done of total of what the reports cover is done. Lets window events run now and then.
  void Report(std::size_t done, std::size_t total);

  // The run has ended: the dialog closes and input the user gave meanwhile is dropped.
  void Finish();

  // The dialog, while it is shown.
  QProgressDialog* Dialog() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show();

  QWidget* owner_;
  std::chrono::milliseconds showAfter_;
  const ProgressKind& kind_;
  QElapsedTimer sinceStart_;
  QElapsedTimer sinceUpdate_;
  std::unique_ptr<QProgressDialog> dialog_;
  bool finished_ = false;
  bool answered_ = false;
};

}  // namespace tintel
