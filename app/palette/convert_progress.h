#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <cstddef>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tintel {

// A long convert-all as the user sees it. From the start of the run to its end the user's
// input to every window is dropped, so no other command runs in between. Once the run has
// taken showAfter, or is expected to take longer, a progress dialog modal to the owner shows
// how far it is.
class ConvertProgress : public QObject {
  Q_OBJECT

 public:
  explicit ConvertProgress(QWidget* owner,
                           std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));
  ~ConvertProgress() override;
  ConvertProgress(const ConvertProgress&) = delete;
  ConvertProgress& operator=(const ConvertProgress&) = delete;

  // done of total bytes of the text have been walked. The walk is the first part of the run;
  // the one edit of the source box after it reports nothing. Lets window events run now and
  // then once the dialog is up.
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
  QElapsedTimer sinceStart_;
  QElapsedTimer sinceUpdate_;
  std::unique_ptr<QProgressDialog> dialog_;
  bool finished_ = false;
};

}  // namespace tintel
