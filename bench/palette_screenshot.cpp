// tintel-palette-screenshot: the README's picture of the tool at work. Builds the real windows
// in a throw-away program folder, opens a small page, presses the next button until a red
// value is selected, types a new colour and saves a picture of the screen area the windows
// cover. Run on a real X server (for example under xvfb-run); the arguments are the page to
// open and the PNG file to write.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "app/desktop.h"
#include "app/frm_tool.h"
#include "app/frm_www.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PAGE.html OUTPUT.png\n", argv[0]);
    return 2;
  }
  QTemporaryDir folder;
  QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt"),
              folder.filePath(QStringLiteral("color_table.txt")));
  // A copy, so nothing can touch the page given.
  const QString page = folder.filePath(QFileInfo(QString::fromLocal8Bit(argv[1])).fileName());
  if (!QFile::copy(QString::fromLocal8Bit(argv[1]), page)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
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
  palette.OpenDocument(page);
  QTest::qWait(300);

  // Next until the before colour is red, then the after colour typed.
  for (int press = 0; press < 10 && palette.txtB->text() != QStringLiteral("FF0000"); ++press) {
    QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
  }
  QTest::keyClicks(palette.txtA, QStringLiteral("0080ff"));
  QTest::qWait(1000);

  QRect covered = palette.frameGeometry() | palette.Source().frameGeometry();
  covered.adjust(-8, -8, 8, 8);
  covered &= QGuiApplication::primaryScreen()->geometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(covered);
  if (!shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
