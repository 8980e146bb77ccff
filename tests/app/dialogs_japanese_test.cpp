// Qt's own dialogs speak Japanese like the rest of the program, whatever the desktop's
// language (the test runs in the C locale), and the document dialogs start in the folder a
// user expects.

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/palette/colour_dialog.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/qt_translations.h"

namespace tintel::testing {
namespace {

// Compares the texts of Qt's file and colour dialogs with the expected Japanese, then checks which
// folder a document dialog starts in. initTestCase loads the translations into the application
// first, and the text checks after it depend on that. ButtonText and LabelText find a dialog's
// widgets by type or object name and give an empty string when there is none, so a missing widget
// fails a comparison instead of crashing.
QString ButtonText(const QFileDialog& dialog, QDialogButtonBox::StandardButton which) {
  const auto* box = dialog.findChild<QDialogButtonBox*>();
  const QPushButton* button = box != nullptr ? box->button(which) : nullptr;
  return button != nullptr ? button->text() : QString();
}

QString LabelText(const QWidget& dialog, const char* name) {
  const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QString();
}

class DialogsJapaneseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void fileDialogsReadInJapanese();
  void replaceQuestionReadsInJapanese();
  void colourDialogReadsInJapanese();
  void startFolderIsTheDocumentsThenTheLastUsedThenHome();
  void dialogsOpenInTheStartFolder();
};

// Qt Test runs this slot before the others because of its name, and a failure here keeps the rest
// from running.
void DialogsJapaneseTest::initTestCase() {
  QVERIFY2(LoadJapaneseQtTranslations(*qApp),
           "Qt's Japanese translations (qt6-translations-l10n) are not installed");
}

void DialogsJapaneseTest::fileDialogsReadInJapanese() {
  QWidget owner;
  for (bool save : {false, true}) {
    const std::unique_ptr<QFileDialog> dialog =
        save ? MakeSaveDialog(&owner) : MakeOpenDialog(&owner);
    QCOMPARE(ButtonText(*dialog, QDialogButtonBox::Cancel), QStringLiteral("キャンセル"));
    QCOMPARE(LabelText(*dialog, "lookInLabel"), QStringLiteral("アドレス:"));
    QCOMPARE(LabelText(*dialog, "fileNameLabel"), QStringLiteral("ファイル名(&N):"));
    QCOMPARE(LabelText(*dialog, "fileTypeLabel"), QStringLiteral("ファイルの種類:"));
    QCOMPARE(ButtonText(*dialog, save ? QDialogButtonBox::Save : QDialogButtonBox::Open),
             save ? QStringLiteral("保存(&S)") : QStringLiteral("開く(&O)"));
  }
}

void DialogsJapaneseTest::replaceQuestionReadsInJapanese() {
  // The text the save dialog asks with before it replaces a file.
  QCOMPARE(QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg("a.html"),
           QStringLiteral("a.html は既に存在します。\n置き換えますか?"));
}

void DialogsJapaneseTest::colourDialogReadsInJapanese() {
  QString title;
  QString cancel;
  // Queued before PickColor, which returns only once its dialog is closed: the timer fires inside
  // the dialog's event loop, reads the texts and closes it. The captured strings outlive that
  // call.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    // title and cancel then stay empty and the comparisons below fail.
    if (dialog == nullptr) return;
    title = dialog->windowTitle();
    if (const auto* box = dialog->findChild<QDialogButtonBox*>()) {
      cancel = box->button(QDialogButtonBox::Cancel)->text();
    }
    dialog->reject();
  });
  QWidget owner;
  // The rejected dialog gives -1, not the 0x0000FF passed in.
  QCOMPARE(PickColor(&owner, 0x0000FF), qint64{-1});
  QCOMPARE(title, QStringLiteral("色を選択"));
  QCOMPARE(cancel, QStringLiteral("キャンセル"));
}

void DialogsJapaneseTest::startFolderIsTheDocumentsThenTheLastUsedThenHome() {
  // Two separate folders, so each answer shows which source it came from. index.html is not
  // created: the folder has to exist, not the file.
  QTemporaryDir documents, used;
  const QString page = documents.filePath(QStringLiteral("index.html"));
  DialogFolders folders;
  QCOMPARE(folders.StartFolder(QString()), QDir::homePath());
  QCOMPARE(folders.StartFolder(page), documents.path());

  folders.Chosen(used.filePath(QStringLiteral("saved.html")));
  QCOMPARE(folders.StartFolder(QString()), used.path());
  QCOMPARE(folders.StartFolder(page), documents.path());  // the document's folder comes first
  folders.Chosen(QString());                              // a cancel changes nothing
  QCOMPARE(folders.StartFolder(QString()), used.path());

  // Folders that went away are passed over.
  const QString gone = documents.path();
  // Deletes the folder on disk while the document's path still names it, so the last used folder
  // is next in turn.
  documents.remove();
  QCOMPARE(folders.StartFolder(gone + QStringLiteral("/index.html")), used.path());
  const QString usedPath = used.path();
  used.remove();
  QCOMPARE(folders.StartFolder(QString()), QDir::homePath());
  // If the two were equal, the comparison above could not tell the fallback from the removed
  // folder.
  QVERIFY(usedPath != QDir::homePath());
}

void DialogsJapaneseTest::dialogsOpenInTheStartFolder() {
  QTemporaryDir folder;
  QWidget owner;
  // The unnamed dialog lives until the comparison is done, and owner, declared earlier, outlives
  // it.
  QCOMPARE(MakeOpenDialog(&owner, folder.path())->directory().absolutePath(), folder.path());
  QCOMPARE(MakeSaveDialog(&owner, folder.path())->directory().absolutePath(), folder.path());
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::DialogsJapaneseTest)
#include "dialogs_japanese_test.moc"
