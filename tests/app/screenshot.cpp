// tintel-screenshot: the README's picture of the tool at work. Builds the real windows in a
// throw-away program folder, opens a page (the palette fixture unless one is given), presses
// the next button until a red value is selected, types a new colour and saves a picture of the
// screen area the windows cover; with --about the about box is opened too, with --colours the
// colour overview, and with --after the overview with 変更後 codes in some of its rows (two codes
// swapped, one changed, one name, which the step leaves); with --css the CSS reach is chosen
// first. Run on a real X server (for example under xvfb-run).

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "app/overview/frm_colours.h"
#include "app/palette/frm_tool.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_version.h"
#include "app/windows/frm_www.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList arguments = QCoreApplication::arguments().mid(1);
  const bool about = arguments.removeAll(QStringLiteral("--about")) > 0;
  const bool after = arguments.removeAll(QStringLiteral("--after")) > 0;
  const bool overview = arguments.removeAll(QStringLiteral("--colours")) > 0 || after;
  const bool css = arguments.removeAll(QStringLiteral("--css")) > 0;
  if (arguments.isEmpty() || arguments.size() > 2) {
    std::fprintf(stderr,
                 "usage: %s [--about] [--colours | --after] [--css] OUTPUT.png [PAGE.html]\n",
                 argv[0]);
    return 2;
  }
  const QString output = arguments[0];
  const QString given =
      arguments.size() > 1 ? arguments[1] : QStringLiteral(TINTEL_TEST_DATA "/palette_page.html");

  QTemporaryDir folder;
  QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt"),
              folder.filePath(QStringLiteral("color_table.txt")));
  // A copy, so nothing can touch the page given.
  const QString page = folder.filePath(QFileInfo(given).fileName());
  if (!QFile::copy(given, page)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(given));
    return 1;
  }

  // A plain backdrop in place of a desktop, shown first so the windows lie on top of it.
  QWidget backdrop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
  backdrop.setAutoFillBackground(true);
  QPalette colours = backdrop.palette();
  colours.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
  backdrop.setPalette(colours);
  backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
  backdrop.show();
  QTest::qWait(200);

  tintel::QtDesktop desktop;
  tintel::frmTool palette(folder.path().toStdString(), desktop);
  palette.SetEndProcess([] {});
  palette.Form_Load();
  // The CSS reach, as chosen in the colour menu.
  if (css) palette.ChooseReach(tintel::ReachKind::kCss);
  palette.OpenDocument(page);
  QTest::qWait(300);

  // Next until the before colour is red, then the after colour typed.
  for (int press = 0; press < 10 && palette.txtB->text() != QStringLiteral("FF0000"); ++press) {
    QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
  }
  QTest::keyClicks(palette.txtA, QStringLiteral("0080ff"));
  if (about) palette.mVer->trigger();
  if (overview) {
    palette.mColoursUsed->trigger();
    // Under the palette, beside the source window.
    palette.Colours()->move(palette.frameGeometry().left(), palette.frameGeometry().bottom() + 8);
  }
  QTest::qWait(1000);
  if (after && palette.Colours() != nullptr) {
    tintel::ColoursModel& model = palette.Colours()->Model();
    std::vector<int> codes, names;
    for (int row = 0; row < model.rowCount(); ++row) {
      const tintel::ColourRow counted = model.Snapshot()->count.Row(model.RowAt(row));
      (tintel::ColoursModel::Together(counted) ? codes : names).push_back(row);
    }
    if (codes.size() >= 2) {
      // The first two swapped.
      model.SetAfter(
          codes[0],
          model.index(codes[1], tintel::ColoursModel::kCode).data().toString().toStdString());
      model.SetAfter(
          codes[1],
          model.index(codes[0], tintel::ColoursModel::kCode).data().toString().toStdString());
    }
    if (codes.size() >= 3) model.SetAfter(codes[2], "2E8B57");
    if (!names.empty()) model.SetAfter(names[0], "FFA500");
    QTest::qWait(300);
  }

  QRect covered = palette.frameGeometry() | palette.Source().frameGeometry();
  if (about && palette.About() != nullptr) covered |= palette.About()->frameGeometry();
  if (overview && palette.Colours() != nullptr) covered |= palette.Colours()->frameGeometry();
  covered.adjust(-8, -8, 8, 8);
  covered &= QGuiApplication::primaryScreen()->geometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(covered);
  if (!shot.save(output, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  return 0;
}
