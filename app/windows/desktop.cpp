#include "app/windows/desktop.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "app/palette/colour_dialog.h"
#include "app/shell/dialog_placement.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/taskbar.h"
#include "messages/messages.h"

namespace tintel {

Desktop::~Desktop() = default;

namespace {

// A message box titled "tintel" without an icon, modal to owner, with a close box only: no
// minimise or maximise button, which window managers give a box that does not say otherwise.
void Prepare(QMessageBox& box, QWidget* owner) {
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
  box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  PlaceDialog(box, owner);
  // Window managers give a dialog their minimise button all the same (openbox does); as the
  // palette is typed, they give none.
  TypeAsPalette(box);
}

}  // namespace

void QtDesktop::ShowMessage(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("tintel"), text, QMessageBox::Ok, owner);
  Prepare(box, owner);
  box.exec();
}

Desktop::SaveAnswer QtDesktop::AskToSave(QWidget* owner) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("tintel"),
                  QString::fromUtf8(messages::kAskToSave),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
  Prepare(box, owner);
  box.button(QMessageBox::Yes)->setText(QString::fromUtf8(messages::kAnswerYes));
  box.button(QMessageBox::No)->setText(QString::fromUtf8(messages::kAnswerNo));
  box.button(QMessageBox::Cancel)->setText(QString::fromUtf8(messages::kAnswerCancel));
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return SaveAnswer::kYes;
    case QMessageBox::No:
      return SaveAnswer::kNo;
    default:
      return SaveAnswer::kCancel;
  }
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
