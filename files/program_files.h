#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tintel {

// What the location rules read from the running process: its environment, and whether a
// folder may be written. Tests put in their own, so no rule depends on the real /usr or on
// running as root.
struct Surroundings {
  // The value of an environment variable; nothing when it is not set.
  std::function<std::optional<std::string>(std::string_view)> environment;
  // Whether this process may create files in the folder.
  std::function<bool(const std::filesystem::path&)> writable;

  // getenv and access(W_OK).
  static Surroundings OfProcess();
};

// Where the program keeps each of its files.
struct ProgramFiles {
  std::filesystem::path settingsFolder;  // holds tintel.ini
  std::filesystem::path colourTable;     // the colour name table read at start
  std::filesystem::path preview;         // preview.html
  // The settings and preview folders are the user's own, made (private) when first written;
  // false while they are the program folder itself.
  bool makeFolders = false;

  // Everything in the program folder, as a build folder or an unpacked copy has it.
  static ProgramFiles Beside(const std::filesystem::path& programFolder);
};

// The installed data folder for a program in programFolder: share/tintel beside its bin.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFolder);

// The program folder keeps every file when it may be written and is not an installed bin
// folder (one without color_table.txt of its own, with the installed data folder beside it:
// root may write /usr/bin, yet must not find its settings there). Otherwise:
// - tintel.ini lives in $XDG_CONFIG_HOME/tintel, else ~/.config/tintel;
// - preview.html in $XDG_RUNTIME_DIR/tintel, else $XDG_CACHE_HOME/tintel, else ~/.cache/tintel;
// - color_table.txt is the user's own in the settings folder when there is one, else the
//   installed one, else the one in the program folder.
// Relative values of the XDG variables are ignored, as the base directory rules ask. With no
// home either, the files stay in the program folder.
ProgramFiles LocateProgramFiles(const std::filesystem::path& programFolder,
                                const Surroundings& surroundings);

// Makes folder and every missing folder above it, each readable by its owner only. True when
// folder is then there as a folder.
bool MakePrivateFolders(const std::filesystem::path& folder);

}  // namespace tintel
