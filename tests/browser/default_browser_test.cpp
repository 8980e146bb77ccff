/*
 * Checks that the desktop browser is used when the preferred one cannot be had. One test drives
 * the real choice through PATH, where a script that fails at once stands as the browser; the other
 * gives WithFallback its own factories and counts calls to the second. PATH belongs to the whole
 * process, so the fixture saves it before each test and puts it back afterwards.
 */
#include "browser/default_browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser/desktop_browser.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class DefaultBrowserTest : public TempFolderTest {
 protected:
  DefaultBrowserTest() : TempFolderTest("tintel-default-browser-") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    const char* path = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may not survive the setenv calls; an
    // unset PATH is kept as empty text.
    savedPath_ = path ? path : "";
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    TempFolderTest::TearDown();
  }

  std::string savedPath_;
};

TEST_F(DefaultBrowserTest, AChromiumThatCannotStartGivesWayToTheDesktopBrowser) {
  // A browser on PATH that ends at once, as a broken install or one without a display does.
  const fs::path chromium = folder_ / "chromium";
  std::ofstream(chromium) << "#!/bin/sh\nexit 1\n";
  fs::permissions(chromium, fs::perms::owner_all);
  ::setenv("PATH", folder_.c_str(), 1);
  const std::unique_ptr<Browser> browser = MakeDefaultBrowserFactory()();
  EXPECT_NE(dynamic_cast<DesktopBrowser*>(browser.get()), nullptr);
}

TEST(WithFallbackTest, TheFallbackServesOnlyWhereTheFirstGivesNone) {
  int fallbacks = 0;
  const auto desktop = [&]() -> std::unique_ptr<Browser> {
    ++fallbacks;
    return std::make_unique<DesktopBrowser>([](const QUrl&) { return true; });
  };
  Browser* made = nullptr;
  const BrowserFactory works = WithFallback(
      [&]() -> std::unique_ptr<Browser> {
        auto browser = std::make_unique<DesktopBrowser>([](const QUrl&) { return true; });
        // Remembered to show that the factory hands on this very object.
        made = browser.get();
        return browser;
      },
      desktop);
  EXPECT_EQ(works().get(), made);
  EXPECT_EQ(fallbacks, 0);
  const BrowserFactory fails = WithFallback([] { return std::unique_ptr<Browser>(); }, desktop);
  EXPECT_NE(fails(), nullptr);
  EXPECT_EQ(fallbacks, 1);
}

}  // namespace
}  // namespace tintel::testing
