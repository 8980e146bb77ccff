// The palette, the boxes and the dialogs under a real window manager (openbox on Xvfb, started
// by tests/with_window_manager.sh): what frame it gives them, where it puts them and which
// window comes up.

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "app/shell/file_dialogs.h"
#include "app/shell/qt_translations.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_version.h"
#include "tests/app/app_fixture.h"
#include "tests/app/x11_windows.h"

namespace tintel::testing {
namespace {

bool Framed(QWidget& window) {
  const bool framed = x11::WaitFor([&] {
    return window.isVisible() && x11::Frame(x11::Id(window)) != x11::Id(window) &&
           !x11::Property(x11::Id(window), "_NET_FRAME_EXTENTS").empty();
  });
  x11::Settle(300);
  return framed;
}

// Neither minimise nor maximise offered, the close box is.
QByteArray FrameFaults(QWidget& window) {
  const std::vector<uint32_t> allowed = x11::Property(x11::Id(window), "_NET_WM_ALLOWED_ACTIONS");
  QByteArray faults;
  if (!x11::Holds(allowed, "_NET_WM_ACTION_CLOSE")) faults += " no close box;";
  for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                             "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
    if (x11::Holds(allowed, action)) faults += QByteArray(" offers ") + action + ";";
  }
  return faults;
}

// Runs check on the modal window that show() opens, then closes it.
void WhileModal(const std::function<void()>& show, const std::function<void(QWidget&)>& check) {
  bool checked = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) x11::WaitFor([&] { return QApplication::activeModalWidget(); });
    modal = QApplication::activeModalWidget();
    if (modal != nullptr && Framed(*modal)) check(*modal);
    checked = modal != nullptr;
    if (modal != nullptr) modal->close();
  });
  show();
  QVERIFY2(checked, "no modal window came up");
}

class WmWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void f2InTheSourceWindowBringsThePaletteUp();
  void aboutBoxAndMessageBoxesHaveOnlyTheCloseBox();
  void dialogsOpenClearOfThePalette();
};

void WmWindowsTest::initTestCase() {
  if (!x11::ManagerRunning()) {
    QSKIP("needs an X server with a window manager (tests/with_window_manager.sh starts one)");
  }
  // The dialogs in Japanese, as the program shows them: their texts are wider.
  LoadJapaneseQtTranslations(*QCoreApplication::instance());
}

void WmWindowsTest::f2InTheSourceWindowBringsThePaletteUp() {
  // The source window lies over the palette.
  ProgramFolder folder({.settings = "[Location]\r\nSLeft=0\r\nSTop=0\r\nMLeft=0\r\nMTop=0\r\n"});
  AppWindows w(folder);
  QVERIFY(Framed(w.Palette()) && Framed(w.Source()));
  const xcb_window_t palette = x11::Id(w.Palette());
  const xcb_window_t source = x11::Id(w.Source());
  x11::Activate(source);
  QVERIFY(x11::WaitFor([&] {
    return x11::Property(x11::Root(), "_NET_ACTIVE_WINDOW") == std::vector<uint32_t>{source} &&
           x11::StackPlace(source) > x11::StackPlace(palette);
  }));
  x11::Settle();

  QTest::keyClick(&w.txtSRC(), Qt::Key_F2);
  QVERIFY(x11::WaitFor([&] {
    return x11::Property(x11::Root(), "_NET_ACTIVE_WINDOW") == std::vector<uint32_t>{palette} &&
           x11::StackPlace(palette) > x11::StackPlace(source);
  }));
  // Still one entry in the taskbar and the window list: the source window's.
  QVERIFY(x11::Holds(x11::Property(palette, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
  QVERIFY(!x11::Holds(x11::Property(source, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
}

void WmWindowsTest::aboutBoxAndMessageBoxesHaveOnlyTheCloseBox() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(Framed(w.Palette()));
  w.Palette().mVer_Click();
  frm_Version* about = w.Palette().About();
  QVERIFY(about != nullptr && Framed(*about));
  QVERIFY2(FrameFaults(*about).isEmpty(), FrameFaults(*about).constData());
  about->close();

  QtDesktop desktop;
  WhileModal(
      [&] { desktop.ShowMessage(&w.Palette(), QStringLiteral("message")); },
      [](QWidget& box) { QVERIFY2(FrameFaults(box).isEmpty(), FrameFaults(box).constData()); });
  WhileModal(
      [&] { (void)desktop.AskToSave(&w.Source()); },
      [](QWidget& box) { QVERIFY2(FrameFaults(box).isEmpty(), FrameFaults(box).constData()); });
}

// The open, save and colour dialogs, too large to centre over the palette in its corner, come up
// clear of it (a small message box is centred over the window it belongs to).
void WmWindowsTest::dialogsOpenClearOfThePalette() {
  ProgramFolder folder;
  folder.Write(QStringLiteral("a page with a long name of its own.html"), QByteArray(5000, 'x'));
  AppWindows w(folder);
  QVERIFY(Framed(w.Palette()));
  const QRect palette = x11::OuterGeometry(w.Palette());
  const auto clear = [&](QWidget& dialog) {
    const QRect outer = x11::OuterGeometry(dialog);
    QVERIFY2(!outer.intersects(palette) && outer.topLeft() != QPoint(0, 0),
             qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                            .arg(dialog.metaObject()->className())
                            .arg(outer.x())
                            .arg(outer.y())
                            .arg(outer.width())
                            .arg(outer.height())));
  };
  WhileModal([&] { (void)ShowOpenDialog(&w.Palette(), folder.Path()); },
             [&](QWidget& dialog) {
               clear(dialog);
               // Every column as wide as what it shows ("5…ト", "2027/0…" no more).
               auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
               QVERIFY(details != nullptr);
               QTRY_VERIFY(details->model()->rowCount(details->rootIndex()) > 0);
               QTest::qWait(200);
               const QAbstractItemModel& model = *details->model();
               for (int row = 0; row < model.rowCount(details->rootIndex()); ++row) {
                 for (int column = 1; column < details->header()->count(); ++column) {
                   const QString text =
                       model.index(row, column, details->rootIndex()).data().toString();
                   const int needed = details->fontMetrics().horizontalAdvance(text);
                   QVERIFY2(details->header()->sectionSize(column) >= needed,
                            qPrintable(QStringLiteral("%1: %2 px for %3 px")
                                           .arg(text)
                                           .arg(details->header()->sectionSize(column))
                                           .arg(needed)));
                 }
               }
             });
  WhileModal([&] { (void)ShowSaveDialog(&w.Palette(), folder.Path()); }, clear);
  WhileModal([&] { (void)QtDesktop().PickColor(&w.Palette(), 0); }, clear);
  // Over the source window, the question comes up centred over it.
  WhileModal([&] { (void)QtDesktop().AskToSave(&w.Source()); },
             [&](QWidget& box) {
               const QRect outer = x11::OuterGeometry(box);
               QVERIFY(x11::OuterGeometry(w.Source()).contains(outer.center(), false));
               QVERIFY(!outer.intersects(palette));
             });
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::WmWindowsTest)
#include "wm_windows_test.moc"
