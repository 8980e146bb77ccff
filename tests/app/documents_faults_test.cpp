// Open and save under faults: names that are not valid text, a document swapped for a link
// after it was read, a read-only file.

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <string>

#include "tests/app/app_fixture.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class DocumentsFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void aNameThatIsNotValidTextOpensShowsAndSaves();
  void aNameThatIsNotValidTextOpensAndSavesThroughTheDialogs();
  void aDocumentSwappedForALinkAfterTheReadIsSavedItself();
  void aReadOnlyDocumentIsNotReplaced();
};

fs::path Bytes(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

void DocumentsFaultsTest::aNameThatIsNotValidTextOpensShowsAndSaves() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder);
  // Latin-1 bytes in a UTF-8 system: the name holds FF and E9, which no text can hold.
  const fs::path file = Bytes(folder.Path()) / "caf\xE9-\xFF.html";
  Put(file, "<body bgcolor=#ff0000>");
  QMimeData drop;
  drop.setUrls({QUrl::fromEncoded(
      QByteArray("file://") + QByteArray::fromStdString(file.string()).toPercentEncoding("/"))});
  w.Palette().OpenDroppedFile(&drop);
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(w.Text(), std::string("<body bgcolor=#ff0000>"));
  // Shown as far as it can be: the folder and the readable part of the name.
  QVERIFY(w.Source().windowTitle().startsWith(folder.Path() + QStringLiteral("/caf")));

  w.txtSRC().SetText("<body bgcolor=#00FF00>");
  w.Palette().mSaveU_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(Get(file), std::string("<body bgcolor=#00FF00>"));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Bytes(folder.Path()))) ++entries;
  QCOMPARE(entries, 3);  // the colour table, the settings and the document: no new name
  fs::remove(file);      // which the folder's own clean-up, going by text, could not name
}

// The dialogs answer in text, in which such a name has lost bytes (as Qt's own dialog reads
// the folder): the one file that reads as the answer is the one opened and saved over.
void DocumentsFaultsTest::aNameThatIsNotValidTextOpensAndSavesThroughTheDialogs() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder);
  const fs::path file = Bytes(folder.Path()) / "caf\xE9.html";
  Put(file, "<body bgcolor=#ff0000>");
  const QString answer = QFile::decodeName(QByteArray::fromStdString(file.string()));
  w.desktop.openReplies.push_back(answer);
  w.Palette().mOpen_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(w.Text(), std::string("<body bgcolor=#ff0000>"));

  w.txtSRC().SetText("<body bgcolor=#00FF00>");
  w.desktop.saveReplies.push_back(answer);
  w.Palette().mSaveN_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(Get(file), std::string("<body bgcolor=#00FF00>"));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Bytes(folder.Path()))) ++entries;
  QCOMPARE(entries, 3);  // no second file under the text's own bytes
  fs::remove(file);
}

void DocumentsFaultsTest::aDocumentSwappedForALinkAfterTheReadIsSavedItself() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder);
  const fs::path dir = Bytes(folder.Path());
  Put(dir / "real.html", "<p color=red>");
  Put(dir / "elsewhere.html", "must stay");
  fs::create_symlink("real.html", dir / "link.html");
  w.Open(folder.FilePath(QStringLiteral("link.html")));
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(w.Text(), std::string("<p color=red>"));

  fs::remove(dir / "real.html");
  fs::create_symlink("elsewhere.html", dir / "real.html");
  w.Palette().mSaveU_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(Get(dir / "elsewhere.html"), std::string("must stay"));
  QVERIFY(!fs::is_symlink(dir / "real.html"));
  QCOMPARE(Get(dir / "real.html"), std::string("<p color=red>"));
  QVERIFY(fs::is_symlink(dir / "link.html"));
}

void DocumentsFaultsTest::aReadOnlyDocumentIsNotReplaced() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder);
  const QString path = folder.Write(QStringLiteral("locked.html"), "<p color=red>");
  w.Open(path);
  QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
  w.txtSRC().SetText("changed");
  w.Palette().mSaveU_Click();
  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY2(w.desktop.messages.at(0).contains(path), qPrintable(w.desktop.messages.at(0)));
  QVERIFY2(w.desktop.messages.at(0).contains(QStringLiteral("read-only")),
           qPrintable(w.desktop.messages.at(0)));
  QCOMPARE(ReadBytes(path), QByteArray("<p color=red>"));
  QCOMPARE(QFileInfo(path).permissions() & QFile::WriteOwner, QFile::Permissions());
  QCOMPARE(w.Text(), std::string("changed"));
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::DocumentsFaultsTest)
#include "documents_faults_test.moc"
