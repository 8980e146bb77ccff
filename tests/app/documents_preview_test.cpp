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
#include "tests/app/documents_fixture.h"

using tintel::testing::Capture;
using tintel::testing::DocumentState;
using tintel::testing::kNoDocument;
using tintel::testing::kSmallPage;
using tintel::testing::Palette;
using tintel::testing::ReadBytes;

namespace {

// What the browsers were asked, in order; "new" for each one created.
struct BrowserLog {
  std::vector<std::string> calls;
  bool canCreate = true;
};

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
    log.calls.push_back("new");
    if (!log.canCreate) return nullptr;
    return std::make_unique<RecordingBrowser>(log);
  };
}

using Calls = std::vector<std::string>;

}  // namespace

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
  Palette palette("UTF-8", Recording(log));
  palette.tool->cmdWWW_Click();
  QCOMPARE(palette.desktop.messages, QStringList{kNoDocument});
  QVERIFY(!QFileInfo::exists(palette.Path(QStringLiteral("preview.html"))));
  QCOMPARE(log.calls, Calls{});
}

void DocumentsPreviewTest::previewWritesExactlyTheTextAndChangesNothing() {
  BrowserLog log;
  Palette palette("UTF-8", Recording(log));
  const QString path = palette.Write(QStringLiteral("page.html"), kSmallPage);
  palette.OpenWithBusyPalette(path);
  const DocumentState before = Capture(*palette.tool);
  const QString preview = palette.Path(QStringLiteral("preview.html"));
  const std::string previewPath = tintel::PreviewPath(palette.tool->ProgramFolder()).string();
  QCOMPARE(QString::fromStdString(previewPath), preview);

  palette.tool->cmdWWW_Click();
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(preview), before.text);
  QCOMPARE(log.calls, (Calls{"new", "Navigate " + previewPath, "Visible"}));
  QCOMPARE(Capture(*palette.tool), before);
  QCOMPARE(ReadBytes(path), kSmallPage);  // the document's own file is never written

  // A shorter text replaces the preview whole, and the same browser is sent there again.
  tintel::TxtSrc& box = palette.tool->txtSRC();
  box.SetSelStart(box.Text().find("lightgoldenrodyellow"));
  box.SetSelLength(20);
  box.SetSelText("FAFAD2");
  const DocumentState edited = Capture(*palette.tool);
  log.calls.clear();
  palette.tool->cmdWWW_Click();
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(preview), edited.text);
  QCOMPARE(log.calls, (Calls{"Navigate " + previewPath, "Navigate " + previewPath, "Refresh"}));
  QCOMPARE(Capture(*palette.tool), edited);
  QCOMPARE(ReadBytes(path), kSmallPage);
}

void DocumentsPreviewTest::previewIsInTheDocumentCodePage() {
  BrowserLog log;
  Palette palette("CP932", Recording(log));
  const QByteArray cp932 = tintel::testing::FixtureBytes(QStringLiteral("roundtrip_cp932.html"));
  palette.Open(palette.Write(QStringLiteral("page.html"), cp932));
  palette.tool->cmdWWW_Click();
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(ReadBytes(palette.Path(QStringLiteral("preview.html"))), cp932);
}

void DocumentsPreviewTest::noBrowserStillWritesTheFile() {
  BrowserLog log;
  log.canCreate = false;
  Palette palette("UTF-8", Recording(log));
  palette.Open(palette.Write(QStringLiteral("page.html"), kSmallPage));
  palette.tool->cmdWWW_Click();
  palette.tool->cmdWWW_Click();
  QCOMPARE(palette.desktop.messages, QStringList());  // a browser failure is never told
  QCOMPARE(ReadBytes(palette.Path(QStringLiteral("preview.html"))), kSmallPage);
  QCOMPARE(log.calls, (Calls{"new", "new"}));  // each preview tries again
}

void DocumentsPreviewTest::unwritablePreviewFileIsReported() {
  // A folder where the preview file should be: root cannot write there either.
  BrowserLog log;
  Palette palette("UTF-8", Recording(log));
  QVERIFY(QDir(palette.folder.path()).mkpath(QStringLiteral("preview.html/inside")));
  palette.OpenWithBusyPalette(palette.Write(QStringLiteral("page.html"), kSmallPage));
  const DocumentState before = Capture(*palette.tool);

  palette.tool->cmdWWW_Click();
  QCOMPARE(palette.desktop.messages.size(), 1);
  QVERIFY2(palette.desktop.messages.first().contains(palette.Path(QStringLiteral("preview.html"))),
           qPrintable(palette.desktop.messages.first()));
  QCOMPARE(log.calls, Calls{});  // no browser step runs
  QCOMPARE(Capture(*palette.tool), before);
  QVERIFY(QFileInfo::exists(palette.Path(QStringLiteral("preview.html/inside"))));
}

void DocumentsPreviewTest::characterTheCodePageCannotWriteIsReported() {
  BrowserLog log;
  Palette palette("CP932", Recording(log));
  const QString preview = palette.Write(QStringLiteral("preview.html"), "old preview");
  palette.Open(palette.Write(QStringLiteral("page.html"), "<p>x</p>"));
  palette.tool->txtSRC().SetSelText("😀");
  const DocumentState before = Capture(*palette.tool);

  palette.tool->cmdWWW_Click();
  QCOMPARE(palette.desktop.messages.size(), 1);
  QVERIFY(palette.desktop.messages.first().contains(QStringLiteral("😀")));
  QCOMPARE(log.calls, Calls{});
  QCOMPARE(ReadBytes(preview), QByteArray("old preview"));
  QCOMPARE(Capture(*palette.tool), before);
}

QTEST_MAIN(DocumentsPreviewTest)
#include "documents_preview_test.moc"
