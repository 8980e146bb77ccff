/*
 * Passes requests for message boxes and for file and colour dialogs to Qt or to free functions,
 * qualified because the members' names hide them.
 */
#include "app/desktop.h"

#include <QMessageBox>

#include "app/colour_dialog.h"
#include "app/file_dialogs.h"

namespace tintel {

Desktop::~Desktop() = default;

void QtDesktop::ShowMessage(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("tintel"), text, QMessageBox::Ok, owner);
  // Without an owner, the box blocks all of the program's windows.
  box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  box.exec();
}

QString QtDesktop::ShowOpenDialog(QWidget* owner) { return tintel::ShowOpenDialog(owner); }

QString QtDesktop::ShowSaveDialog(QWidget* owner) { return tintel::ShowSaveDialog(owner); }

qint64 QtDesktop::PickColor(QWidget* owner, quint32 initialColour) {
  return tintel::PickColor(owner, initialColour);
}

}  // namespace tintel
