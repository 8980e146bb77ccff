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
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/palette/frm_tool.h"
#include "app/shell/allocator.h"
#include "app/shell/qt_translations.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"
#include "browser/default_browser.h"
#include "files/program_files.h"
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

// --version and --help answer on standard output without a display.
std::optional<int> AnswerWithoutWindows(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  std::string text;
  if (argument == "--version") {
    text = tintel::messages::VersionLine("tintel") + '\n';
  } else if (argument == "--help" || argument == "-h") {
    text = tintel::messages::kProgramHelp;
  } else {
    return std::nullopt;
  }
  std::cout << text << std::flush;
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerWithoutWindows(argc, argv)) return *status;
  tintel::SetUpAllocator();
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

  // Qt's dialogs in Japanese like the rest of the program; without the translations they
  // stay in English.
  tintel::LoadJapaneseQtTranslations(application);

  tintel::QtDesktop desktop;
  // A program folder that cannot be written keeps the settings and the preview in the user's
  // own folders.
  const std::filesystem::path programFolder = QApplication::applicationDirPath().toStdString();
  tintel::frmTool palette(
      programFolder, tintel::LocateProgramFiles(programFolder, tintel::Surroundings::OfProcess()),
      desktop, tintel::MakeDefaultBrowserFactory());
  // The file dialogs start in the open document's folder.
  desktop.SetOpenDocument([&palette] {
    const QString caption = palette.Source().windowTitle();
    return caption == QStringLiteral("tintel") ? QString() : caption;
  });
  palette.Form_Load();

  if (arguments.size() == 2) {
    // Opened like a drop, once the windows are up. The URL is made from the name's own bytes
    // (QApplication has taken its options out of argv), so a name that is not valid text in
    // the locale still opens and saves as itself.
    const QByteArray name = QByteArray::fromStdString(std::filesystem::absolute(argv[1]).string());
    const QUrl file = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"));
    QTimer::singleShot(0, &palette, [&palette, file] {
      QMimeData drop;
      drop.setUrls({file});
      palette.OpenDroppedFile(&drop);
    });
  }
  return QApplication::exec();
}
