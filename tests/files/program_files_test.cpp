/*
 * Checks which folders hold the settings, the colour table and the preview page, and how missing
 * folders are made. Each row of a table describes one layout: program folder, environment and
 * colour tables on disk. The parameterised test builds it below a temporary folder, passes the
 * lookup an environment and a write probe made from the row, and compares the answer with the
 * row's last fields. The other tests mostly work on real folders and their mode bits, and on
 * Settings, whose second constructor argument lets a write make its folder.
 */
#include "files/program_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "files/settings.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// Every folder of a case is a name below the test's own folder: "usr/bin", "home/.config".
struct LocationCase {
  const char* name;
  const char* programFolder;
  bool writable;                           // what the probe says of the program folder
  std::map<std::string, std::string> env;  // values starting with "/" are below the folder
  std::vector<std::string> tables;         // color_table.txt files that exist
  const char* settingsFolder;
  const char* colourTable;
  const char* preview;
  // True where settings and preview go to folders that the writer may still have to make, false in
  // the rows where everything stays in the program folder.
  bool makeFolders;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LocationCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

const LocationCase kCases[] = {
    {"WritableBuildFolderKeepsEverything",
     "build/bin",
     true,
     {{"HOME", "/home"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_RUNTIME_DIR", "/run"}},
     {"build/bin/color_table.txt"},
     "build/bin",
     "build/bin/color_table.txt",
     "build/bin/preview.html",
     false},
    {"ReadOnlyInstallUsesTheXdgFolders",
     "usr/bin",
     false,
     {{"HOME", "/home"},
      {"XDG_CONFIG_HOME", "/cfg"},
      {"XDG_RUNTIME_DIR", "/run"},
      {"XDG_CACHE_HOME", "/cache"}},
     {"usr/share/tintel/color_table.txt"},
     "cfg/tintel",
     "usr/share/tintel/color_table.txt",
     "run/tintel/preview.html",
     true},
    {"WithOnlyHomeTheDefaultsBelowIt",
     "usr/bin",
     false,
     {{"HOME", "/home"}},
     {"usr/share/tintel/color_table.txt"},
     "home/.config/tintel",
     "usr/share/tintel/color_table.txt",
     "home/.cache/tintel/preview.html",
     true},
    {"WithoutARuntimeFolderTheCacheFolder",
     "usr/bin",
     false,
     {{"HOME", "/home"}, {"XDG_CACHE_HOME", "/cache"}},
     {"usr/share/tintel/color_table.txt"},
     "home/.config/tintel",
     "usr/share/tintel/color_table.txt",
     "cache/tintel/preview.html",
     true},
    {"RelativeAndEmptyXdgValuesAreIgnored",
     "usr/bin",
     false,
     {{"HOME", "/home"},
      {"XDG_CONFIG_HOME", "cfg"},
      {"XDG_RUNTIME_DIR", ""},
      {"XDG_CACHE_HOME", "./cache"}},
     {"usr/share/tintel/color_table.txt"},
     "home/.config/tintel",
     "usr/share/tintel/color_table.txt",
     "home/.cache/tintel/preview.html",
     true},
    {"TheUsersOwnTableComesFirst",
     "usr/bin",
     false,
     {{"HOME", "/home"}, {"XDG_RUNTIME_DIR", "/run"}},
     {"usr/share/tintel/color_table.txt", "home/.config/tintel/color_table.txt"},
     "home/.config/tintel",
     "home/.config/tintel/color_table.txt",
     "run/tintel/preview.html",
     true},
    // Root may write /usr/bin; its settings still do not go there.
    {"AWritableInstalledBinFolderCountsAsInstalled",
     "usr/bin",
     true,
     {{"HOME", "/root"}, {"XDG_RUNTIME_DIR", "/run"}},
     {"usr/share/tintel/color_table.txt"},
     "root/.config/tintel",
     "usr/share/tintel/color_table.txt",
     "run/tintel/preview.html",
     true},
    // A copy unpacked where its user cannot write keeps reading its own table.
    {"AReadOnlyCopyReadsItsOwnTable",
     "opt/tintel",
     false,
     {{"HOME", "/home"}, {"XDG_RUNTIME_DIR", "/run"}},
     {"opt/tintel/color_table.txt"},
     "home/.config/tintel",
     "opt/tintel/color_table.txt",
     "run/tintel/preview.html",
     true},
    {"AReadOnlyFolderWithoutAnyHomeKeepsEverything",
     "usr/bin",
     false,
     {},
     {"usr/share/tintel/color_table.txt"},
     "usr/bin",
     "usr/bin/color_table.txt",
     "usr/bin/preview.html",
     false},
};

class LocationTest : public TempFolderTest, public ::testing::WithParamInterface<LocationCase> {
 protected:
  LocationTest() : TempFolderTest("tintel-locations-") {}

  fs::path Below(const std::string& name) const { return folder_ / name; }

  Surroundings Injected(const LocationCase& c) const {
    std::map<std::string, std::string> env;
    // A leading slash marks a path to move below the test's folder: "/cfg" becomes folder_/cfg.
    // The slash is cut off first, as joining an absolute path would discard folder_. Values such
    // as "cfg" or "" pass unchanged, so the lookup meets them as relative or empty.
    for (const auto& [name, value] : c.env)
      env[name] = value.starts_with("/") ? (folder_ / value.substr(1)).string() : value;
    const fs::path program = Below(c.programFolder);
    const bool writable = c.writable;
    // The lambdas hold copies of the map, the path and the flag, since they are called after this
    // method has returned.
    return Surroundings{
        [env](std::string_view name) -> std::optional<std::string> {
          const auto found = env.find(std::string(name));
          if (found == env.end()) return std::nullopt;
          return found->second;
        },
        [program, writable](const fs::path& folder) {
          EXPECT_EQ(folder, program) << "only the program folder is probed";
          return writable;
        },
    };
  }
};

TEST_P(LocationTest, ChoosesTheFolderOfEachFile) {
  const LocationCase& c = GetParam();
  fs::create_directories(Below(c.programFolder));
  for (const std::string& table : c.tables) {
    fs::create_directories(Below(table).parent_path());
    Put(Below(table), "FF0000:RED\n");
  }
  const ProgramFiles files = LocateProgramFiles(Below(c.programFolder), Injected(c));
  EXPECT_EQ(files.settingsFolder, Below(c.settingsFolder));
  // The expected table need not exist: without any home it is usr/bin/color_table.txt, though only
  // the one below usr/share was put on disk.
  EXPECT_EQ(files.colourTable, Below(c.colourTable));
  EXPECT_EQ(files.preview, Below(c.preview));
  EXPECT_EQ(files.makeFolders, c.makeFolders);
  // Locating makes nothing: the folders come when first written.
  if (c.makeFolders) {
    // The settings folder cannot be checked the same way, because a row with the user's own table
    // has already made it above.
    EXPECT_FALSE(fs::exists(files.preview.parent_path()));
  }
}

// These become parts of the test names, so each name in the table must be unique and hold no
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Layouts, LocationTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstalledDataFolder, IsShareTintelBesideTheBinFolder) {
  EXPECT_EQ(InstalledDataFolder("/usr/bin"), fs::path("/usr/share/tintel"));
  // The trailing slash matters: the parent_path of "/opt/x/bin/" is "/opt/x/bin", so a single step
  // up would not leave the bin folder.
  EXPECT_EQ(InstalledDataFolder("/opt/x/bin/"), fs::path("/opt/x/share/tintel"));
}

class PrivateFoldersTest : public TempFolderTest {
 protected:
  PrivateFoldersTest() : TempFolderTest("tintel-private-") {}

  static unsigned Mode(const fs::path& path) {
    struct stat status{};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  }
};

TEST_F(PrivateFoldersTest, MakesEveryMissingLevelForItsOwnerOnly) {
  // Three levels are missing below folder_, which gets 0755 so that a kept mode can be told from
  // the 0700 of the new folders.
  const fs::path folder = folder_ / "home" / ".config" / "tintel";
  ::chmod(folder_.c_str(), 0755);
  ASSERT_TRUE(MakePrivateFolders(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Mode(folder_ / "home"), 0700u);
  EXPECT_EQ(Mode(folder_ / "home" / ".config"), 0700u);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(folder_), 0755u) << "a folder that was there keeps its mode";
  EXPECT_TRUE(MakePrivateFolders(folder)) << "a second call finds it there";
}

TEST_F(PrivateFoldersTest, AFileInTheWayIsAFailure) {
  Put(folder_ / "config", "not a folder");
  EXPECT_FALSE(MakePrivateFolders(folder_ / "config" / "tintel"));
  // Here the file stands at the wanted path itself, not above it; that something exists there is
  // not enough for success.
  EXPECT_FALSE(MakePrivateFolders(folder_ / "config"));
}

TEST_F(PrivateFoldersTest, SettingsOfTheUserMakeTheirFolderAtTheFirstWrite) {
  const fs::path config = folder_ / "config" / "tintel";
  const Settings settings(config, true);
  EXPECT_EQ(settings.ReadSetting("Location", "SLeft"), "");
  EXPECT_FALSE(fs::exists(config)) << "reading makes no folder";
  settings.WriteSetting("Location", "SLeft", "120");
  EXPECT_EQ(Get(config / "tintel.ini"), "[Location]\r\nSLeft=120\r\n");
  EXPECT_EQ(Mode(config), 0700u);
  EXPECT_EQ(Settings(config).ReadSetting("Location", "SLeft"), "120");
}

TEST_F(PrivateFoldersTest, SettingsInTheProgramFolderMakeNoFolder) {
  const fs::path gone = folder_ / "gone";
  // Without the second argument a write into a missing folder is dropped silently, and the folder
  // is not made.
  Settings(gone).WriteSetting("Location", "SLeft", "120");
  EXPECT_FALSE(fs::exists(gone));
}

}  // namespace
}  // namespace tintel::testing
