// Builds the real windows in a throw-away program folder, opens the about box and saves a
// picture of the screen area they cover: the picture for the README. Run on a real X server
// (for example under xvfb-run); the argument is the PNG file to write.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "app/desktop.h"
#include "app/frm_tool.h"
#include "app/frm_version.h"
#include "app/frm_www.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  QTemporaryDir folder;
  QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt"),
              folder.filePath(QStringLiteral("color_table.txt")));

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
  palette.mVer->trigger();
  QTest::qWait(1000);

  QRect covered = palette.frameGeometry() | palette.Source().frameGeometry();
  if (palette.About() != nullptr) covered |= palette.About()->frameGeometry();
  covered.adjust(-8, -8, 8, 8);
  covered &= QGuiApplication::primaryScreen()->geometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(covered);
  if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
