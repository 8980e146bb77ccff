#include "app/windows/desktop.h"

#include <QMessageBox>
#include <utility>

#include "app/palette/colour_dialog.h"
#include "app/shell/file_dialogs.h"

namespace tintel {

Desktop::~Desktop() = default;

void QtDesktop::ShowMessage(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("tintel"), text, QMessageBox::Ok, owner);
  box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  box.exec();
}

void QtDesktop::SetOpenDocument(std::function<QString()> openDocument) {
  openDocument_ = std::move(openDocument);
}

QString QtDesktop::DocumentPath() const { return openDocument_ ? openDocument_() : QString(); }

QString QtDesktop::ShowOpenDialog(QWidget* owner) {
  const QString path = tintel::ShowOpenDialog(owner, folders_.StartFolder(DocumentPath()));
  folders_.Chosen(path);
  return path;
}

QString QtDesktop::ShowSaveDialog(QWidget* owner) {
  const QString path = tintel::ShowSaveDialog(owner, folders_.StartFolder(DocumentPath()));
  folders_.Chosen(path);
  return path;
}

qint64 QtDesktop::PickColor(QWidget* owner, quint32 initialColour) {
  return tintel::PickColor(owner, initialColour);
}

}  // namespace tintel
