// The two main windows under a real window manager (openbox on Xvfb, started by
// tests/with_window_manager.sh), where the frames are the window manager's own and come
// late, which the offscreen platform only imitates. Geometry is read from the X server, in
// pixels of its 96 DPI screen (15 twips to the pixel).

#include <QAction>
#include <QTest>
#include <algorithm>

#include "app/palette/frm_tool.h"
#include "app/windows/frm_www.h"
#include "tests/app/app_fixture.h"
#include "tests/app/x11_windows.h"

namespace tintel::testing {
namespace {

constexpr int kTwipsPerPixel = 15;

// Both windows framed by the window manager and their places settled.
bool Framed(AppWindows& w) {
  const bool framed = x11::WaitFor([&] {
    return x11::Frame(x11::Id(w.Palette())) != x11::Id(w.Palette()) &&
           x11::Frame(x11::Id(w.Source())) != x11::Id(w.Source()) &&
           !x11::Property(x11::Id(w.Palette()), "_NET_FRAME_EXTENTS").empty() &&
           !x11::Property(x11::Id(w.Source()), "_NET_FRAME_EXTENTS").empty();
  });
  x11::Settle(400);
  return framed;
}

QByteArray SettingsFor(const QRect& palette, const QRect& source) {
  const auto twips = [](int pixels) { return QByteArray::number(pixels * kTwipsPerPixel); };
  return "[Location]\r\nSLeft=" + twips(palette.x()) + "\r\nSTop=" + twips(palette.y()) +
         "\r\nMLeft=" + twips(source.x()) + "\r\nMTop=" + twips(source.y()) +
         "\r\nMWidth=" + twips(source.width()) + "\r\nMHeight=" + twips(source.height()) + "\r\n";
}

enum class WayOut { PaletteCloseBox, SourceCloseBox, Exit };

class WmFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void eachWayOutStoresTheOuterGeometry_data();
  void eachWayOutStoresTheOuterGeometry();
  void defaultPlaceIsRightOfThePaletteEveryTime();
  void paletteHasOnlyItsCloseBox();
  void paletteComesUpWithTheSourceWindow();
};

void WmFrameTest::initTestCase() {
  if (!x11::ManagerRunning()) {
    QSKIP("needs an X server with a window manager (tests/with_window_manager.sh starts one)");
  }
}

void WmFrameTest::eachWayOutStoresTheOuterGeometry_data() {
  QTest::addColumn<WayOut>("way");
  QTest::newRow("palette's close box") << WayOut::PaletteCloseBox;
  QTest::newRow("source window's close box") << WayOut::SourceCloseBox;
  QTest::newRow("File > Exit") << WayOut::Exit;
}

void WmFrameTest::eachWayOutStoresTheOuterGeometry() {
  QFETCH(WayOut, way);
  ProgramFolder folder;
  QRect palette, source;
  {
    AppWindows w(folder);
    QVERIFY(w.Ready());
    QVERIFY(Framed(w));
    palette = x11::OuterGeometry(w.Palette());
    source = x11::OuterGeometry(w.Source());
    switch (way) {
      case WayOut::PaletteCloseBox:  // the close box asks through the window manager
        x11::SendToManager(x11::Id(w.Palette()), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
        break;
      case WayOut::SourceCloseBox:
        x11::SendToManager(x11::Id(w.Source()), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
        break;
      case WayOut::Exit:
        w.Palette().mEnd->trigger();
        break;
    }
    QVERIFY(x11::WaitFor([&] { return w.processEnds > 0; }));
    QCOMPARE(w.processEnds, 1);
  }
  QCOMPARE(folder.ReadSettings(), SettingsFor(palette, source));

  // The next start puts both windows back to the pixel: nothing creeps from day to day.
  AppWindows again(folder);
  QVERIFY(Framed(again));
  QCOMPARE(x11::OuterGeometry(again.Palette()), palette);
  QCOMPARE(x11::OuterGeometry(again.Source()), source);
}

void WmFrameTest::defaultPlaceIsRightOfThePaletteEveryTime() {
  // The frames arrive in either order and at any time after the windows are shown.
  for (int start = 0; start < 8; ++start) {
    ProgramFolder folder;
    AppWindows w(folder);
    QVERIFY(Framed(w));
    const QRect palette = x11::OuterGeometry(w.Palette());
    QCOMPARE(palette.topLeft(), QPoint(0, 0));
    QCOMPARE(x11::OuterGeometry(w.Source()).topLeft(), QPoint(palette.width(), 0));
  }
}

void WmFrameTest::paletteHasOnlyItsCloseBox() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(Framed(w));
  const xcb_window_t palette = x11::Id(w.Palette());
  const QRect before = x11::OuterGeometry(w.Palette());
  // The window manager let it be the active window at start-up, as it is shown last.
  QCOMPARE(x11::Property(x11::Root(), "_NET_ACTIVE_WINDOW"), std::vector<uint32_t>{palette});

  const std::vector<uint32_t> allowed = x11::Property(palette, "_NET_WM_ALLOWED_ACTIONS");
  QVERIFY(x11::Holds(allowed, "_NET_WM_ACTION_CLOSE"));
  QVERIFY(x11::Holds(allowed, "_NET_WM_ACTION_MOVE"));
  for (const char* action :
       {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
        "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_RESIZE"}) {
    QVERIFY2(!x11::Holds(allowed, action), action);
  }
  // Nobody's transient, so either main window may cover the other; still out of the taskbar.
  QVERIFY(x11::Property(palette, "WM_TRANSIENT_FOR").empty());
  QVERIFY(x11::Holds(x11::Property(palette, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));

  // The title bar holds the icon, the caption and the close box, and the caption has room.
  std::vector<xcb_window_t> ids;
  const std::vector<QRect> parts = x11::MappedChildren(x11::Frame(palette), &ids);
  const auto title = std::find_if(parts.begin(), parts.end(), [&](const QRect& part) {
    return part.y() < w.Palette().geometry().y() - before.y() && part.height() >= 10;
  });
  QVERIFY(title != parts.end());
  const std::vector<QRect> inTitle = x11::MappedChildren(ids[title - parts.begin()]);
  QCOMPARE(inTitle.size(), std::size_t{3});
  const int caption =
      std::max_element(inTitle.begin(), inTitle.end(), [](const QRect& a, const QRect& b) {
        return a.width() < b.width();
      })->width();
  QVERIFY2(caption * 2 >= title->width(), qPrintable(QString::number(caption)));

  // Asked to minimise or maximise it as a pager would, the window manager does neither.
  x11::SendToManager(palette, "WM_CHANGE_STATE", {3});  // IconicState
  x11::SendToManager(
      palette, "_NET_WM_STATE",
      {1, x11::Atom("_NET_WM_STATE_MAXIMIZED_VERT"), x11::Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
  x11::Settle(500);
  QVERIFY(w.Palette().isVisible());
  QVERIFY(!w.Palette().isMinimized());
  QCOMPARE(x11::Property(palette, "WM_STATE").at(0), uint32_t{1});  // NormalState
  QCOMPARE(x11::OuterGeometry(w.Palette()), before);
}

void WmFrameTest::paletteComesUpWithTheSourceWindow() {
  // The source window lies over the palette, so the order of the two shows.
  ProgramFolder folder({.settings = "[Location]\r\nSLeft=0\r\nSTop=0\r\nMLeft=0\r\nMTop=0\r\n"});
  AppWindows w(folder);
  QVERIFY(Framed(w));
  const xcb_window_t palette = x11::Id(w.Palette());
  const xcb_window_t source = x11::Id(w.Source());

  // Activating either main window brings it over the other.
  x11::Activate(palette);
  QVERIFY(x11::WaitFor([&] { return x11::StackPlace(palette) > x11::StackPlace(source); }));
  x11::Activate(source);
  QVERIFY(x11::WaitFor([&] { return x11::StackPlace(source) > x11::StackPlace(palette); }));
  // The palette's own restack after that activation comes a moment later; once it has, the
  // palette lies just below the source window. Only then does another window come up, so
  // that a late restack is not taken for one the other window caused.
  QVERIFY(x11::WaitFor([&] { return x11::StackPlace(palette) + 1 == x11::StackPlace(source); }));
  x11::Settle();

  // Another program's window over both, as the preview's browser comes up.
  x11::ForeignWindow browser(QRect(0, 0, 1280, 1024));
  QVERIFY(x11::WaitFor([&] { return x11::StackPlace(browser.Id()) >= 0; }));
  x11::Activate(browser.Id());
  QVERIFY(x11::WaitFor([&] { return x11::StackPlace(browser.Id()) > x11::StackPlace(source); }));
  x11::Settle();
  QVERIFY(x11::StackPlace(browser.Id()) > x11::StackPlace(palette));

  // Back to the source window from the taskbar: the palette comes with it, just below it.
  x11::Activate(source);
  QVERIFY(x11::WaitFor([&] { return x11::StackPlace(palette) > x11::StackPlace(browser.Id()); }));
  QCOMPARE(x11::StackPlace(palette) + 1, x11::StackPlace(source));
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::WmFrameTest)
#include "wm_frame_test.moc"
