#include "app/shell/file_dialogs.h"

#include "app/shell/dialog_placement.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

namespace tintel {

namespace {

struct DocumentFilter {
  const char* label;     // what the user reads
  const char* patterns;  // what the dialog matches
};

// "*.*" means every file where this label comes from, but on this platform it skips names
// without a dot; so the label is shown as it stands and "*" does the matching.
constexpr DocumentFilter kFilters[] = {
    {"HTMLﾌｧｲﾙ (*.htm*)", "*.htm*"},
    {"すべてのﾌｧｲﾙ (*.*)", "*"},
};

// Qt reads the patterns from the last parentheses and, with details hidden, shows what
// stands before them. (selectedNameFilter() is this whole text on Qt 6.8, the shown label on
// Qt 6.4: what the user reads is the label.)
QStringList QtNameFilters() {
  QStringList filters;
  for (const DocumentFilter& filter : kFilters) {
    filters.append(QString::fromUtf8(filter.label) + QStringLiteral(" (") +
                   QString::fromUtf8(filter.patterns) + QLatin1Char(')'));
  }
  return filters;
}

std::unique_ptr<QFileDialog> MakeDocumentDialog(QWidget* owner, const QString& title,
                                                const QString& startFolder) {
  auto dialog = std::make_unique<QFileDialog>(owner, title, startFolder);
  dialog->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = QtNameFilters();
  dialog->setNameFilters(filters);
  dialog->selectNameFilter(filters.first());
  PlaceDialog(*dialog, owner, QSize(800, 500));
  // The size, type and date columns as wide as what they show, the name taking the rest.
  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  return dialog;
}

QString Run(std::unique_ptr<QFileDialog> dialog) {
  // The owner may go while the dialog runs (the program ends from the other window); it
  // then takes the dialog with it.
  const QPointer<QFileDialog> alive(dialog.get());
  const int answer = dialog->exec();
  if (!alive) {
    (void)dialog.release();
    return QString();
  }
  if (answer != QDialog::Accepted) return QString();
  const QStringList chosen = dialog->selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace

QStringList DocumentFilterLabels() {
  QStringList labels;
  for (const DocumentFilter& filter : kFilters) labels.append(QString::fromUtf8(filter.label));
  return labels;
}

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, const QString& startFolder) {
  auto dialog = MakeDocumentDialog(owner, QStringLiteral("ファイルを開く"), startFolder);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner, const QString& startFolder) {
  auto dialog = MakeDocumentDialog(owner, QStringLiteral("ファイルを保存する"), startFolder);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // Any name in an existing folder, so that a document can be saved under a new name; an
  // existing file is replaced only after the user has confirmed it.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  return dialog;
}

QString DialogFolders::StartFolder(const QString& documentPath) const {
  if (!documentPath.isEmpty()) {
    const QDir folder = QFileInfo(documentPath).absoluteDir();
    if (folder.exists()) return folder.absolutePath();
  }
  if (!last_.isEmpty() && QDir(last_).exists()) return last_;
  return QDir::homePath();
}

void DialogFolders::Chosen(const QString& path) {
  if (!path.isEmpty()) last_ = QFileInfo(path).absolutePath();
}

QString ShowOpenDialog(QWidget* owner, const QString& startFolder) {
  return Run(MakeOpenDialog(owner, startFolder));
}

QString ShowSaveDialog(QWidget* owner, const QString& startFolder) {
  return Run(MakeSaveDialog(owner, startFolder));
}

}  // namespace tintel
