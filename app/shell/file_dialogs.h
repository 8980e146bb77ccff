#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QWidget;

namespace tintel {

// The filters both document dialogs offer, as the user reads them; the first is preselected.
QStringList DocumentFilterLabels();

// The dialogs as configured, not yet shown: modal to owner, starting in startFolder (the
// folder the platform chooses when it is empty). Open accepts existing files only; save
// accepts a new name too and asks before replacing a file that exists. Paths have no length
// limit.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, const QString& startFolder = {});
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner, const QString& startFolder = {});

// Where the document dialogs start, as the platform's own dialogs do when given no folder:
// the folder of the open document, else the folder of the file last chosen in either dialog
// while the program runs, else the home folder. A folder that no longer exists is passed over.
class DialogFolders {
 public:
  // documentPath: the open document's full path, or the empty text when there is none.
  QString StartFolder(const QString& documentPath) const;

  // A file chosen in either dialog; its folder is the next start without a document.
  void Chosen(const QString& path);

 private:
  QString last_;
};

// The open-file dialog, modal to owner: the chosen path, or the empty text on cancel.
QString ShowOpenDialog(QWidget* owner, const QString& startFolder = {});

// The save-file dialog, modal to owner: the chosen path, or the empty text on cancel.
QString ShowSaveDialog(QWidget* owner, const QString& startFolder = {});

}  // namespace tintel
