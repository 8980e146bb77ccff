// The browser preview button: the text, encoded, goes to preview.html in the program folder
// and the browser is sent there; nothing of the document changes.

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/preview.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// What the browsers were asked, in order; "new" for each one created.
struct BrowserLog {
  // Kept in call order and compared whole, so an extra, missing or swapped call fails a test.
  std::vector<std::string> calls;
  // Read by the factory each time it runs, so a test sets it before the first press of the button.
  bool canCreate = true;
};

// Each call reports success, so the one browser failure these tests can stage is a factory that
// returns null.
class RecordingBrowser : public tintel::Browser {
 public:
  // Holds a reference, so the log must outlive the browser. The tests declare the log before the
  // windows, which are therefore destroyed first.
  explicit RecordingBrowser(BrowserLog& log) : log_(log) {}
  bool Navigate(const std::string& path) override {
    log_.calls.push_back("Navigate " + path);
    return true;
  }
  bool SetVisible(bool visible) override {
    log_.calls.push_back(visible ? "Visible" : "Hidden");
    return true;
  }
  bool Refresh() override {
    log_.calls.push_back("Refresh");
    return true;
  }

 private:
  BrowserLog& log_;
};

// The factory also captures the log by reference and may run at any later press, so the same order
// of declaration protects it.
tintel::BrowserFactory Recording(BrowserLog& log) {
  return [&log]() -> std::unique_ptr<tintel::Browser> {
    // Logged before the check, so that a refused creation leaves a trace and attempts can be
    // counted.
    log.calls.push_back("new");
    if (!log.canCreate) return nullptr;
    return std::make_unique<RecordingBrowser>(log);
  };
}

using Calls = std::vector<std::string>;

// The <base> the preview's copy of a page in folder gets (a folder without special characters).
QByteArray BaseFor(const QString& folder) {
  return "<base href=\"file://" + QFile::encodeName(folder) + "/\">";
}

// Qt Test runs each private slot as a test of its own. Each builds its own log, folder and
// windows, so no state passes from one to the next.
class DocumentsPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void noDocumentWritesNothing();
  void previewWritesExactlyTheTextAndChangesNothing();
  void previewIsInTheDocumentCodePage();
  void noBrowserStillWritesTheFile();
  void relativeReferencesResolveInThePagesFolder();
  void unwritablePreviewFileIsReported();
  void characterTheCodePageCannotWriteIsReported();
};

void DocumentsPreviewTest::noDocumentWritesNothing() {
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built, Recording(log));
  // Pressed with nothing opened. The empty log shows that not even a browser is created before the
  // document check.
  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList{kNoDocument});
  QVERIFY(!QFileInfo::exists(folder.FilePath(QStringLiteral("preview.html"))));
  QCOMPARE(log.calls, Calls{});
}

void DocumentsPreviewTest::previewWritesExactlyTheTextAndChangesNothing() {
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built, Recording(log));
  const QString path = folder.Write(QStringLiteral("page.html"), kSmallPage);
  // The palette is filled with values unlike its defaults, so that a preview which reset any of
  // them would show up in the comparison of states.
  w.OpenWithBusyPalette(path);
  const DocumentState before = Capture(w.Palette());
  const QString preview = folder.FilePath(QStringLiteral("preview.html"));
  const std::string previewPath = tintel::PreviewPath(w.Palette().ProgramFolder()).string();
  QCOMPARE(QString::fromStdString(previewPath), preview);

  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  // The small page has neither an html nor a head tag, so the base goes before its first byte.
  QCOMPARE(ReadBytes(preview), BaseFor(folder.Path()) + before.text);
  QCOMPARE(log.calls, (Calls{"new", "Navigate " + previewPath, "Visible"}));
  QCOMPARE(Capture(w.Palette()), before);
  QCOMPARE(ReadBytes(path), kSmallPage);  // the document's own file is never written

  // A shorter text replaces the preview whole, and the same browser is sent there again.
  tintel::TxtSrc& box = w.Palette().txtSRC();
  box.SetSelStart(box.Text().find("lightgoldenrodyellow"));
  // The length of "lightgoldenrodyellow". Its replacement has 6 characters, so the text shrinks by
  // 14 bytes, and a preview written over the old one without cutting it would keep a stale tail.
  box.SetSelLength(20);
  box.SetSelText("FAFAD2");
  // Captured anew, since the edit itself changed the text and the selection.
  const DocumentState edited = Capture(w.Palette());
  // Emptied so that the list below holds the second press alone; the absence of "new" in it proves
  // that the browser was reused.
  log.calls.clear();
  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(preview), BaseFor(folder.Path()) + edited.text);
  // The window it shows comes to the front at each press.
  QCOMPARE(log.calls,
           (Calls{"Navigate " + previewPath, "Navigate " + previewPath, "Refresh", "Visible"}));
  QCOMPARE(Capture(w.Palette()), edited);
  QCOMPARE(ReadBytes(path), kSmallPage);
}

void DocumentsPreviewTest::previewIsInTheDocumentCodePage() {
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("CP932")});
  AppWindows w(folder, Start::Built, Recording(log));
  const QByteArray cp932 = FixtureBytes(QStringLiteral("roundtrip_cp932.html"));
  w.Open(folder.Write(QStringLiteral("page.html"), cp932));
  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  // The base after the <html> tag, in ASCII as the code page writes it.
  QVERIFY(cp932.startsWith("<html>"));
  // The first 6 bytes are the "<html>" tag checked above. The rest must equal the fixture byte for
  // byte, so the text has to survive decoding on open and encoding for the preview.
  QCOMPARE(ReadBytes(folder.FilePath(QStringLiteral("preview.html"))),
           "<html>" + BaseFor(folder.Path()) + cp932.mid(6));
}

void DocumentsPreviewTest::noBrowserStillWritesTheFile() {
  BrowserLog log;
  log.canCreate = false;
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built, Recording(log));
  w.Open(folder.Write(QStringLiteral("page.html"), kSmallPage));
  w.Palette().cmdWWW_Click();
  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList());  // a browser failure is never told
  QCOMPARE(ReadBytes(folder.FilePath(QStringLiteral("preview.html"))),
           BaseFor(folder.Path()) + kSmallPage);
  QCOMPARE(log.calls, (Calls{"new", "new"}));  // each preview tries again
}

void DocumentsPreviewTest::relativeReferencesResolveInThePagesFolder() {
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built, Recording(log));
  // The page lies one level below the program folder, where the preview is written, so a base
  // naming the preview's own folder would fail the comparison.
  QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("site")));
  const QString site = folder.FilePath(QStringLiteral("site"));
  folder.Write(QStringLiteral("site/style.css"), "body { background: green }");
  const QByteArray page =
      "<!DOCTYPE html>\n<html><head><link rel=stylesheet href=style.css></head>"
      "<body bgcolor=#ffffff>";
  const QString path = folder.Write(QStringLiteral("site/index.html"), page);
  // Lists the folder afresh at each call, hidden entries included, so that a leftover dot file
  // beside the page would be noticed too.
  const auto entries = [&] { return QDir(site).entryList(QDir::AllEntries | QDir::Hidden); };
  const QStringList entriesBefore = entries();
  w.Open(path);
  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  const QByteArray preview = ReadBytes(folder.FilePath(QStringLiteral("preview.html")));
  // The offset just past "<head>", which is 6 characters long. There the base precedes the
  // stylesheet link, whose relative href depends on it.
  const qsizetype head = page.indexOf("<head>") + 6;
  QCOMPARE(preview, page.left(head) + BaseFor(site) + page.mid(head));
  // The page and its folder stay as they were.
  QCOMPARE(ReadBytes(path), page);
  QCOMPARE(entries(), entriesBefore);

  // A page with a base of its own keeps it, alone.
  const QByteArray own = "<html><head><base href=\"http://example.com/\"></head>";
  w.Open(folder.Write(QStringLiteral("site/own.html"), own));
  w.Palette().cmdWWW_Click();
  // Equality of the whole file shows that no second base was put in beside the page's own.
  QCOMPARE(ReadBytes(folder.FilePath(QStringLiteral("preview.html"))), own);
}

void DocumentsPreviewTest::unwritablePreviewFileIsReported() {
  // A folder where the preview file should be: root cannot write there either.
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built, Recording(log));
  // The inner folder keeps preview.html from being empty, so it can be neither overwritten as a
  // file nor removed by a plain rmdir.
  QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("preview.html/inside")));
  w.OpenWithBusyPalette(folder.Write(QStringLiteral("page.html"), kSmallPage));
  const DocumentState before = Capture(w.Palette());

  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY2(w.desktop.messages.first().contains(folder.FilePath(QStringLiteral("preview.html"))),
           qPrintable(w.desktop.messages.first()));
  QCOMPARE(log.calls, Calls{});  // no browser step runs
  QCOMPARE(Capture(w.Palette()), before);
  QVERIFY(QFileInfo::exists(folder.FilePath(QStringLiteral("preview.html/inside"))));
}

void DocumentsPreviewTest::characterTheCodePageCannotWriteIsReported() {
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("CP932")});
  AppWindows w(folder, Start::Built, Recording(log));
  // An earlier preview with known content shows whether the file is touched: the text has to be
  // encoded in full before the old bytes are given up.
  const QString preview = folder.Write(QStringLiteral("preview.html"), "old preview");
  w.Open(folder.Write(QStringLiteral("page.html"), "<p>x</p>"));
  // CP932 has no code for this character, so the text can be held in the box but not encoded. The
  // state is captured after this edit, which is not part of what the preview may change.
  w.Palette().txtSRC().SetSelText("😀");
  const DocumentState before = Capture(w.Palette());

  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY(w.desktop.messages.first().contains(QStringLiteral("😀")));
  QCOMPARE(log.calls, Calls{});
  QCOMPARE(ReadBytes(preview), QByteArray("old preview"));
  QCOMPARE(Capture(w.Palette()), before);
}

}  // namespace
}  // namespace tintel::testing

// Supplies main with an application object, which the widgets need. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tintel::testing::DocumentsPreviewTest)
#include "documents_preview_test.moc"
