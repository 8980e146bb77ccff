#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

#include "app/shell/file_dialogs.h"

class QWidget;

namespace tintel {

// What the program asks of a person: messages and the modal dialogs. Tests stand in a
// recording double; the program uses QtDesktop.
class Desktop {
 public:
  virtual ~Desktop();

  // A modal box: the text, one OK button, no icon, title "tintel".
  virtual void ShowMessage(QWidget* owner, const QString& text) = 0;

  // The question before edits that were not saved are lost: はい, いいえ or キャンセル (also
  // what closing the box answers).
  enum class SaveAnswer { kYes, kNo, kCancel };
  virtual SaveAnswer AskToSave(QWidget* owner) = 0;

  // The chosen path, or the empty text when the user cancelled.
  virtual QString ShowOpenDialog(QWidget* owner) = 0;
  virtual QString ShowSaveDialog(QWidget* owner) = 0;

  // The chosen screen colour 0x00BBGGRR, or -1 when the user cancelled.
  virtual qint64 PickColor(QWidget* owner, quint32 initialColour) = 0;
};

class QtDesktop : public Desktop {
 public:
  void ShowMessage(QWidget* owner, const QString& text) override;
  SaveAnswer AskToSave(QWidget* owner) override;
  // Both file dialogs start where DialogFolders says.
  QString ShowOpenDialog(QWidget* owner) override;
  QString ShowSaveDialog(QWidget* owner) override;
  qint64 PickColor(QWidget* owner, quint32 initialColour) override;

  // Gives the open document's full path, or the empty text while there is none.
  void SetOpenDocument(std::function<QString()> openDocument);

 private:
  QString DocumentPath() const;

  std::function<QString()> openDocument_;
  DialogFolders folders_;
};

}  // namespace tintel
