#include "browser/profile_folders.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class ProfileFoldersTest : public TempFolderTest {
 protected:
  ProfileFoldersTest() : TempFolderTest("tintel-profiles-") {}

  // The id of a process that has ended and been reaped.
  static pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }
  static std::string Host() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
  }
};

TEST_F(ProfileFoldersTest, OnlyFoldersOfOursThatNoLiveProcessHoldsAreRemoved) {
  const pid_t ended = EndedProcess();
  const fs::path mine = *MakeProfileFolder(folder_);  // noted for this live process
  const struct {
    const char* name;
    std::string note;  // "" for none
    std::string lock;  // Chromium's SingletonLock target, "" for none
    bool removed;
  } cases[] = {
      {"tintel-browser-dead01", std::to_string(ended) + " 12345", "", true},
      // From before the note: Chromium's lock alone tells whose it was.
      {"tintel-browser-dead02", "", Host() + "-" + std::to_string(ended), true},
      // The program is gone but the browser it started still runs.
      {"tintel-browser-live01", std::to_string(ended) + " 1",
       Host() + "-" + std::to_string(::getpid()), false},
      // Another process given the id of the dead one: its start time differs.
      {"tintel-browser-reuse1", std::to_string(::getpid()) + " 1", "", true},
      {"tintel-browser-other1", std::to_string(ended) + " 1", "otherhost-1", false},
      {"tintel-browser-nonote", "", "", false},
      {"someone-else-dead01", std::to_string(ended) + " 1", "", false},
  };
  for (const auto& c : cases) {
    fs::create_directory(folder_ / c.name);
    if (!c.note.empty()) std::ofstream(ProfileNote(folder_ / c.name)) << c.note << '\n';
    if (!c.lock.empty()) fs::create_symlink(c.lock, folder_ / c.name / "SingletonLock");
    std::ofstream(folder_ / c.name / "Preferences") << "{}";
  }
  // A link with our name is never followed into.
  fs::create_directory(folder_ / "target");
  std::ofstream(ProfileNote(folder_ / "target")) << ended << " 1\n";
  fs::create_directory_symlink(folder_ / "target", folder_ / "tintel-browser-link01");

  RemoveStaleProfiles(folder_);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(folder_ / c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(ProfileNote(folder_ / "target")));
  EXPECT_TRUE(fs::is_symlink(folder_ / "tintel-browser-link01"));
}

TEST_F(ProfileFoldersTest, AParentTooLongForTheBrowserSocketGivesAProfileInTmp) {
  const fs::path shortParent = folder_;
  const fs::path longParent = folder_ / std::string(80, 'd');
  fs::create_directory(longParent);
  for (const fs::path& parent : {shortParent, longParent}) {
    const std::optional<fs::path> profile = MakeProfileFolder(parent);
    ASSERT_TRUE(profile);
    EXPECT_LE((*profile / "tmp/.org.chromium.Chromium.XXXXXX/SingletonSocket").native().size(),
              kLongestSocketPath);
    EXPECT_EQ(profile->parent_path(), parent == shortParent ? parent : fs::path("/tmp"));
    EXPECT_EQ(fs::status(*profile).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::remove_all(*profile);
  }
}

}  // namespace
}  // namespace tintel::testing
