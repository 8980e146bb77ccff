#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QWidget;

namespace tintel {

// The filters both document dialogs offer, as the user reads them; the first is preselected.
QStringList DocumentFilterLabels();

// The dialogs as configured, not yet shown: modal to owner, starting in the folder the
// platform chooses. Open accepts existing files only; save accepts a new name too and asks
// before replacing a file that exists. Paths have no length limit.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner);
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner);

// The open-file dialog, modal to owner: the chosen path, or the empty text on cancel.
QString ShowOpenDialog(QWidget* owner);

// The save-file dialog, modal to owner: the chosen path, or the empty text on cancel.
QString ShowSaveDialog(QWidget* owner);

}  // namespace tintel
