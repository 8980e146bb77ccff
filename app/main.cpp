// tintel: recolours an HTML page by editing its source. Takes one optional argument, a file
// to open as if it had been dropped on the source window.

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/desktop.h"
#include "app/frm_tool.h"
#include "browser/default_browser.h"
#include "messages/messages.h"

namespace {

bool PlatformChosen(int argc, char** argv) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) {
      return true;
    }
  }
  return false;
}

// Wayland lets no program place its own windows; XWayland does.
void PreferX11OnWayland(int argc, char** argv) {
  const bool wayland =
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
  if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY") && !PlatformChosen(argc, argv)) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
}

}  // namespace

int main(int argc, char** argv) {
  PreferX11OnWayland(argc, argv);
  QApplication application(argc, argv);
  std::setlocale(LC_ALL, "");
  // The program ends itself when a main window closes, after the last setting is written.
  QApplication::setQuitOnLastWindowClosed(false);

  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 2) {
    std::cerr << tintel::messages::kProgramUsage << '\n';
    return 2;
  }

  tintel::QtDesktop desktop;
  tintel::frmTool palette(QApplication::applicationDirPath().toStdString(), desktop,
                          tintel::MakeDefaultBrowserFactory());
  palette.Form_Load();

  if (arguments.size() == 2) {
    // Opened like a drop, once the windows are up (the drop makes a relative path full).
    const QString file = arguments.at(1);
    QTimer::singleShot(0, &palette, [&palette, file] {
      QMimeData drop;
      drop.setUrls({QUrl::fromLocalFile(file)});
      palette.OpenDroppedFile(&drop);
    });
  }
  return QApplication::exec();
}
