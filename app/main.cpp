// tintel: recolours an HTML page by editing its source. Takes one optional argument, a file
// to open as if it had been dropped on the source window.

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Qt's own options (QGuiApplication and QApplication take them out of argv), each with
// whether a value follows it.
constexpr std::pair<std::string_view, bool> kQtOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-display", true},
    {"-geometry", true},        {"-style", true},
    {"-stylesheet", true},      {"-session", true},
    {"-reverse", false},        {"-widgetcount", false},
    {"-nograb", false},         {"-dograb", false},
    {"-sync", false},
};

// What the command line asks before any window: --version and --help answer on standard
// output; a wrong option or more than one file gets the help on standard error and status 2,
// without a display. Nothing when the windows are to start.
std::optional<int> AnswerWithoutWindows(int argc, char** argv) {
  namespace messages = tintel::messages;
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--version") {
    std::cout << messages::VersionLine("tintel") << '\n' << std::flush;
    return std::cout ? 0 : 1;
  }
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::cout << messages::kProgramHelp << std::flush;
    return std::cout ? 0 : 1;
  }
  std::string wrong;
  int files = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc && wrong.empty(); ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (++files > 1) wrong = messages::kProgramTwoFiles;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Qt reads "-name value", "--name value" and "-name=value" alike.
    std::string_view name = argument.substr(argument.starts_with("--") ? 1 : 0);
    const bool joined = name.find('=') != std::string_view::npos;
    name = name.substr(0, name.find('='));
    const auto qt = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                 [&](const auto& option) { return option.first == name; });
    if (qt == std::end(kQtOptions)) {
      wrong = messages::UnknownProgramOption(argument);
    } else if (qt->second && !joined) {
      ++i;
    }
  }
  if (wrong.empty()) return std::nullopt;
  std::cerr << messages::kProgramPrefix << wrong << '\n' << messages::kProgramHelp << std::flush;
  return 2;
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
