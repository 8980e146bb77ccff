/*
 * Picks the paths for the settings, the colour table and the preview, and makes private folders
 * for them. LocateProgramFiles first tests whether the program folder can serve for everything,
 * then tries per-user bases taken from the environment, and returns to the program folder when a
 * base is lacking. It creates nothing itself: makeFolders in its result says that
 * MakePrivateFolders has to run before a write.
 */
#include "files/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tintel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTableName = "color_table.txt";

// The error_code overload makes a missing or unreachable path count as no file instead of
// throwing.
bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// An XDG base folder: the variable when it holds an absolute path, else home joined to
// fallback, else nothing.
std::optional<fs::path> BaseFolder(const Surroundings& surroundings, std::string_view variable,
                                   const std::optional<fs::path>& home, std::string_view fallback) {
  if (const std::optional<std::string> value = surroundings.environment(variable);
      value && !value->empty() && fs::path(*value).is_absolute())
    return fs::path(*value);
  if (home) return *home / fallback;
  return std::nullopt;
}

}  // namespace

Surroundings Surroundings::OfProcess() {
  return Surroundings{
      [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a closing NUL, which a string_view does not promise, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
      },
      [](const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; },
  };
}

ProgramFiles ProgramFiles::Beside(const fs::path& programFolder) {
  return ProgramFiles{programFolder, programFolder / kTableName, programFolder / "preview.html",
                      false};
}

// Works on the text of the path alone: /usr/bin gives /usr/share/tintel, whether or not that
// exists.
fs::path InstalledDataFolder(const fs::path& programFolder) {
  // The install rules put the programs in PREFIX/bin and the table in PREFIX/share/tintel.
  return (programFolder / ".." / "share" / "tintel").lexically_normal();
}

ProgramFiles LocateProgramFiles(const fs::path& programFolder, const Surroundings& surroundings) {
  const fs::path installedTable = InstalledDataFolder(programFolder) / kTableName;
  const bool installedBin = !IsFile(programFolder / kTableName) && IsFile(installedTable);
  if (surroundings.writable(programFolder) && !installedBin)
    return ProgramFiles::Beside(programFolder);

  std::optional<fs::path> home;
  if (const std::optional<std::string> value = surroundings.environment("HOME");
      value && !value->empty() && fs::path(*value).is_absolute())
    home = fs::path(*value);
  const std::optional<fs::path> config =
      BaseFolder(surroundings, "XDG_CONFIG_HOME", home, ".config");
  // Passing no home rules out the fallback, so an unset variable leads on to the cache folder.
  std::optional<fs::path> runtime = BaseFolder(surroundings, "XDG_RUNTIME_DIR", std::nullopt, "");
  if (!runtime) runtime = BaseFolder(surroundings, "XDG_CACHE_HOME", home, ".cache");
  // Both bases are needed: a config folder alone, without a runtime or cache base, is dropped too.
  if (!config || !runtime) return ProgramFiles::Beside(programFolder);

  ProgramFiles files;
  files.settingsFolder = *config / "tintel";
  files.preview = *runtime / "tintel" / "preview.html";
  files.makeFolders = true;
  if (IsFile(files.settingsFolder / kTableName)) {
    files.colourTable = files.settingsFolder / kTableName;
  } else if (IsFile(installedTable)) {
    files.colourTable = installedTable;
  } else {
    files.colourTable = programFolder / kTableName;
  }
  return files;
}

// Recursion makes the parents first and stops at the nearest existing folder. A missing relative
// folder fails once its parent path is empty.
bool MakePrivateFolders(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  const fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder || !MakePrivateFolders(parent)) return false;
  // EEXIST may mean another process made the folder meanwhile; the last check still refuses a
  // plain file of that name.
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
  return fs::is_directory(folder, error);
}

}  // namespace tintel
