// tintel-cli under faults: odd paths in list, replace --in-place stopped or cut short mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/interrupted_write.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class CliFaultsTest : public CliFolderTest {
 protected:
  CliFaultsTest() : CliFolderTest("tintel-cli-faults-", "work") {}

  // A large page with one value to replace at its start, so the write takes a while.
  fs::path LargePage() const {
    const fs::path page = work_ / "a.html";
    Put(page, "<font color=#ff0000>" + std::string(256u << 20, 'x'));
    return page;
  }
};

TEST_F(CliFaultsTest, ListQuotesAPathThatWouldBreakItsLine) {
  // Expected lines name the folder as DIR/.
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain.html", "DIR/plain.html"},
      {"two\nlines.html", "\"DIR/two\\nlines.html\""},
      {"tab\tand\\.html", "\"DIR/tab\\tand\\\\.html\""},
      // A quote inside the path is no quote at its start: shown as it is.
      {"\"quoted\".html", "DIR/\"quoted\".html"},
      {"bell\a.html", "\"DIR/bell\\x07.html\""},
  };
  for (const auto& c : cases) {
    Put(work_ / c.name, "<p color=#ff0000>");
    const pid_t pid = Start({"list", (work_ / c.name).string()});
    ASSERT_EQ(ExitStatus(pid), 0) << Err();
    std::string shown = c.shown;
    shown.replace(shown.find("DIR/"), 4, work_.string() + "/");
    EXPECT_EQ(Out(), shown + ":1:11: ff0000\tFF0000\n") << c.shown;
  }
}

TEST_F(CliFaultsTest, InPlaceStoppedMidWriteLeavesNoTemporaryFile) {
  // SIGKILL cannot be held: the file with one link is still the old one, whole.
  const fs::path page = LargePage();
  const pid_t pid = Start({"replace", "--in-place", "--from=FF0000", "--to=00FF00", page});
  const bool writing = WaitUntilWritingIn(pid, work_, page);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(writing) << "the write was not seen under way";
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended before the signal: " << Err();
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(WorkEntries(), std::set<std::string>{"a.html"});
  EXPECT_EQ(Get(page).substr(0, 20), "<font color=#ff0000>");
}

TEST_F(CliFaultsTest, AStopSignalIsHeldUntilTheFileIsWrittenWhole) {
  // Values all through the page, so that a file half written would hold both colours; with a
  // second link the page is written over where it stands, after a trial copy.
  std::string block = "<font color=#ff0000>" + std::string(4076, 'x');
  std::string page;
  for (int i = 0; i < (128 << 20) / 4096; ++i) page += block;
  std::string converted = page;
  for (std::size_t at = 0; (at = converted.find("ff0000", at)) != std::string::npos;)
    converted.replace(at, 6, "00FF00");
  for (const bool linked : {false, true}) {
    for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"},
                                       std::pair{SIGHUP, "SIGHUP"}}) {
      SCOPED_TRACE(std::string(name) + (linked ? ", two links" : ", one link"));
      const fs::path file = work_ / "a.html", link = folder_ / "link.html";
      Put(file, page);
      fs::remove(link);
      if (linked) fs::create_hard_link(file, link);
      const pid_t pid = Start({"replace", "--in-place", "--from=FF0000", "--to=00FF00", file});
      const bool writing = WaitUntilWritingIn(pid, work_, file);
      ::kill(pid, signal);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(writing) << "the write was not seen under way";
      // The run still ends as the signal says, with a line that names it.
      ASSERT_TRUE(WIFSIGNALED(status)) << Err();
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_NE(Err().find(name), std::string::npos) << Err();
      EXPECT_EQ(WorkEntries(), std::set<std::string>{"a.html"});
      EXPECT_TRUE(Get(file) == converted) << "the file is not the new one whole";
      if (linked) {
        EXPECT_TRUE(Get(link) == converted);
      }
    }
  }
}

TEST_F(CliFaultsTest, InPlaceWriteOfADocumentCutShortSaysSo) {
  const fs::path page = LargePage();
  const pid_t pid = Start({"replace", "--in-place", "--from=FF0000", "--to=00FF00", page});
  const bool writing = WaitUntilWritingIn(pid, work_, page);
  ASSERT_EQ(::truncate(page.c_str(), 4096), 0);
  const int status = ExitStatus(pid);
  ASSERT_TRUE(writing);
  if (status == 0) GTEST_SKIP() << "the write had taken its bytes before the cut";
  EXPECT_EQ(status, 2);
  EXPECT_NE(Err().find("読み込み中に短くなりました"), std::string::npos) << Err();
  EXPECT_EQ(Err().find("システムエラー"), std::string::npos) << Err();
  EXPECT_EQ(WorkEntries(), std::set<std::string>{"a.html"});
}

TEST_F(CliFaultsTest, ACodePageThatWouldChangeTheBytesLeavesTheFileAlone) {
  // Read in UCS-4LE, these bytes would be written back as others.
  const fs::path page = work_ / "a.html";
  Put(page, "color=red\n");
  for (const char* command : {"list", "replace"}) {
    std::vector<std::string> args{command, "--encoding=UCS-4LE"};
    if (std::string(command) == "replace") {
      args.insert(args.end(), {"--in-place", "--from=FF0000", "--to=00FF00"});
    }
    args.push_back(page.string());
    ASSERT_EQ(ExitStatus(Start(args)), 2) << command;
    EXPECT_NE(Err().find("UCS-4LE"), std::string::npos) << Err();
    EXPECT_EQ(Get(page), "color=red\n");
  }
}

}  // namespace
}  // namespace tintel::testing
