// tintel-screenshot-wm: pictures of the windows as a window manager frames them, for docs/.
// Run under an X server with a window manager, for example
//   tests/with_window_manager.sh build/bin/tintel-screenshot-wm docs/wm
// which writes PREFIX-palette.png (the palette and the source window with their title bars),
// PREFIX-open-dialog.png, PREFIX-colour-dialog.png, PREFIX-question.png (変更を保存しますか? over
// the source window) and, where Chromium is on PATH, PREFIX-preview.png (the preview of a page
// whose style sheet lies beside it, as headless Chromium draws preview.html).

#include <unistd.h>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/palette/colour_dialog.h"
#include "app/palette/frm_tool.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/qt_translations.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"
#include "browser/chromium_browser.h"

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

  // The question an edit brings on closing, over the source window.
  tintel::TxtSrc& box = palette.txtSRC();
  box.SetSelStart(0);
  box.SetSelText("<!-- edited -->\n");
  QTimer::singleShot(1000, [&] {
    QWidget* question = QApplication::activeModalWidget();
    if (question == nullptr) return;
    ok = Shoot(prefix + QStringLiteral("-question.png"),
               question->frameGeometry() | palette.Source().frameGeometry()) &&
         ok;
    question->close();
  });
  (void)desktop.AskToSave(&palette.Source());

  // The preview of a page with a style sheet of its own, beside it in its folder.
  QDir(folder.path()).mkpath(QStringLiteral("site"));
  const auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  put(QStringLiteral("site/style.css"),
      "body { background: #2e7d32; color: #ffffff; font: 20px sans-serif; margin: 24px }\n"
      "h1 { color: #ffeb3b } .box { background: #ffffff; color: #1b5e20; padding: 12px }\n");
  put(QStringLiteral("site/index.html"),
      "<!DOCTYPE html>\n<html><head><meta charset=utf-8>\n"
      "<link rel=stylesheet href=style.css><title>site</title></head>\n"
      "<body><h1>style.css found</h1>\n<p class=box>The preview loads the page's own style "
      "sheet from its folder.</p>\n<p><font color=#ffffff>white text</font></p></body></html>\n");
  palette.OpenDocument(folder.filePath(QStringLiteral("site/index.html")));
  palette.cmdWWW_Click();
  const std::optional<std::filesystem::path> chromium = tintel::FindChromiumOnPath();
  if (chromium) {
    QStringList options = {
        QStringLiteral("--headless"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--hide-scrollbars"),
        QStringLiteral("--window-size=640,300"),
        QStringLiteral("--screenshot=") +
            QFileInfo(prefix + QStringLiteral("-preview.png")).absoluteFilePath(),
        QUrl::fromLocalFile(QString::fromStdString(palette.Files().preview.string())).toString()};
    if (geteuid() == 0) options.prepend(QStringLiteral("--no-sandbox"));
    QProcess browser;
    browser.start(QString::fromStdString(chromium->string()), options);
    ok = browser.waitForFinished(60000) && browser.exitCode() == 0 && ok;
  }
  return ok ? 0 : 1;
}
