// The preview follows the conversions: with the preview's window open, each conversion,
// convert-all and undo writes preview.html again and reloads that window once, without
// bringing it to the front; never with the colour menu's command off or the window gone.
// The browser is a fake Chromium on the far end of a DevTools connection.

#include <QAction>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/code_page.h"
#include "tests/app/app_fixture.h"
#include "tests/browser/fake_chromium.h"

namespace tintel::testing {
namespace {

// A title in Japanese, so that a page in CP932 has bytes of its own to encode.
const char* const kPage =
    "<head><title>日本</title></head><body bgcolor=#ffffff text=#000000><p color=#ffffff>";

// The page as its file holds it in the code page.
QByteArray InCodePage(const char* encoding, std::string_view text) {
  const std::optional<std::string> bytes = CodePage::Named(encoding)->Encode(text);
  return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

// Every browser the program starts is a fresh fake.
struct FakeBrowsers {
  std::vector<std::unique_ptr<FakeChromium>> started;

  BrowserFactory Factory() {
    return [this] {
      started.push_back(std::make_unique<FakeChromium>());
      return started.back()->Connect();
    };
  }
  FakeChromium& Last() { return *started.back(); }
};

class PreviewFollowsTest : public QObject {
  Q_OBJECT

 private slots:
  void eachConversionReloadsTheOpenWindowOnce_data();
  void eachConversionReloadsTheOpenWindowOnce();
  void nothingIsReloadedWithTheCommandOff();
  void aWindowClosedOrCrashedIsNotOpenedAgainByAChange();
};

// The palette set for a conversion of the first #ffffff to 00FF00, the preview shown.
struct Previewed {
  Previewed(ProgramFolder& folder, FakeBrowsers& browsers, bool follow = true,
            const char* encoding = "UTF-8")
      : w(folder, Start::Loaded, browsers.Factory()) {
    if (!follow) w.Palette().mPreviewFollows->trigger();
    w.Open(folder.Write(QStringLiteral("page.html"), InCodePage(encoding, kPage)));
    w.Palette().cmdWWW_Click();
    w.Palette().cmdNextSerch_Click();
    w.Palette().txtA->setText(QStringLiteral("00FF00"));
  }
  QByteArray Preview(ProgramFolder& folder) {
    return ReadBytes(folder.FilePath(QStringLiteral("preview.html")));
  }
  AppWindows w;
};

void PreviewFollowsTest::eachConversionReloadsTheOpenWindowOnce_data() {
  QTest::addColumn<QByteArray>("encoding");
  QTest::newRow("UTF-8, the box's own bytes") << QByteArray("UTF-8");
  // Encoded on a worker while the event loop goes on.
  QTest::newRow("CP932, encoded") << QByteArray("CP932");
}

void PreviewFollowsTest::eachConversionReloadsTheOpenWindowOnce() {
  QFETCH(QByteArray, encoding);
  ProgramFolder folder({.settings = EncodingSettings(encoding.constData())});
  FakeBrowsers browsers;
  Previewed p(folder, browsers, true, encoding.constData());
  QCOMPARE(p.w.desktop.messages, QStringList());
  QVERIFY(p.w.Ready());
  QCOMPARE(browsers.started.size(), std::size_t{1});
  FakeChromium& browser = browsers.Last();
  QCOMPARE(browser.ToPage("Page.navigate"), 1);
  QVERIFY(p.w.Palette().mPreviewFollows->isChecked());  // on by default

  tintel::frmTool& palette = p.w.Palette();
  const auto step = [&](const char* name, auto&& press, const char* text) {
    browser.Forget();
    press();
    QTRY_VERIFY2(browser.ToPage("Page.reload") == 1, name);
    QTest::qWait(50);  // nothing more comes
    QVERIFY2(browser.ToPage("Page.reload") == 1, name);
    // Nothing else: no navigation away from where the page was scrolled, no window to the front.
    for (const FakeChromium::Command& c : browser.Commands()) {
      QVERIFY2(c.method == "Page.reload", qPrintable(QString::fromStdString(c.method)));
    }
    const QByteArray preview = p.Preview(folder);
    QVERIFY2(preview.endsWith(text), name);
    QVERIFY2(preview.contains(InCodePage(encoding.constData(), "<title>日本</title>")), name);
  };
  step(
      "変換", [&] { palette.cmdConvert_Click(); },
      "<body bgcolor=#00FF00 text=#000000><p color=#ffffff>");
  step(
      "変更前に戻す", [&] { palette.cmdUndo_Click(); },
      "<body bgcolor=#ffffff text=#000000><p color=#ffffff>");
  palette.chkALL->setChecked(true);
  p.w.Select(0, 0);
  palette.cmdNextSerch_Click();
  step(
      "同色を一括変換", [&] { palette.cmdConvert_Click(); },
      "<body bgcolor=#00FF00 text=#000000><p color=#00FF00>");
  QCOMPARE(browsers.started.size(), std::size_t{1});  // the same window all along

  // A wrong after colour changes nothing, so nothing is reloaded.
  browser.Forget();
  palette.txtA->setText(QStringLiteral("12"));
  palette.cmdConvert_Click();
  QTest::qWait(50);
  QCOMPARE(browser.ToPage("Page.reload"), 0);

  // ブラウザで表示 itself brings the window to the front.
  browser.Forget();
  palette.cmdWWW_Click();
  QCOMPARE(browser.ToPage("Page.bringToFront"), 1);
}

void PreviewFollowsTest::nothingIsReloadedWithTheCommandOff() {
  {
    ProgramFolder folder;
    FakeBrowsers browsers;
    Previewed p(folder, browsers, false);
    QVERIFY(p.w.Ready());
    QVERIFY(!p.w.Palette().mPreviewFollows->isChecked());
    const QByteArray shown = p.Preview(folder);
    browsers.Last().Forget();
    p.w.Palette().cmdConvert_Click();
    QTest::qWait(100);
    QCOMPARE(browsers.Last().ToPage("Page.reload"), 0);
    QCOMPARE(p.Preview(folder), shown);  // not written either
    // Kept in the settings file, and read at the next start.
    QVERIFY(folder.ReadSettings().contains("[Preview]\r\nFollow=0"));
    AppWindows again(folder);
    QVERIFY(!again.Palette().mPreviewFollows->isChecked());
    again.Palette().mPreviewFollows->trigger();
    QVERIFY(folder.ReadSettings().contains("Follow=1"));
  }
}

void PreviewFollowsTest::aWindowClosedOrCrashedIsNotOpenedAgainByAChange() {
  for (const bool crash : {false, true}) {
    ProgramFolder folder;
    FakeBrowsers browsers;
    Previewed p(folder, browsers);
    QVERIFY(p.w.Ready());
    FakeChromium& browser = browsers.Last();
    if (crash) {
      browser.Crash();
    } else {
      browser.CloseWindow();
    }
    browser.Forget();
    p.w.Palette().cmdConvert_Click();
    QTest::qWait(100);
    QCOMPARE(browser.ToPage("Page.reload"), 0);
    QCOMPARE(browsers.started.size(), std::size_t{1});  // no new window for a change
    p.w.Palette().cmdUndo_Click();
    QTest::qWait(50);
    QCOMPARE(browsers.started.size(), std::size_t{1});
    // The next press opens a new one.
    p.w.Palette().cmdWWW_Click();
    QCOMPARE(browsers.started.size(), std::size_t{2});
    QCOMPARE(browsers.Last().ToPage("Page.navigate"), 1);
  }
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::PreviewFollowsTest)
#include "preview_follows_test.moc"
