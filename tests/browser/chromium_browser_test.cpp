// End-to-end: the preview with a real headless Chromium-family browser.
#include "browser/chromium_browser.h"
#include "browser/profile_folders.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "browser/preview.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both limits bound polling loops that look again every 50 ms and stop as soon as they see what
// they wait for, so a longer limit slows only a failing run.
constexpr auto kPageTimeout = std::chrono::seconds(10);
constexpr auto kLeftoverTimeout = std::chrono::seconds(5);

// The bgcolor attribute is the mark that ShowsColour reads back from the live page, so a test that
// shows a second page must use another colour to tell a fresh load from the old one.
std::string Page(const std::string& colour) {
  return "<html><head><title>preview</title></head><body bgcolor=\"#" + colour +
         "\">\xe8\x89\xb2</body></html>\r\n";
}

// Whether a process with this id exists at all (a zombie counts: it has not been reaped).
bool ProcessExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Processes that belong to a browser of this test: their command line names one of its
// profile folders, or they are in the process group of a browser it started. Zombies that
// are not ours to reap are left out.
std::vector<std::string> LeftoverProcesses(const std::string& profileParent,
                                           const std::set<pid_t>& groups) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the entries of /proc named by digits alone are processes; others, such as "self" or
    // "meminfo", are passed over.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string commandLine = testing::Get(entry.path() / "cmdline");
    // The arguments in cmdline are separated by NUL bytes; as spaces they read well in the failure
    // message.
    for (char& c : commandLine)
      if (c == '\0') c = ' ';
    const std::string stat = testing::Get(entry.path() / "stat");
    // "pid (name) state ppid pgrp ..."; the name may hold spaces, so read after the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    int group = 0;
    // For "120 (a b) S 1 118 ..." the text after the last ')' gives state 'S', parent 1 and group
    // 118.
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3) continue;
    if (state == 'Z' && parent != getpid()) continue;
    // Either mark is enough. A zombie's command line is empty, so one that this test failed to
    // reap can be found only through its group.
    if (commandLine.find(profileParent) != std::string::npos ||
        groups.count(static_cast<pid_t>(group)) != 0)
      found.push_back(name + " " + commandLine.substr(0, 160));
  }
  return found;
}

class ChromiumBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    executable_ = FindChromiumOnPath();
    // The skip leaves SetUp at once but TearDown still runs, which is why that checks executable_
    // again.
    if (!executable_)
      GTEST_SKIP() << "No Chromium-family browser (chromium, chromium-browser, "
                      "google-chrome-stable, google-chrome) on PATH.";
    ASSERT_TRUE(program_.isValid());
    ASSERT_TRUE(profiles_.isValid());
    // Taken before the test starts a browser, so that folders already there are not blamed on it.
    chromiumTempFoldersBefore_ = ChromiumTempFolders();
  }

  // The folders Chromium makes in the system temp folder for itself (its single-instance
  // socket among them); a killed browser leaves them behind unless they live in its profile.
  static std::set<fs::path> ChromiumTempFolders() {
    std::set<fs::path> folders;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error))
      if (entry.path().filename().string().starts_with("org.chromium.")) folders.insert(entry);
    return folders;
  }

  void TearDown() override {
    if (!executable_) return;
    // The preview has to go first, since the browser it holds is still rightly running until then
    // and would be counted as a leftover.
    preview_.reset();  // as at the end of the program
    ExpectNoLeftovers();
  }

  ChromiumBrowser::Options Options() const {
    ChromiumBrowser::Options options;
    options.executable = *executable_;
    options.headless = true;
    // Profiles go below the test's own temporary folder, whose path then identifies the browser's
    // processes in LeftoverProcesses.
    options.profileParent = ProfileParent();
    return options;
  }

  Preview& MakePreview(ChromiumBrowser::Options options) {
    preview_ = std::make_unique<Preview>(MakeChromiumFactory(std::move(options)));
    return *preview_;
  }

  fs::path ProfileParent() const { return fs::path(profiles_.path().toStdString()); }
  fs::path File() const { return PreviewPath(fs::path(program_.path().toStdString())); }

  // Shows a page of the given colour; it must be written and nothing reported.
  void Show(const std::string& colour) {
    const FileResult result = preview_->Show(File(), Page(colour));
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(testing::Get(File()), Page(colour));
  }

  // The browser the preview holds, remembered for the leftover check.
  ChromiumBrowser* Current() {
    auto* browser = dynamic_cast<ChromiumBrowser*>(preview_->CurrentBrowser());
    // Only browsers fetched through here enter pids_, so a test should call this after a Show that
    // may have started a new one. The pointer still belongs to the preview, and a later Show may
    // replace the browser behind it.
    if (browser != nullptr) pids_.insert(browser->pid());
    return browser;
  }

  // Waits for the page to show the preview file with the given colour.
  ::testing::AssertionResult ShowsColour(ChromiumBrowser* browser, const std::string& colour) {
    if (browser == nullptr) return ::testing::AssertionFailure() << "no browser";
    const std::string url =
        QUrl::fromLocalFile(QFile::decodeName(File().c_str())).toString().toStdString();
    std::optional<std::string> seen;
    const auto deadline = Clock::now() + kPageTimeout;
    while (Clock::now() < deadline) {
      seen = browser->Evaluate(
          "location.href + ' ' + (document.body ? document.body.getAttribute('bgcolor') : '')");
      // An empty optional never equals a string, so a page that gives no answer yet is simply
      // asked again.
      if (seen == url + " #" + colour) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure()
           << "the page shows \"" << seen.value_or("(no answer)") << "\", not #" << colour;
  }

  void ExpectNoLeftovers() {
    std::vector<std::string> processes;
    const auto deadline = Clock::now() + kLeftoverTimeout;
    // Ended processes may take a moment to vanish from /proc, so they are given until the
    // deadline. The folders are looked at once, after that wait.
    do {
      processes = LeftoverProcesses(ProfileParent().string(), pids_);
      if (processes.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    for (const std::string& process : processes) ADD_FAILURE() << "left running: " << process;
    for (pid_t pid : pids_) EXPECT_FALSE(ProcessExists(pid)) << pid << " was not reaped";
    for (const auto& entry : fs::directory_iterator(ProfileParent()))
      ADD_FAILURE() << "profile folder left behind: " << entry.path();
    for (const fs::path& folder : ChromiumTempFolders())
      EXPECT_TRUE(chromiumTempFoldersBefore_.contains(folder))
          << "browser temp folder left behind: " << folder;
  }

  std::optional<fs::path> executable_;
  QTemporaryDir program_;
  QTemporaryDir profiles_;
  std::unique_ptr<Preview> preview_;
  // Used both as process ids, to check reaping, and as process group ids in LeftoverProcesses. The
  // second use finds a browser's helpers only where the browser leads its own group.
  std::set<pid_t> pids_;
  std::set<fs::path> chromiumTempFoldersBefore_;
};

TEST_F(ChromiumBrowserTest, FirstPreviewStartsTheBrowserAndLaterOnesReuseIt) {
  MakePreview(Options());
  Show("FF0000");
  ChromiumBrowser* first = Current();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(ShowsColour(first, "FF0000"));
  EXPECT_TRUE(fs::is_directory(first->ProfileFolder()));
  EXPECT_EQ(first->ProfileFolder().parent_path(), ProfileParent());
  // Kept as a number because a replacement object could be given the same address; the equal
  // pointer alone would not prove that the browser was reused.
  const pid_t pid = first->pid();

  Show("00FF00");  // after a conversion
  ChromiumBrowser* second = Current();
  ASSERT_EQ(second, first);
  EXPECT_EQ(second->pid(), pid);
  EXPECT_TRUE(ShowsColour(second, "00FF00"));
}

TEST_F(ChromiumBrowserTest, KilledBrowserIsReplacedByANewOneThatShowsThePage) {
  MakePreview(Options());
  Show("FF0000");
  ChromiumBrowser* first = Current();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(ShowsColour(first, "FF0000"));
  // The id and the folder are copied now, as the next Show may destroy the object that first
  // points to.
  const pid_t killed = first->pid();
  const fs::path killedProfile = first->ProfileFolder();
  ASSERT_EQ(kill(killed, SIGKILL), 0);

  Show("0000FF");
  ChromiumBrowser* second = Current();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->pid(), killed);
  EXPECT_TRUE(ShowsColour(second, "0000FF"));
  EXPECT_FALSE(ProcessExists(killed)) << "the killed browser was not reaped";
  EXPECT_FALSE(fs::exists(killedProfile));
}

TEST_F(ChromiumBrowserTest, ClosedPageCountsAsGoneAndIsReplaced) {
  MakePreview(Options());
  Show("FF0000");
  ChromiumBrowser* first = Current();
  ASSERT_NE(first, nullptr);
  const pid_t closed = first->pid();
  ASSERT_TRUE(first->ClosePage());
  EXPECT_FALSE(first->Navigate(File().string()));

  Show("FFFF00");
  ChromiumBrowser* second = Current();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->pid(), closed);
  EXPECT_TRUE(ShowsColour(second, "FFFF00"));
  // Replacing the browser is not enough: the old process must also have been ended and reaped by
  // the time Show returns.
  EXPECT_FALSE(ProcessExists(closed));
}

TEST_F(ChromiumBrowserTest, WithoutABrowserTheFileIsStillWrittenAndNothingReported) {
  ChromiumBrowser::Options options = Options();
  // Nothing creates this path, so every start fails. The second round of the loop checks that one
  // failed start does not spoil the next preview.
  options.executable = ProfileParent() / "no-such-browser";
  MakePreview(options);
  for (const char* colour : {"FF0000", "00FF00"}) {
    Show(colour);
    EXPECT_EQ(preview_->CurrentBrowser(), nullptr);
  }
}

TEST_F(ChromiumBrowserTest, BrowserThatNeverAnswersIsGivenUpAndEnded) {
  // Starts, never speaks the protocol, and tells its process id.
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const fs::path script = fs::path(bin.path().toStdString()) / "silent-browser";
  const fs::path pidFile = fs::path(bin.path().toStdString()) / "pid";
  {
    // The inner block closes the stream, so the whole script is on disk before anything runs it.
    std::ofstream out(script);
    // The exec makes sleep take over the shell's process id, so the id written to the file is that
    // of the process which must be ended. Without it sleep would be a child with another id.
    out << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 60\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  ChromiumBrowser::Options options = Options();
  options.executable = script;
  options.startTimeout = std::chrono::milliseconds(1500);
  MakePreview(options);

  Show("FF0000");
  EXPECT_EQ(preview_->CurrentBrowser(), nullptr);
  const std::string pidText = testing::Get(pidFile);
  // An empty file would mean that the script never ran, and the check below would prove nothing.
  ASSERT_FALSE(pidText.empty());
  const pid_t pid = static_cast<pid_t>(std::stol(pidText));
  // There is no current browser to take the id from, so it is added by hand for the check in
  // TearDown.
  pids_.insert(pid);
  EXPECT_FALSE(ProcessExists(pid)) << "the silent browser was left running or unreaped";
}

TEST_F(ChromiumBrowserTest, ALongTemporaryFolderStillGivesAWorkingBrowser) {
  // Far longer than a socket path allows once Chromium's own folder is added.
  const fs::path parent = ProfileParent() / std::string(90, 'l');
  fs::create_directory(parent);
  ChromiumBrowser::Options options = Options();
  options.profileParent = parent;
  MakePreview(options);
  Show("FF0000");
  EXPECT_TRUE(ShowsColour(Current(), "FF0000"));
  // The browser must be gone before its parent folder is removed: fs::remove deletes only an empty
  // directory and throws otherwise, so a profile left inside fails the test here.
  preview_.reset();
  fs::remove(parent);
}

TEST_F(ChromiumBrowserTest, AProfileLeftByAKilledProgramIsRemovedAtTheNextStart) {
  const fs::path stale = ProfileParent() / "tintel-browser-stale1";
  // A child that has exited and been waited for supplies a process id that no longer belongs to a
  // running program.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // The subfolder makes the stale profile non-empty, so removing it takes a recursive delete.
  fs::create_directories(stale / "Default");
  std::ofstream(ProfileNote(stale)) << child << " 1\n";
  MakePreview(Options());
  Show("FF0000");
  EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
}  // namespace tintel::testing
