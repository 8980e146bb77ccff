#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "app/windows/desktop.h"

namespace tintel::testing {

// Stands in for the person at the desktop: records every message and answers the dialogs
// from queued replies (an empty queue answers like a cancel).
class RecordingDesktop : public Desktop {
 public:
  void ShowMessage(QWidget* /*owner*/, const QString& text) override { messages.append(text); }

  SaveAnswer AskToSave(QWidget* /*owner*/) override {
    ++saveQuestions;
    return Take(saveAnswers, SaveAnswer::kNo);
  }
  QString ShowOpenDialog(QWidget* /*owner*/) override {
    ++openDialogs;
    return Take(openReplies, QString());
  }
  QString ShowSaveDialog(QWidget* /*owner*/) override {
    ++saveDialogs;
    return Take(saveReplies, QString());
  }
  qint64 PickColor(QWidget* /*owner*/, quint32 initialColour) override {
    colourDialogInitials.push_back(initialColour);
    if (whileColourDialogOpen) whileColourDialogOpen();
    return Take(colourReplies, qint64{-1});
  }

  QStringList messages;
  std::deque<QString> openReplies;
  std::deque<QString> saveReplies;
  std::deque<qint64> colourReplies;
  // The question before unsaved edits are lost; an empty queue answers いいえ, so that edits
  // go as they did before the question was asked.
  std::deque<SaveAnswer> saveAnswers;
  int saveQuestions = 0;
  int openDialogs = 0;
  int saveDialogs = 0;
  std::deque<quint32> colourDialogInitials;
  // What goes on while the colour dialog is open (its event loop runs the program's events).
  std::function<void()> whileColourDialogOpen;

 private:
  template <typename T>
  static T Take(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = queue.front();
    queue.pop_front();
    return value;
  }
};

}  // namespace tintel::testing
