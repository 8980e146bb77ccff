// The walk through folders on its own: the files and identities it finds on several threads are
// those that a call for each file finds, and the mount table tells where a folder's entries
// cannot be trusted to say which file each is.

#include "cli/file_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/temp_folder.h"
#include "tests/unprivileged.h"

namespace tintel::cli {
namespace {

namespace fs = std::filesystem;

TEST(MountedBelow, OnlyAMountPointInsideTheFolderCounts) {
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
      "24 22 8:2 / /srv/site/uploads rw - ext4 /dev/sdb1 rw\n"
      "25 22 8:3 /pages /srv/other\\040site/a rw - ext4 /dev/sdc1 rw\n"
      "26 22 8:4 / /srv/sitemap rw - ext4 /dev/sdd1 rw\n";
  const struct {
    const char* folder;
    bool below;
  } cases[] = {
      {"/srv/site", true},           // uploads is mounted inside it
      {"/srv/site/", true},          // the same with a closing slash
      {"/srv/site/uploads", false},  // the mount itself is where the folder's walk starts
      {"/srv/other site", true},     // the mount point's space written as \040
      {"/srv/other", false},         // sitemap and "other site" only begin the same
      {"/srv/sitemap", false},
      {"/home", false},
      {"/", true},  // everything else is mounted below the root
  };
  for (const auto& c : cases) EXPECT_EQ(MountedBelow(table, c.folder), c.below) << c.folder;
  EXPECT_FALSE(MountedBelow("", "/"));
}

class FileWalkTest : public testing::TempFolderTest {
 protected:
  FileWalkTest() : TempFolderTest("tintel-file-walk-") {}

  void Put(const fs::path& relative) {
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << relative.string();
  }
};

// Hard links, a link to a file and one to a folder, hidden names and many folders: every thread
// count finds the same files in the same order, and each file's identity is the one lstat and
// stat give it.
TEST_F(FileWalkTest, EveryThreadCountFindsTheSameFilesAndTheirIdentities) {
  for (int f = 0; f < 40; ++f)
    for (int p = 0; p < 5; ++p)
      Put(fs::path("s" + std::to_string(f % 7)) / ("t" + std::to_string(f)) /
          ("p" + std::to_string(p) + (p % 2 ? ".html" : ".css")));
  Put("top.htm");
  Put(".hidden/x.html");
  Put("notes.txt");
  fs::create_hard_link(folder_ / "top.htm", folder_ / "s1" / "again.html");
  fs::create_symlink("../top.htm", folder_ / "s2" / "linked.html");
  fs::create_directory_symlink("..", folder_ / "s3" / "up");

  const WalkResult one = WalkPaths({folder_.string()}, WalkFilter{}, 1);
  ASSERT_EQ(one.files.size(), 40u * 5 + 3);
  ASSERT_EQ(one.identities.size(), one.files.size());
  EXPECT_TRUE(std::is_sorted(one.files.begin(), one.files.end()));
  for (std::size_t i = 0; i < one.files.size(); ++i) {
    SCOPED_TRACE(one.files[i]);
    struct stat own{};
    ASSERT_EQ(::lstat(one.files[i].c_str(), &own), 0);
    const bool link = S_ISLNK(own.st_mode);
    if (link) {
      ASSERT_EQ(::stat(one.files[i].c_str(), &own), 0);
    }
    ASSERT_TRUE(one.identities[i].known);
    EXPECT_EQ(one.identities[i].link, link);
    EXPECT_EQ(one.identities[i].device, own.st_dev);
    EXPECT_EQ(one.identities[i].inode, own.st_ino);
  }
  for (const unsigned threads : {2u, 8u}) {
    const WalkResult many = WalkPaths({folder_.string()}, WalkFilter{}, threads);
    EXPECT_EQ(many.files, one.files) << threads << " threads";
    ASSERT_EQ(many.identities.size(), one.identities.size());
    for (std::size_t i = 0; i < one.identities.size(); ++i)
      EXPECT_EQ(many.identities[i].inode, one.identities[i].inode) << one.files[i];
  }
}

// A file named is taken as it is, its identity left to the caller; a path that is not there is
// a problem, in the order given.
TEST_F(FileWalkTest, NamedFilesAndMissingPaths) {
  Put("a/page.html");
  Put("named.txt");
  const std::string missing = (folder_ / "missing").string();
  const WalkResult walked = WalkPaths(
      {(folder_ / "named.txt").string(), missing, (folder_ / "a").string(), missing + "2"},
      WalkFilter{}, 4);
  EXPECT_EQ(walked.files, (std::vector<std::string>{(folder_ / "a" / "page.html").string(),
                                                    (folder_ / "named.txt").string()}));
  EXPECT_TRUE(walked.identities[0].known);
  EXPECT_FALSE(walked.identities[1].known);
  ASSERT_EQ(walked.problems.size(), 2u);
  EXPECT_NE(walked.problems[0].find(missing), std::string::npos);
  EXPECT_NE(walked.problems[1].find(missing + "2"), std::string::npos);
}

// Folders that cannot be read are problems in the order of their paths, whichever thread met
// them, and the walk goes on with the rest.
TEST_F(FileWalkTest, FoldersThatCannotBeReadAreProblemsInPathOrder) {
  for (const char* closed : {"b/closed", "a/closed", "c", "a/deeper/closed"}) {
    Put(fs::path(closed) / "page.html");
    Put(fs::path(closed).parent_path() / "open.html");
    ASSERT_EQ(::chmod((folder_ / closed).c_str(), 0), 0);
  }
  fs::permissions(folder_, fs::perms::all, fs::perm_options::add);
  const int outcome = testing::RunUnprivileged([&] {
    const WalkResult walked = WalkPaths({folder_.string()}, WalkFilter{}, 8);
    const std::vector<std::string> order = {"a/closed", "a/deeper/closed", "b/closed", "c"};
    if (walked.problems.size() != order.size()) return 1;
    for (std::size_t i = 0; i < order.size(); ++i)
      if (walked.problems[i].find((folder_ / order[i]).string() + "」") == std::string::npos)
        return 2 + static_cast<int>(i);
    return walked.files.size() == 4 ? 0 : 10;
  });
  for (const char* closed : {"b/closed", "a/closed", "c", "a/deeper/closed"})
    fs::permissions(folder_ / closed, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(outcome, 0);
}

}  // namespace
}  // namespace tintel::cli
