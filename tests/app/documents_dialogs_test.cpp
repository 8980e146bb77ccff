// The real file dialogs as they are built for the open and save commands (never shown).

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "app/shell/file_dialogs.h"

namespace tintel::testing {
namespace {

// Builds the open and save dialogs and checks their set-up, then tries their file type filters on
// a folder of sample files. This list holds the expected labels in the dialogs' order, so index 0
// is the HTML filter and 1 the one for all files, the same numbers Listed takes. ShownFilter reads
// a label from the dialog's own list of types, while Listed applies a filter and reads the names
// left in the dialog's file model.
const QStringList kFilterLabels = {QStringLiteral("HTMLﾌｧｲﾙ (*.htm*)"),
                                   QStringLiteral("すべてのﾌｧｲﾙ (*.*)")};

// The filter's label as the dialog shows it. Not selectedNameFilter(): Qt 6.8 gives the whole
// filter there, the hidden pattern after the label's own, where Qt 6.4 gives the label.
QString ShownFilter(QFileDialog& dialog) {
  // Makes Qt build its own widgets; with a native dialog there might be no fileTypeCombo to find.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  return types != nullptr ? types->currentText() : QStringLiteral("<no list of file types>");
}

// The names the dialog lists in folder with the filter at index chosen. The folder is read
// in the background, so callers poll.
QStringList Listed(QFileDialog& dialog, const QString& folder, int index) {
  // Set only when it differs, so that polling does not send the dialog to the folder afresh each
  // time.
  if (dialog.directory().absolutePath() != folder) dialog.setDirectory(folder);
  dialog.selectNameFilter(dialog.nameFilters().at(index));
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (model == nullptr) return {QStringLiteral("<no model>")};
  const QModelIndex root = model->index(folder);
  QStringList names;
  // Until the folder has been read its rows are missing, so the list comes out short and the
  // caller's comparison tries again.
  for (int row = 0; row < model->rowCount(root); ++row) {
    const QModelIndex entry = model->index(row, 0, root);
    // QFileSystemModel can keep names that fail the filter as disabled rows, so those are left
    // out.
    if (model->flags(entry) & Qt::ItemIsEnabled) names.append(entry.data().toString());
  }
  // Sorted by character code, capitals first: PAGE.HTM comes before old.htm.
  std::sort(names.begin(), names.end());
  return names;
}

class DocumentsDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void openDialogAcceptsExistingFilesOnly();
  void saveDialogAcceptsNewNamesAndConfirmsReplacing();
  void filtersShowTheirLabelsAndMatchAsTheySay();
};

void DocumentsDialogsTest::openDialogAcceptsExistingFilesOnly() {
  QWidget owner;
  // owner is the dialog's parent but is declared first, so the dialog is destroyed before it and
  // is not deleted twice.
  const std::unique_ptr<QFileDialog> dialog = tintel::MakeOpenDialog(&owner);
  QCOMPARE(dialog->windowTitle(), QStringLiteral("ファイルを開く"));
  QCOMPARE(dialog->parentWidget(), &owner);
  QCOMPARE(dialog->windowModality(), Qt::WindowModal);
  QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
  QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
  QCOMPARE(ShownFilter(*dialog), kFilterLabels.first());
  QCOMPARE(dialog->defaultSuffix(), QString());
}

void DocumentsDialogsTest::saveDialogAcceptsNewNamesAndConfirmsReplacing() {
  QWidget owner;
  const std::unique_ptr<QFileDialog> dialog = tintel::MakeSaveDialog(&owner);
  QCOMPARE(dialog->windowTitle(), QStringLiteral("ファイルを保存する"));
  QCOMPARE(dialog->parentWidget(), &owner);
  QCOMPARE(dialog->windowModality(), Qt::WindowModal);
  QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
  QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
  // With this option off, Qt asks before an existing file is replaced.
  QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
  QCOMPARE(ShownFilter(*dialog), kFilterLabels.first());
  QCOMPARE(dialog->defaultSuffix(), QString());
}

void DocumentsDialogsTest::filtersShowTheirLabelsAndMatchAsTheySay() {
  QCOMPARE(tintel::DocumentFilterLabels(), kFilterLabels);
  QTemporaryDir folder;
  // PAGE.HTM tests that case is ignored, README that the filter for all files needs no dot.
  for (const char* name : {"page.html", "PAGE.HTM", "old.htm", "README", "notes.txt"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  for (const bool save : {false, true}) {
    QWidget owner;
    const std::unique_ptr<QFileDialog> dialog =
        save ? tintel::MakeSaveDialog(&owner) : tintel::MakeOpenDialog(&owner);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types != nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown.append(types->itemText(i));
    QCOMPARE(shown, kFilterLabels);
    QCOMPARE(types->currentIndex(), 0);

    // Evaluated again until it matches or times out. Of the five files, README and notes.txt fail
    // the pattern *.htm*, which leaves three.
    QTRY_COMPARE(Listed(*dialog, folder.path(), 0),
                 (QStringList{"PAGE.HTM", "old.htm", "page.html"}));
    // "All files" also lists names without a dot.
    QTRY_COMPARE(Listed(*dialog, folder.path(), 1),
                 (QStringList{"PAGE.HTM", "README", "notes.txt", "old.htm", "page.html"}));
  }
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::DocumentsDialogsTest)
#include "documents_dialogs_test.moc"
