// Overwrite save and save as: exactly the encoded text goes to disk, the document stays the
// file last opened, and a failed save leaves the old file and the document as they were.

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "tests/app/documents_fixture.h"

using tintel::testing::Capture;
using tintel::testing::DocumentState;
using tintel::testing::kNoDocument;
using tintel::testing::kSmallPage;
using tintel::testing::Palette;
using tintel::testing::ReadBytes;

class DocumentsSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void overwriteSaveAfterShorterTextLeavesNoTail();
  void emptyTextSavesAsEmptyFile();
  void saveAsWritesThereAndKeepsTheCaption_data();
  void saveAsWritesThereAndKeepsTheCaption();
  void cancelledSaveAsTouchesNothing();
  void noDocumentShowsTheMessageAndNoDialog();
  void savesInTheDocumentCodePage();
  void failedSaveAsChangesNothing_data();
  void failedSaveAsChangesNothing();
  void failedOverwriteSaveChangesNothing();
  void characterTheCodePageCannotWriteIsReported();
};

void DocumentsSaveTest::overwriteSaveAfterShorterTextLeavesNoTail() {
  Palette palette;
  const QString path = palette.Write(QStringLiteral("page.html"), kSmallPage);
  palette.OpenWithBusyPalette(path);
  // A colour name longer than six letters replaced by a code.
  tintel::TxtSrc& box = palette.tool->txtSRC();
  box.SetSelStart(box.Text().find("lightgoldenrodyellow"));
  box.SetSelLength(20);
  box.SetSelText("FAFAD2");
  const DocumentState before = Capture(*palette.tool);

  palette.tool->mSaveU_Click();
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(path), before.text);
  QCOMPARE(QFileInfo(path).size(), before.text.size());
  QCOMPARE(Capture(*palette.tool), before);  // a save changes no state
  QCOMPARE(palette.desktop.saveDialogs, 0);  // and asks nothing
}

void DocumentsSaveTest::emptyTextSavesAsEmptyFile() {
  Palette palette;
  const QString path = palette.Write(QStringLiteral("page.html"), kSmallPage);
  palette.Open(path);
  palette.tool->txtSRC().SetText("");
  palette.tool->mSaveU_Click();
  QVERIFY(QFileInfo::exists(path));
  QCOMPARE(QFileInfo(path).size(), 0);
}

void DocumentsSaveTest::saveAsWritesThereAndKeepsTheCaption_data() {
  QTest::addColumn<QByteArray>("existing");  // what the target held; null: no such file
  QTest::newRow("new file name") << QByteArray();
  QTest::newRow("over a longer file") << QByteArray(4096, 'z');
  QTest::newRow("over a shorter file") << QByteArray("z");
}

void DocumentsSaveTest::saveAsWritesThereAndKeepsTheCaption() {
  QFETCH(QByteArray, existing);
  Palette palette;
  const QString path = palette.Write(QStringLiteral("page.html"), kSmallPage);
  palette.OpenWithBusyPalette(path);
  const DocumentState before = Capture(*palette.tool);
  const QString target = palette.Path(QStringLiteral("target.html"));
  if (!existing.isNull()) palette.Write(QStringLiteral("target.html"), existing);

  palette.desktop.saveReplies.push_back(target);
  palette.tool->mSaveN_Click();
  QCOMPARE(palette.desktop.saveDialogs, 1);
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(target), before.text);
  QCOMPARE(Capture(*palette.tool), before);
  QCOMPARE(ReadBytes(path), kSmallPage);  // the open document's file is not written

  // The next overwrite save goes to the file last opened, not to the save-as target.
  palette.tool->txtSRC().SetText("edited");
  palette.tool->mSaveU_Click();
  QCOMPARE(ReadBytes(path), QByteArray("edited"));
  QCOMPARE(ReadBytes(target), before.text);
}

void DocumentsSaveTest::cancelledSaveAsTouchesNothing() {
  Palette palette;
  const QString path = palette.Write(QStringLiteral("page.html"), kSmallPage);
  palette.OpenWithBusyPalette(path);
  const DocumentState before = Capture(*palette.tool);
  const QStringList filesBefore = QDir(palette.folder.path()).entryList(QDir::Files);
  palette.tool->mSaveN_Click();  // no reply queued: the user cancels
  QCOMPARE(palette.desktop.saveDialogs, 1);
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(Capture(*palette.tool), before);
  QCOMPARE(QDir(palette.folder.path()).entryList(QDir::Files), filesBefore);
  QCOMPARE(ReadBytes(path), kSmallPage);
}

void DocumentsSaveTest::noDocumentShowsTheMessageAndNoDialog() {
  Palette palette;
  const QString stray = palette.Path(QStringLiteral("stray.html"));
  palette.desktop.saveReplies.push_back(stray);
  const DocumentState before = Capture(*palette.tool);
  palette.tool->mSaveU_Click();
  palette.tool->mSaveN_Click();
  QCOMPARE(palette.desktop.messages, (QStringList{kNoDocument, kNoDocument}));
  QCOMPARE(palette.desktop.saveDialogs, 0);
  QVERIFY(!QFileInfo::exists(stray));
  QVERIFY(!QFileInfo::exists(palette.Path(QStringLiteral("tintel"))));
  QCOMPARE(Capture(*palette.tool), before);
}

void DocumentsSaveTest::savesInTheDocumentCodePage() {
  Palette palette("CP932");
  const QByteArray cp932 = tintel::testing::FixtureBytes(QStringLiteral("roundtrip_cp932.html"));
  const QString path = palette.Write(QStringLiteral("page.html"), cp932);
  palette.Open(path);
  // An edit with a Japanese character: written as its two CP932 bytes.
  palette.tool->txtSRC().SetSelStart(0);
  palette.tool->txtSRC().SetSelText("赤");
  palette.tool->mSaveU_Click();
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(path), QByteArray("\x90\xd4") + cp932);
}

void DocumentsSaveTest::failedSaveAsChangesNothing_data() {
  // Failures that root cannot bypass either.
  QTest::addColumn<QString>("target");  // in the program folder
  QTest::newRow("missing folder") << "missing/target.html";
  QTest::newRow("folder in place of the file") << "folder";
  QTest::newRow("path under a regular file") << "page.html/target.html";
}

void DocumentsSaveTest::failedSaveAsChangesNothing() {
  QFETCH(QString, target);
  Palette palette;
  const QString path = palette.Write(QStringLiteral("page.html"), kSmallPage);
  QVERIFY(QDir(palette.folder.path()).mkpath(QStringLiteral("folder/inside")));
  palette.OpenWithBusyPalette(path);
  const DocumentState before = Capture(*palette.tool);
  const QStringList entriesBefore =
      QDir(palette.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  const QString targetPath = palette.Path(target);
  palette.desktop.saveReplies.push_back(targetPath);
  palette.tool->mSaveN_Click();

  QCOMPARE(palette.desktop.messages.size(), 1);
  QVERIFY2(palette.desktop.messages.first().contains(targetPath),
           qPrintable(palette.desktop.messages.first()));
  QCOMPARE(Capture(*palette.tool), before);
  QCOMPARE(ReadBytes(path), kSmallPage);
  QVERIFY(QFileInfo(palette.Path(QStringLiteral("folder"))).isDir());
  QVERIFY(QFileInfo::exists(palette.Path(QStringLiteral("folder/inside"))));
  // No temporary file left behind.
  QCOMPARE(
      QDir(palette.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
      entriesBefore);
}

void DocumentsSaveTest::failedOverwriteSaveChangesNothing() {
  // The document's file has been replaced by a folder since it was opened.
  Palette palette;
  const QString path = palette.Write(QStringLiteral("page.html"), kSmallPage);
  palette.OpenWithBusyPalette(path);
  const DocumentState before = Capture(*palette.tool);
  QVERIFY(QFile::remove(path));
  QVERIFY(QDir(palette.folder.path()).mkpath(QStringLiteral("page.html/inside")));

  palette.tool->mSaveU_Click();
  QCOMPARE(palette.desktop.messages.size(), 1);
  QVERIFY(palette.desktop.messages.first().contains(path));
  QCOMPARE(Capture(*palette.tool), before);
  QVERIFY(QFileInfo(path).isDir());
  QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside")));
}

void DocumentsSaveTest::characterTheCodePageCannotWriteIsReported() {
  Palette palette("CP932");
  const QByteArray cp932 = tintel::testing::FixtureBytes(QStringLiteral("roundtrip_cp932.html"));
  const QString path = palette.Write(QStringLiteral("page.html"), cp932);
  palette.OpenWithBusyPalette(path);
  palette.tool->txtSRC().SetSelStart(0);
  palette.tool->txtSRC().SetSelText("😀");  // no such character in CP932
  const DocumentState before = Capture(*palette.tool);
  const QString target = palette.Path(QStringLiteral("target.html"));

  palette.tool->mSaveU_Click();
  palette.desktop.saveReplies.push_back(target);
  palette.tool->mSaveN_Click();

  QCOMPARE(palette.desktop.messages.size(), 2);
  QVERIFY2(palette.desktop.messages.at(0).contains(path),
           qPrintable(palette.desktop.messages.at(0)));
  QVERIFY(palette.desktop.messages.at(0).contains(QStringLiteral("😀")));
  QVERIFY(palette.desktop.messages.at(1).contains(target));
  QCOMPARE(Capture(*palette.tool), before);
  QCOMPARE(ReadBytes(path), cp932);
  QVERIFY(!QFileInfo::exists(target));
}

QTEST_MAIN(DocumentsSaveTest)
#include "documents_save_test.moc"
