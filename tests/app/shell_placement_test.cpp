// Where the two main windows come up, from a table of settings files. The offscreen screen is
// 800 × 800 pixels at 96 DPI (15 twips to the pixel); every window has a frame.

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <vector>

#include "app/source_box/txt_src.h"
#include "app/windows/frm_www.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// Outer sizes as the window system reports them, measured once.
struct Sizes {
  // The whole screen in pixels, the limit against which the rows clamp window places.
  QSize screen;
  QSize palette;         // the palette's outer size
  QSize sourceDesigned;  // the source window's outer size with its designed client area
  // The margins between client area and outer edge. The rows name outer sizes while the designed
  // size is a client size, so this converts one to the other.
  QMargins sourceFrame;
};

// The outcome a row asks for, in screen pixels: the outer top left corner of both windows and the
// outer size of the source window. The palette's size is left out because it is checked against
// the measured one.
struct Expected {
  QPoint palette;
  QPoint source;
  QSize sourceOuter;
};

struct Case {
  const char* name;
  QByteArray settings;  // empty: no file
  // A function rather than a plain value, so that a row can derive its places from the sizes
  // measured at run time, such as a source window placed at the palette's right edge.
  std::function<Expected(const Sizes&)> expected;
};

// Qt Test calls initTestCase before the other slots and skips them if it fails, so they can rely
// on sizes_ being filled.
class PlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void fromSettings();
  void paletteSizeNeverChanges();

 private:
  Sizes sizes_;
};

// Measures windows opened without a settings file, so sourceDesigned is the size the source window
// has when nothing is stored. The checks then pin the conditions under which the table's fixed
// numbers hold.
void PlacementTest::initTestCase() {
  ProgramFolder folder;
  AppWindows w(folder);
  sizes_.screen = QGuiApplication::primaryScreen()->geometry().size();
  sizes_.palette = w.Palette().frameGeometry().size();
  sizes_.sourceDesigned = w.Palette().Source().frameGeometry().size();
  sizes_.sourceFrame = w.Palette().Source().windowHandle()->frameMargins();
  QCOMPARE(sizes_.screen, QSize(800, 800));
  QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0);
  // With a frame of zero width, outer and client sizes would be equal and a mix-up of the two
  // would go unnoticed.
  QVERIFY(!sizes_.sourceFrame.isNull());
  QCOMPARE(sizes_.sourceDesigned, QSize(388, 293).grownBy(sizes_.sourceFrame));
}

// SLeft and STop place the palette, the M keys the source window. A place counts only when both
// its keys have a value; otherwise the palette goes to 0,0 and the source window to the palette's
// right edge. Numbers may hold spaces or a base prefix: &H5A is 90 twips, so 6 pixels, and &O36 is
// 30 twips, so 2.
void PlacementTest::fromSettings() {
  const std::vector<Case> cases = {
      {"no settings file", "",
       [](const Sizes& s) { return Expected{{0, 0}, {s.palette.width(), 0}, s.sourceDesigned}; }},
      {"empty section", "[Location]\r\n",
       [](const Sizes& s) { return Expected{{0, 0}, {s.palette.width(), 0}, s.sourceDesigned}; }},
      {"SLeft without STop", "[Location]\r\nSLeft=3000\r\n",
       [](const Sizes& s) { return Expected{{0, 0}, {s.palette.width(), 0}, s.sourceDesigned}; }},
      {"STop empty", "[Location]\r\nSLeft=3000\r\nSTop=\r\n",
       [](const Sizes& s) { return Expected{{0, 0}, {s.palette.width(), 0}, s.sourceDesigned}; }},
      {"stored places", "[Location]\nSLeft=1500\nSTop=300\nMLeft=3000\nMTop=4500\n",
       [](const Sizes& s) { return Expected{{100, 20}, {200, 300}, s.sourceDesigned}; }},
      {"-500", "[Location]\nSLeft=-500\nSTop=-500\nMLeft=-500\nMTop=-15\n",
       [](const Sizes& s) { return Expected{{0, 0}, {0, 0}, s.sourceDesigned}; }},
      {"beyond the screen", "[Location]\nSLeft=99999\nSTop=99999\nMLeft=99999\nMTop=99999\n",
       [](const Sizes& s) {
         // 99999 twips are over 6600 pixels, so both windows are pulled back until their right and
         // bottom edges lie on the screen's.
         return Expected{
             {s.screen.width() - s.palette.width(), s.screen.height() - s.palette.height()},
             {s.screen.width() - s.sourceDesigned.width(),
              s.screen.height() - s.sourceDesigned.height()},
             s.sourceDesigned};
       }},
      {"abc and 300abc", "[Location]\nSLeft=abc\nSTop=300abc\nMLeft=12abc\nMTop=x1\n",
       // 12 twips is 0.8 pixels.
       [](const Sizes& s) { return Expected{{0, 20}, {1, 0}, s.sourceDesigned}; }},
      {"values with spaces", "[Location]\nSLeft=  1 500  \nSTop= 3 00\nMLeft = 30 00\nMTop=\t15\n",
       [](const Sizes& s) { return Expected{{100, 20}, {200, 1}, s.sourceDesigned}; }},
      {"&H and &O", "[Location]\nSLeft=&H5A\nSTop=&O36\nMLeft=&h3c\nMTop=&o17\n",
       [](const Sizes& s) { return Expected{{6, 2}, {4, 1}, s.sourceDesigned}; }},
      {"MLeft without MTop", "[Location]\nMLeft=3000\nMWidth=4500\nMHeight=3000\n",
       [](const Sizes& s) { return Expected{{0, 0}, {s.palette.width(), 0}, {300, 200}}; }},
      {"MWidth without MHeight", "[Location]\nMLeft=1500\nMTop=1500\nMWidth=9000\n",
       [](const Sizes& s) { return Expected{{0, 0}, {100, 100}, s.sourceDesigned}; }},
      {"stored size", "[Location]\nMLeft=1500\nMTop=1500\nMWidth=4500\nMHeight=3000\n",
       [](const Sizes&) { return Expected{{0, 0}, {100, 100}, {300, 200}}; }},
      {"size larger than the screen", "[Location]\nMLeft=0\nMTop=0\nMWidth=15000\nMHeight=13500\n",
       // The size is kept; the left edge goes off the screen so the right one lies on it.
       [](const Sizes& s) {
         // 15000 by 13500 twips are 1000 by 900 pixels, which puts the corner at -200,-100 on the
         // 800 pixel screen.
         return Expected{{0, 0}, {s.screen.width() - 1000, s.screen.height() - 900}, {1000, 900}};
       }},
      {"width 0", "[Location]\nMLeft=1500\nMTop=1500\nMWidth=0\nMHeight=3000\n",
       [](const Sizes& s) {
         // A width of 0 falls back to the designed width while the height still applies: 3000 / 15
         // = 200. This differs from a missing key, which drops both dimensions.
         return Expected{{0, 0}, {100, 100}, {s.sourceDesigned.width(), 200}};
       }},
      {"1e39", "[Location]\nMLeft=1500\nMTop=1500\nMWidth=1e39\nMHeight=1e39\n",
       [](const Sizes& s) { return Expected{{0, 0}, {100, 100}, s.sourceDesigned}; }},
      {"negative size", "[Location]\nMLeft=1500\nMTop=1500\nMWidth=-4500\nMHeight=3000\n",
       [](const Sizes& s) {
         // A negative width is treated like 0, again without touching the height.
         return Expected{{0, 0}, {100, 100}, {s.sourceDesigned.width(), 200}};
       }},
  };

  // Each row gets its own folder and windows, so no state carries over. A failing check returns
  // from the whole function, and the row's name in the message tells where it stopped.
  for (const Case& c : cases) {
    ProgramFolder folder;
    if (!c.settings.isEmpty()) folder.WriteSettings(c.settings);
    AppWindows w(folder);
    const Expected expected = c.expected(sizes_);
    frmTool& tool = w.Palette();
    const frmWWW& source = tool.Source();
    // A QByteArray, so that the messages below can be joined with +, which two plain character
    // pointers don't allow.
    const QByteArray name(c.name);
    QVERIFY2(tool.frameGeometry().topLeft() == expected.palette, name);
    QVERIFY2(tool.frameGeometry().size() == sizes_.palette, name);
    QVERIFY2(source.frameGeometry().topLeft() == expected.source,
             name + ": source at " + QByteArray::number(source.frameGeometry().x()) + "," +
                 QByteArray::number(source.frameGeometry().y()));
    QVERIFY2(source.frameGeometry().size() == expected.sourceOuter,
             name + ": source outer " + QByteArray::number(source.frameGeometry().width()) + "x" +
                 QByteArray::number(source.frameGeometry().height()));
    // size() is the client area without the frame, unlike frameGeometry() above, so the text box
    // has to fill it exactly.
    QVERIFY2(source.txtSRC->geometry() == QRect(QPoint(0, 0), source.size()), name);
    // Reading changes nothing in the file.
    QVERIFY2(folder.ReadSettings() == c.settings, name);
  }
}

void PlacementTest::paletteSizeNeverChanges() {
  ProgramFolder folder;
  // 9000 twips would be 600 pixels. The palette takes its place from this section, 15 / 15 = 1,
  // but SWidth and SHeight have no effect on it.
  folder.WriteSettings("[Location]\nSLeft=15\nSTop=15\nSWidth=9000\nSHeight=9000\n");
  AppWindows w(folder);
  QCOMPARE(w.Palette().frameGeometry(), QRect(QPoint(1, 1), sizes_.palette));
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::PlacementTest)
#include "shell_placement_test.moc"
