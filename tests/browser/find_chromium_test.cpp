/*
 * Checks how FindChromium picks a browser from a list of folders, using throwaway files in a
 * temporary folder that is removed after each test. Folder makes the places to search, and Put
 * fills them with small scripts that may or may not be executable. Each case then compares the
 * returned path, or std::nullopt when nothing fits.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/chromium_browser.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class FindChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root_.isValid()); }

  fs::path Folder(const std::string& name) {
    const fs::path folder = fs::path(root_.path().toStdString()) / name;
    fs::create_directories(folder);
    return folder;
  }

  static fs::path Put(const fs::path& folder, const std::string& name, bool executable) {
    const fs::path file = folder / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // permissions are set.
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(
        file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return file;
  }

 private:
  QTemporaryDir root_;
};

// The name outweighs the folder: chromium in the second folder beats google-chrome in the first.
TEST_F(FindChromiumTest, PrefersTheNamesInOrderOverTheFolderOrder) {
  const fs::path early = Folder("early");
  const fs::path late = Folder("late");
  Put(early, "google-chrome", true);
  const fs::path chromium = Put(late, "chromium", true);
  EXPECT_EQ(FindChromium({early, late}), chromium);
}

TEST_F(FindChromiumTest, TakesTheFirstFolderForTheSameName) {
  const fs::path early = Folder("early");
  const fs::path late = Folder("late");
  const fs::path first = Put(early, "chromium-browser", true);
  Put(late, "chromium-browser", true);
  EXPECT_EQ(FindChromium({early, late}), first);
}

TEST_F(FindChromiumTest, SkipsWhatCannotBeStarted) {
  const fs::path folder = Folder("bin");
  Put(folder, "chromium", false);                     // not executable
  fs::create_directory(folder / "chromium-browser");  // a folder
  EXPECT_EQ(FindChromium({folder}), std::nullopt);
  const fs::path chrome = Put(folder, "google-chrome-stable", true);
  EXPECT_EQ(FindChromium({folder}), chrome);
  EXPECT_EQ(FindChromium({}), std::nullopt);
}

}  // namespace
}  // namespace tintel::testing
