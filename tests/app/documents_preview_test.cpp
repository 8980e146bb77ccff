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
  // One list for the factory and every browser it makes, so the order of calls across them can be
  // compared as a whole.
  std::vector<std::string> calls;
  // Read at each factory call, not when the factory is made.
  bool canCreate = true;
};

// Records each call and reports success, so the tests see what a browser is asked without one
// being started. It holds the log by reference: the tests declare the log before the windows, so
// it is destroyed after them.
class RecordingBrowser : public tintel::Browser {
 public:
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

tintel::BrowserFactory Recording(BrowserLog& log) {
  return [&log]() -> std::unique_ptr<tintel::Browser> {
    // Logged before the check, so a failed attempt counts as well.
    log.calls.push_back("new");
    if (!log.canCreate) return nullptr;
    return std::make_unique<RecordingBrowser>(log);
  };
}

using Calls = std::vector<std::string>;

class DocumentsPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void noDocumentWritesNothing();
  void previewWritesExactlyTheTextAndChangesNothing();
  void previewIsInTheDocumentCodePage();
  void noBrowserStillWritesTheFile();
  void unwritablePreviewFileIsReported();
  void characterTheCodePageCannotWriteIsReported();
};

void DocumentsPreviewTest::noDocumentWritesNothing() {
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built, Recording(log));
  // With no document the click ends at the message: no file is written and the factory is not even
  // asked for a browser.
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
  w.OpenWithBusyPalette(path);
  const DocumentState before = Capture(w.Palette());
  const QString preview = folder.FilePath(QStringLiteral("preview.html"));
  const std::string previewPath = tintel::PreviewPath(w.Palette().ProgramFolder()).string();
  // Ties the path the browser is sent to, a std::string, to the path the test reads back, so the
  // two checks below speak of one file.
  QCOMPARE(QString::fromStdString(previewPath), preview);

  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(preview), before.text);
  // The first preview creates the browser, navigates, then shows it.
  QCOMPARE(log.calls, (Calls{"new", "Navigate " + previewPath, "Visible"}));
  QCOMPARE(Capture(w.Palette()), before);
  QCOMPARE(ReadBytes(path), kSmallPage);  // the document's own file is never written

  // A shorter text replaces the preview whole, and the same browser is sent there again.
  tintel::TxtSrc& box = w.Palette().txtSRC();
  // The name has 20 letters and its replacement 6, so the text shrinks by 14 bytes; a preview file
  // written over but not cut to length would keep 14 old bytes at its end.
  box.SetSelStart(box.Text().find("lightgoldenrodyellow"));
  box.SetSelLength(20);
  box.SetSelText("FAFAD2");
  const DocumentState edited = Capture(w.Palette());
  log.calls.clear();
  w.Palette().cmdWWW_Click();
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(preview), edited.text);
  // No new and no Visible this time: the browser from the first click is kept. It gets the same
  // path twice and then a Refresh.
  QCOMPARE(log.calls, (Calls{"Navigate " + previewPath, "Navigate " + previewPath, "Refresh"}));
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
  // The box holds the text as UTF-8, so equal bytes mean that the preview was encoded back to
  // CP932.
  QCOMPARE(ReadBytes(folder.FilePath(QStringLiteral("preview.html"))), cp932);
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
  QCOMPARE(ReadBytes(folder.FilePath(QStringLiteral("preview.html"))), kSmallPage);
  QCOMPARE(log.calls, (Calls{"new", "new"}));  // each preview tries again
}

void DocumentsPreviewTest::unwritablePreviewFileIsReported() {
  // A folder where the preview file should be: root cannot write there either.
  BrowserLog log;
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built, Recording(log));
  // The child makes the directory non-empty, so it can be neither opened for writing nor removed
  // or renamed over as an empty one could.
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
  // An older preview is put there first, to show that encoding comes before any write: a character
  // that fails leaves its bytes alone.
  const QString preview = folder.Write(QStringLiteral("preview.html"), "old preview");
  w.Open(folder.Write(QStringLiteral("page.html"), "<p>x</p>"));
  // Nothing is selected after a load, so this inserts at the caret; CP932 has no code for the
  // character.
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

QTEST_MAIN(tintel::testing::DocumentsPreviewTest)
#include "documents_preview_test.moc"
