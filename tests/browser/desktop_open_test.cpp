// The fallback without a Chromium-family browser: the desktop's default browser.
#include "browser/desktop_browser.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <vector>

#include "browser/preview.h"

namespace tintel::testing {
namespace {

TEST(DesktopBrowserTest, EveryPreviewOpensTheFileExactlyOnce) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path file = PreviewPath(folder.path().toStdString());
  std::vector<QUrl> opened;
  // The opener only records the address, so no real browser starts. It holds opened by reference,
  // which is why the vector is declared before the preview and outlives it.
  Preview preview([&]() -> std::unique_ptr<Browser> {
    return std::make_unique<DesktopBrowser>([&](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  });

  for (std::size_t press = 1; press <= 3; ++press) {
    ASSERT_TRUE(preview.Show(file, "<body bgcolor=#FF0000>").ok);
    // Checked after each press, not just at the end, so a missed opening cannot be made up for by
    // a double one later.
    ASSERT_EQ(opened.size(), press);
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(QString::fromStdString(file.string())));
  }
}

TEST(DesktopBrowserTest, FailedOpenIsTriedAgainByTheNextPreview) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path file = PreviewPath(folder.path().toStdString());
  int attempts = 0;
  Preview preview([&]() -> std::unique_ptr<Browser> {
    return std::make_unique<DesktopBrowser>([&](const QUrl&) {
      ++attempts;
      return false;  // no desktop to hand it to
    });
  });
  // Show succeeds although the opener returns false: its result does not report the failed
  // opening. Two calls must give exactly two attempts, so a failure is neither repeated within one
  // Show nor remembered against the next.
  EXPECT_TRUE(preview.Show(file, "page").ok);
  EXPECT_TRUE(preview.Show(file, "page").ok);
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace tintel::testing
