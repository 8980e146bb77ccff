// tintel-screenshot-wm: pictures of the windows as a window manager frames them, for docs/.
// Run under an X server with a window manager, for example
//   tests/with_window_manager.sh build/bin/tintel-screenshot-wm docs/wm
// which writes PREFIX-palette.png (the palette and the source window with their title bars),
// PREFIX-open-dialog.png and PREFIX-colour-dialog.png.

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/palette/colour_dialog.h"
#include "app/palette/frm_tool.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/qt_translations.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"

namespace {

bool Shoot(const QString& path, QRect area) {
  area.adjust(-8, -8, 8, 8);
  area &= QGuiApplication::primaryScreen()->geometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(area);
  if (shot.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-PREFIX\n", argv[0]);
    return 2;
  }
  const QString prefix = arguments[1];
  tintel::LoadJapaneseQtTranslations(application);

  QTemporaryDir folder;
  QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt"),
              folder.filePath(QStringLiteral("color_table.txt")));
  const QString page = folder.filePath(QStringLiteral("index.html"));
  QFile::copy(QStringLiteral(TINTEL_TEST_DATA "/palette_page.html"), page);

  tintel::QtDesktop desktop;
  tintel::frmTool palette(folder.path().toStdString(), desktop);
  palette.SetEndProcess([] {});
  palette.Form_Load();
  palette.OpenDocument(page);
  QTest::qWait(1000);
  bool ok = Shoot(prefix + QStringLiteral("-palette.png"),
                  palette.frameGeometry() | palette.Source().frameGeometry());

  // The open dialog as File > Open shows it, in the open document's folder.
  const std::unique_ptr<QFileDialog> open = tintel::MakeOpenDialog(&palette, folder.path());
  open->show();
  QTest::qWait(1000);
  ok = Shoot(prefix + QStringLiteral("-open-dialog.png"), open->frameGeometry()) && ok;
  open->reject();

  // The colour dialog as a double-click on cPicA opens it; shot while it waits for the user.
  QTimer::singleShot(1000, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    ok = Shoot(prefix + QStringLiteral("-colour-dialog.png"), dialog->frameGeometry()) && ok;
    dialog->close();
  });
  tintel::PickColor(&palette, palette.ForeColor());
  return ok ? 0 : 1;
}
