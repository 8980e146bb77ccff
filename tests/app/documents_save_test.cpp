// Overwrite save and save as: exactly the encoded text goes to disk, the document stays the
// file last opened, and a failed save leaves the old file and the document as they were.

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// Drives the palette's two save commands, mSaveU_Click for overwriting and mSaveN_Click for save
// as, against real files, then checks the bytes on disk beside the state of the windows. Each test
// builds its own program folder with a chosen code page and opens the windows on it. The desktop
// object stands in for the dialogs: answers queued in saveReplies are used by save as, while
// messages and saveDialogs record what the user would have seen. Replies must therefore be queued,
// and any snapshot from Capture taken, before the click under test.
class DocumentsSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void overwriteSaveAfterShorterTextLeavesNoTail();
  void emptyTextSavesAsEmptyFile();
  // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
  // row added here, so the two names must change together.
  void saveAsMakesTheNewFileTheDocument_data();
  void saveAsMakesTheNewFileTheDocument();
  void cancelledSaveAsTouchesNothing();
  void noDocumentShowsTheMessageAndNoDialog();
  void savesInTheDocumentCodePage();
  void failedSaveAsChangesNothing_data();
  void failedSaveAsChangesNothing();
  void failedOverwriteSaveChangesNothing();
  void characterTheCodePageCannotWriteIsReported();
};

void DocumentsSaveTest::overwriteSaveAfterShorterTextLeavesNoTail() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString path = folder.Write(QStringLiteral("page.html"), kSmallPage);
  w.OpenWithBusyPalette(path);
  // A colour name longer than six letters replaced by a code.
  tintel::TxtSrc& box = w.Palette().txtSRC();
  // The name is 20 letters and its replacement 6, so the saved text is 14 bytes shorter than the
  // file it overwrites; writing without truncation would leave 14 old bytes at the end. kSmallPage
  // has to contain this name for the find to give a usable position.
  box.SetSelStart(box.Text().find("lightgoldenrodyellow"));
  box.SetSelLength(20);
  box.SetSelText("FAFAD2");
  // Taken after the edit, so before.text is the shortened text the file must hold.
  const DocumentState before = Capture(w.Palette());

  w.Palette().mSaveU_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(path), before.text);
  QCOMPARE(QFileInfo(path).size(), before.text.size());
  QCOMPARE(Capture(w.Palette()), before);  // a save changes no state
  QCOMPARE(w.desktop.saveDialogs, 0);      // and asks nothing
}

void DocumentsSaveTest::emptyTextSavesAsEmptyFile() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString path = folder.Write(QStringLiteral("page.html"), kSmallPage);
  w.Open(path);
  w.Palette().txtSRC().SetText("");
  w.Palette().mSaveU_Click();
  // Checked before the size because QFileInfo reports size 0 for a missing file too, which would
  // let a save that deleted the file pass.
  QVERIFY(QFileInfo::exists(path));
  QCOMPARE(QFileInfo(path).size(), 0);
}

void DocumentsSaveTest::saveAsMakesTheNewFileTheDocument_data() {
  QTest::addColumn<QByteArray>("existing");  // what the target held; null: no such file
  // A default-constructed QByteArray is null, which is what isNull() tests in the test body;
  // QByteArray("") would be empty but not null and would create an empty target first.
  QTest::newRow("new file name") << QByteArray();
  QTest::newRow("over a longer file") << QByteArray(4096, 'z');
  QTest::newRow("over a shorter file") << QByteArray("z");
}

void DocumentsSaveTest::saveAsMakesTheNewFileTheDocument() {
  QFETCH(QByteArray, existing);
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString path = folder.Write(QStringLiteral("page.html"), kSmallPage);
  w.OpenWithBusyPalette(path);
  // Not const: its caption is changed below to the one difference a successful save as may make.
  DocumentState before = Capture(w.Palette());
  const QString target = folder.FilePath(QStringLiteral("target.html"));
  if (!existing.isNull()) folder.Write(QStringLiteral("target.html"), existing);

  w.desktop.saveReplies.push_back(target);
  w.Palette().mSaveN_Click();
  QCOMPARE(w.desktop.saveDialogs, 1);
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(target), before.text);
  // Only the caption changes: the text, its selection, the palette and the undo stay.
  before.caption = target;
  QCOMPARE(Capture(w.Palette()), before);
  QCOMPARE(ReadBytes(path), kSmallPage);  // the file opened first is kept as it was
  QVERIFY(!w.Palette().HasUnsavedEdits());

  // The next overwrite save goes to the save-as target, the document now.
  w.Palette().txtSRC().SetText("edited");
  QVERIFY(w.Palette().HasUnsavedEdits());
  // No reply is queued here, so the bytes can reach the target only if save as made it the current
  // document.
  w.Palette().mSaveU_Click();
  QCOMPARE(ReadBytes(target), QByteArray("edited"));
  QCOMPARE(ReadBytes(path), kSmallPage);
  QVERIFY(!w.Palette().HasUnsavedEdits());
}

void DocumentsSaveTest::cancelledSaveAsTouchesNothing() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString path = folder.Write(QStringLiteral("page.html"), kSmallPage);
  w.OpenWithBusyPalette(path);
  const DocumentState before = Capture(w.Palette());
  // Comparing the whole list of names catches a stray file whatever it is called, not just one at
  // an expected path.
  const QStringList filesBefore = QDir(folder.Path()).entryList(QDir::Files);
  w.Palette().mSaveN_Click();  // no reply queued: the user cancels
  QCOMPARE(w.desktop.saveDialogs, 1);
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(Capture(w.Palette()), before);
  QCOMPARE(QDir(folder.Path()).entryList(QDir::Files), filesBefore);
  QCOMPARE(ReadBytes(path), kSmallPage);
}

void DocumentsSaveTest::noDocumentShowsTheMessageAndNoDialog() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString stray = folder.FilePath(QStringLiteral("stray.html"));
  // Queued as bait: if either command asked for a name despite there being no document, it would
  // get this one, and the dialog count or the file's existence would show it.
  w.desktop.saveReplies.push_back(stray);
  const DocumentState before = Capture(w.Palette());
  w.Palette().mSaveU_Click();
  w.Palette().mSaveN_Click();
  QCOMPARE(w.desktop.messages, (QStringList{kNoDocument, kNoDocument}));
  QCOMPARE(w.desktop.saveDialogs, 0);
  QVERIFY(!QFileInfo::exists(stray));
  QVERIFY(!QFileInfo::exists(folder.FilePath(QStringLiteral("tintel"))));
  QCOMPARE(Capture(w.Palette()), before);
}

void DocumentsSaveTest::savesInTheDocumentCodePage() {
  ProgramFolder folder({.settings = EncodingSettings("CP932")});
  AppWindows w(folder, Start::Built);
  const QByteArray cp932 = FixtureBytes(QStringLiteral("roundtrip_cp932.html"));
  const QString path = folder.Write(QStringLiteral("page.html"), cp932);
  w.Open(path);
  // An edit with a Japanese character: written as its two CP932 bytes.
  w.Palette().txtSRC().SetSelStart(0);
  // Nothing is selected at position 0, so this inserts before the page instead of replacing part
  // of it. The box holds UTF-8, where this character takes three bytes.
  w.Palette().txtSRC().SetSelText("赤");
  w.Palette().mSaveU_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  // The original bytes must follow unchanged, so the rest of the page has to survive decoding and
  // encoding as well as the edit.
  QCOMPARE(ReadBytes(path), QByteArray("\x90\xd4") + cp932);
}

void DocumentsSaveTest::failedSaveAsChangesNothing_data() {
  // Failures that root cannot bypass either.
  QTest::addColumn<QString>("target");  // in the program folder
  QTest::newRow("missing folder") << "missing/target.html";
  // The test body creates this folder with a subfolder in it, so it can be neither opened as a
  // file nor replaced by a simple rename.
  QTest::newRow("folder in place of the file") << "folder";
  QTest::newRow("path under a regular file") << "page.html/target.html";
}

void DocumentsSaveTest::failedSaveAsChangesNothing() {
  QFETCH(QString, target);
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString path = folder.Write(QStringLiteral("page.html"), kSmallPage);
  QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("folder/inside")));
  w.OpenWithBusyPalette(path);
  const DocumentState before = Capture(w.Palette());
  // Listed after the page and the folder are made, so both belong to the expected result. Hidden
  // entries are included because a temporary file may have a dot name.
  const QStringList entriesBefore =
      QDir(folder.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  const QString targetPath = folder.FilePath(target);
  w.desktop.saveReplies.push_back(targetPath);
  w.Palette().mSaveN_Click();

  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY2(w.desktop.messages.first().contains(targetPath), qPrintable(w.desktop.messages.first()));
  QCOMPARE(Capture(w.Palette()), before);
  QCOMPARE(ReadBytes(path), kSmallPage);
  QVERIFY(QFileInfo(folder.FilePath(QStringLiteral("folder"))).isDir());
  // entryList does not descend into subfolders, so the content of the folder needs its own check.
  QVERIFY(QFileInfo::exists(folder.FilePath(QStringLiteral("folder/inside"))));
  // No temporary file left behind.
  QCOMPARE(QDir(folder.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           entriesBefore);
}

// Unlike a failed save as, the failing path here is the document's own, so the caption must go on
// naming a path that can no longer be written.
void DocumentsSaveTest::failedOverwriteSaveChangesNothing() {
  // The document's file has been replaced by a folder since it was opened.
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString path = folder.Write(QStringLiteral("page.html"), kSmallPage);
  w.OpenWithBusyPalette(path);
  const DocumentState before = Capture(w.Palette());
  // The file has to go first: mkpath cannot make a folder where a regular file has the same name.
  QVERIFY(QFile::remove(path));
  QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("page.html/inside")));

  w.Palette().mSaveU_Click();
  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY(w.desktop.messages.first().contains(path));
  QCOMPARE(Capture(w.Palette()), before);
  QVERIFY(QFileInfo(path).isDir());
  QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside")));
}

void DocumentsSaveTest::characterTheCodePageCannotWriteIsReported() {
  ProgramFolder folder({.settings = EncodingSettings("CP932")});
  AppWindows w(folder, Start::Built);
  const QByteArray cp932 = FixtureBytes(QStringLiteral("roundtrip_cp932.html"));
  const QString path = folder.Write(QStringLiteral("page.html"), cp932);
  w.OpenWithBusyPalette(path);
  w.Palette().txtSRC().SetSelStart(0);
  w.Palette().txtSRC().SetSelText("😀");  // no such character in CP932
  // Snapshot with the unwritable character already in the box: a failed save must leave it there
  // for the user to correct, not drop or replace it.
  const DocumentState before = Capture(w.Palette());
  const QString target = folder.FilePath(QStringLiteral("target.html"));

  w.Palette().mSaveU_Click();
  // Queued only now because the overwrite save before it asks for no name.
  w.desktop.saveReplies.push_back(target);
  w.Palette().mSaveN_Click();

  QCOMPARE(w.desktop.messages.size(), 2);
  QVERIFY2(w.desktop.messages.at(0).contains(path), qPrintable(w.desktop.messages.at(0)));
  QVERIFY(w.desktop.messages.at(0).contains(QStringLiteral("😀")));
  // The second message names the file that was attempted, although the document is still the one
  // at path.
  QVERIFY(w.desktop.messages.at(1).contains(target));
  QCOMPARE(Capture(w.Palette()), before);
  // The old bytes survive only if the text is found unwritable before the existing file is
  // truncated or replaced.
  QCOMPARE(ReadBytes(path), cp932);
  QVERIFY(!QFileInfo::exists(target));
}

}  // namespace
}  // namespace tintel::testing

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tintel::testing::DocumentsSaveTest)
#include "documents_save_test.moc"
