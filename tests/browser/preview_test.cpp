/*
 * Checks the preview's dealings with its browser by the exact order of calls it makes, with no
 * real browser involved. The fixture's factory hands out recording browsers that write their
 * creation, calls and destruction into one shared log. A behaviour record kept for each created
 * browser lets a test make that browser fail later. Most tests show a page once to get a live
 * browser, change something, then compare the log of the next call. The page itself is written to
 * a real file in a temporary folder and read back.
 */
#include "browser/preview.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// What the stand-in browsers were asked, in order, as "<call> <browser number>".
using CallLog = std::vector<std::string>;

// How a stand-in browser behaves; the test changes it to "close" the browser.
struct BrowserState {
  bool answers = true;          // Navigate works
  bool windowCallsWork = true;  // SetVisible and Refresh work
  bool throws = false;          // Navigate throws instead of answering
};

// Holds the log and its state by reference, so both must outlive it. They are members of the
// fixture, while the Preview that owns the browser is a local of the test body and goes first.
class RecordingBrowser : public Browser {
 public:
  RecordingBrowser(CallLog& log, int number, const BrowserState& state)
      : log_(log), name_(std::to_string(number)), state_(state) {}
  // Logging the destruction shows at which step the preview lets a browser go, relative to its
  // other calls.
  ~RecordingBrowser() override { log_.push_back("drop " + name_); }

  bool Navigate(const std::string& path) override {
    // Logged before the throw or the answer, so a failed attempt still shows up in the expected
    // sequences.
    log_.push_back("navigate " + name_);
    lastPath = path;
    if (state_.throws) throw std::runtime_error("no answer");
    return state_.answers;
  }
  bool SetVisible(bool visible) override {
    log_.push_back(std::string(visible ? "show " : "hide ") + name_);
    return state_.windowCallsWork;
  }
  bool Refresh() override {
    log_.push_back("refresh " + name_);
    return state_.windowCallsWork;
  }

  std::string lastPath;

 private:
  CallLog& log_;
  std::string name_;
  // A reference rather than a copy: a change made through the fixture's states takes effect on a
  // browser already running.
  const BrowserState& state_;
};

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  BrowserFactory Factory() {
    return [this]() -> std::unique_ptr<Browser> {
      if (failCreations > 0) {
        // A failed creation uses up no number, so the next browser made after it is still numbered
        // without a gap.
        --failCreations;
        log.push_back("create failed");
        return nullptr;
      }
      ++created_;
      // Copies next as it is now. Later changes to next affect only browsers yet to be created;
      // one already made is changed through its entry in states.
      states.push_back(std::make_unique<BrowserState>(next));
      log.push_back("create " + std::to_string(created_));
      return std::make_unique<RecordingBrowser>(log, created_, *states.back());
    };
  }

  fs::path Folder() const { return fs::path(folder_.path().toStdString()); }
  fs::path File() const { return PreviewPath(Folder()); }

  // Shows a page and returns the calls it made.
  CallLog ShowAndLog(Preview& preview, const std::string& bytes = "<body bgcolor=#FF0000>") {
    // Drops what earlier steps logged, so the returned calls are those of this one Show. A Show
    // that has no browser to use must still succeed, since writing the file is what counts.
    log.clear();
    const FileResult result = preview.Show(File(), bytes);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.error.empty());
    return log;
  }

  CallLog log;
  int failCreations = 0;
  BrowserState next;                                  // how the next browser behaves
  // Browser number n reads states[n - 1]. The records sit on the heap so that growing the vector
  // does not move one that a browser refers to.
  std::vector<std::unique_ptr<BrowserState>> states;  // one per browser created

 private:
  QTemporaryDir folder_;
  int created_ = 0;
};

TEST(PreviewPathTest, IsPreviewHtmlInTheProgramFolder) {
  EXPECT_EQ(PreviewPath("/opt/tintel"), fs::path("/opt/tintel/preview.html"));
  EXPECT_EQ(PreviewPath("/"), fs::path("/preview.html"));
}

TEST_F(PreviewTest, FirstPreviewCreatesNavigatesAndShowsWithoutRefresh) {
  Preview preview(Factory());
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"create 1", "navigate 1", "show 1"}));
  auto* browser = dynamic_cast<RecordingBrowser*>(preview.CurrentBrowser());
  ASSERT_NE(browser, nullptr);
  // The browser is handed the file's path just as the file system spells it.
  EXPECT_EQ(browser->lastPath, File().string()) << "a plain path, not a URL";
}

TEST_F(PreviewTest, LiveBrowserIsReusedWithNavigateTwiceAndRefreshAndComesToTheFront) {
  Preview preview(Factory());
  ShowAndLog(preview);
  Browser* first = preview.CurrentBrowser();
  // A failure of the first navigate is what gets a browser dropped; the second goes to whichever
  // browser is then held, here the same one.
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"navigate 1", "navigate 1", "refresh 1", "show 1"}));
  EXPECT_EQ(preview.CurrentBrowser(), first);
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"navigate 1", "navigate 1", "refresh 1", "show 1"}));
}

// Following a change: the file again and one reload, never to the front; a browser gone is
// let go and not replaced, and without one nothing is written.
TEST_F(PreviewTest, FollowRewritesAndReloadsTheLiveBrowserOnly) {
  Preview preview(Factory());
  const std::string_view none[] = {"<p>unseen"};
  EXPECT_TRUE(preview.Follow(File(), none).ok);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(fs::exists(File()));

  ShowAndLog(preview);
  Browser* browser = preview.CurrentBrowser();
  log.clear();
  const std::string_view pieces[] = {"<head>", "<base href=x>", "</head>"};
  EXPECT_TRUE(preview.Follow(File(), pieces).ok);
  EXPECT_EQ(log, (CallLog{"refresh 1"}));
  EXPECT_EQ(preview.CurrentBrowser(), browser);
  // The pieces are joined in order with nothing added between them.
  EXPECT_EQ(Get(File()), "<head><base href=x></head>");

  // Here a failed refresh drops the browser, whereas Show ignores the same failure.
  states.back()->windowCallsWork = false;  // the window was closed
  log.clear();
  EXPECT_TRUE(preview.Follow(File(), pieces).ok);
  EXPECT_EQ(log, (CallLog{"refresh 1", "drop 1"}));
  EXPECT_EQ(preview.CurrentBrowser(), nullptr);
  log.clear();
  EXPECT_TRUE(preview.Follow(File(), pieces).ok);
  EXPECT_TRUE(log.empty()) << "a closed window is not opened again by a change";
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"create 2", "navigate 2", "show 2"}));
}

TEST_F(PreviewTest, BrowserThatFailsItsNavigateIsDroppedThenReplaced) {
  Preview preview(Factory());
  ShowAndLog(preview);
  states[0]->answers = false;  // the user closed it
  // Browser 1 fails the first navigate and is replaced, and the second navigate goes to browser 2.
  // The replacement is refreshed as well, unlike a browser created when none was held.
  EXPECT_EQ(ShowAndLog(preview),
            (CallLog{"navigate 1", "drop 1", "create 2", "navigate 2", "refresh 2", "show 2"}));
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"navigate 2", "navigate 2", "refresh 2", "show 2"}));
}

TEST_F(PreviewTest, ThrowingNavigateCountsAsAFailure) {
  next.throws = true;
  Preview preview(Factory());
  // The exception does not escape Show, and a browser just created is kept even though its
  // navigate failed.
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"create 1", "navigate 1", "show 1"}));
  // Browser 2 was copied from the same next and throws too, yet it stays: its navigate is the
  // second one, which does not decide.
  EXPECT_EQ(ShowAndLog(preview),
            (CallLog{"navigate 1", "drop 1", "create 2", "navigate 2", "refresh 2", "show 2"}));
}

TEST_F(PreviewTest, FailedCreationLeavesBrowserEmptyAndTheNextPreviewTriesAgain) {
  failCreations = 1;
  Preview preview(Factory());
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"create failed"}));
  EXPECT_EQ(preview.CurrentBrowser(), nullptr);
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"create 1", "navigate 1", "show 1"}));
}

TEST_F(PreviewTest, FailedReplacementLeavesBrowserEmptyAndTheNextPreviewStartsAfresh) {
  Preview preview(Factory());
  ShowAndLog(preview);
  states[0]->answers = false;
  failCreations = 1;
  // The old browser is dropped before the new one is asked for, so a failed creation leaves none
  // to navigate or show.
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"navigate 1", "drop 1", "create failed"}));
  EXPECT_EQ(preview.CurrentBrowser(), nullptr);
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"create 2", "navigate 2", "show 2"}));
}

TEST_F(PreviewTest, FailingWindowCallsAreIgnoredAndTheBrowserIsKept) {
  next.windowCallsWork = false;
  Preview preview(Factory());
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"create 1", "navigate 1", "show 1"}));
  Browser* browser = preview.CurrentBrowser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(ShowAndLog(preview), (CallLog{"navigate 1", "navigate 1", "refresh 1", "show 1"}));
  EXPECT_EQ(preview.CurrentBrowser(), browser);
}

TEST_F(PreviewTest, ClearAndDestructionLetTheBrowserGo) {
  {
    Preview preview(Factory());
    ShowAndLog(preview);
    log.clear();
    preview.Clear();
    EXPECT_EQ(log, (CallLog{"drop 1"}));
    EXPECT_EQ(ShowAndLog(preview), (CallLog{"create 2", "navigate 2", "show 2"}));
    // Empties the log so that the drop checked below can only come from the preview's destruction
    // at the end of this block.
    log.clear();
  }
  EXPECT_EQ(log, (CallLog{"drop 2"}));
}

TEST_F(PreviewTest, FileHoldsExactlyTheBytesOfEachPreview) {
  Preview preview(Factory());
  // The length 8 is needed because of the NUL: without it the string would end after the 3 bytes
  // of "<p>".
  const std::string longer = std::string("<p>\0\x82\xa0\r\n", 8) + "long text that is cut later";
  ShowAndLog(preview, longer);
  EXPECT_EQ(testing::Get(File()), longer);
  ShowAndLog(preview, "short\r");
  EXPECT_EQ(testing::Get(File()), "short\r") << "nothing of the longer text may remain";
  ShowAndLog(preview, "");
  EXPECT_TRUE(fs::exists(File()));
  // Empty content still leaves a file, now of size 0, rather than removing it or keeping the old
  // text.
  EXPECT_EQ(fs::file_size(File()), 0u);
}

TEST_F(PreviewTest, UnwritablePreviewFileIsReportedAndNoBrowserStepRuns) {
  Preview preview(Factory());
  // A folder under that name makes the write fail without relying on permissions, which would not
  // stop a test run as root.
  fs::create_directory(File());  // a folder where the file should be

  log.clear();
  const FileResult first = preview.Show(File(), "page");
  EXPECT_FALSE(first.ok);
  EXPECT_FALSE(first.error.empty());
  EXPECT_EQ(log, CallLog{});

  // Also with a live browser: it is not touched.
  fs::remove(File());
  ShowAndLog(preview);
  fs::remove(File());
  fs::create_directory(File());
  log.clear();
  EXPECT_FALSE(preview.Show(File(), "page").ok);
  EXPECT_EQ(log, CallLog{});
  // A failed write says nothing about the browser, so the one held is kept.
  EXPECT_NE(preview.CurrentBrowser(), nullptr);
}

TEST_F(PreviewTest, EmptyFactoryOnlyWritesTheFile) {
  Preview preview{BrowserFactory{}};
  EXPECT_TRUE(preview.Show(File(), "page").ok);
  EXPECT_EQ(testing::Get(File()), "page");
  EXPECT_EQ(preview.CurrentBrowser(), nullptr);
}

TEST_F(PreviewTest, APreviewFileThatIsALinkIsReplacedNotWrittenThrough) {
  const fs::path elsewhere = Folder() / "elsewhere.html";
  testing::Put(elsewhere, "must stay");
  fs::create_symlink(elsewhere, File());
  Preview preview(Factory());
  ShowAndLog(preview, "page");
  EXPECT_FALSE(fs::is_symlink(File()));
  EXPECT_EQ(testing::Get(File()), "page");
  // Writing through the link would have changed this file, which lies outside the preview's own
  // path.
  EXPECT_EQ(testing::Get(elsewhere), "must stay");
}

}  // namespace
}  // namespace tintel::testing
