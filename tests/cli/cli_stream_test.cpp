// tintel-cli replace on a large document: what it writes as it goes, to a pipe and to a file,
// is the document the conversion gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/conversion.h"
#include "colour/memory_source_view.h"
#include "files/color_table_file.h"
#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// A few MiB with a value every few dozen bytes in every written form, about one in three
// ff0000, and values of other lengths among them.
std::string LargeDocument() {
  static const char* const kValues[] = {
      "<td bgcolor=#ff0000>", "<font color=\"FF0000\">",  "<b style=\"color: #Ff0000\">",
      "<font color=red>",     "<td bgColor=\"#00ff00\">", "<i color=ff00001>",
      "<p color=\"navy\">",   "color=\xE8\x89\xB2 ",      "COLOR=#ff0000"};
  std::string text;
  for (std::size_t i = 0; text.size() < (std::size_t{3} << 20); ++i) {
    text += kValues[(i * 7) % std::size(kValues)];
    text += i % 3 == 0 ? " text between\r\n" : "\xE3\x81\x82 more words, some of them long ";
  }
  return text;
}

// Runs tintel-cli with args; standard output through a pipe read as it comes, or into a file.
CliRun Cli(const std::vector<std::string>& args, const fs::path* outFile) {
  int ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFile) {
    posix_spawn_file_actions_addopen(&actions, 1, outFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  } else {
    EXPECT_EQ(::pipe(ends), 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  CliRun run;
  const pid_t pid = tintel::testing::StartCli(args, actions, "C.UTF-8");
  posix_spawn_file_actions_destroy(&actions);
  if (!outFile) {
    ::close(ends[1]);
    char buffer[8192];
    for (ssize_t got; pid >= 0 && (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      run.out.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
  }
  if (pid < 0) return run;
  run.status = tintel::testing::ExitStatus(pid);
  if (outFile) run.out = Get(*outFile);
  return run;
}

class CliStream : public tintel::testing::TempFolderTest {
 protected:
  CliStream() : TempFolderTest("tintel-cli-stream-") {}
};

TEST_F(CliStream, ALargeDocumentComesOutConvertedThroughAPipeAndIntoAFile) {
  const fs::path page = folder_ / "page.html";
  const fs::path table = folder_ / "table.txt";
  const std::string text = LargeDocument();
  Put(page, text);
  Put(table, "FF0000:RED\r\n000080:NAVY\r\n123456:\xE8\x89\xB2\r\n");

  struct Case {
    std::string from, to;
  };
  for (const Case& c : {Case{"FF0000", "00FF00"}, Case{"red", "abcdec"}, Case{"navy", "C0000C"}}) {
    tintel::MemorySourceView view(text);
    tintel::Conversion conversion;
    tintel::ColorTable colours;
    ASSERT_TRUE(tintel::LoadColorTable(table, colours).ok);
    const std::size_t replaced =
        conversion.Convert(view, c.to, c.from, true, tintel::Reach::Color(colours)).replaced;
    ASSERT_GT(replaced, 1000u) << c.from;
    const std::vector<std::string> args{"replace", "--table", table.string(), "--from",
                                        c.from,    "--to",    c.to,           page.string()};

    const CliRun piped = Cli(args, nullptr);
    EXPECT_EQ(piped.status, 0) << c.from;
    EXPECT_TRUE(piped.out == view.Text()) << c.from << ": " << piped.out.size() << " bytes";
    const fs::path outFile = folder_ / "out.html";
    const CliRun filed = Cli(args, &outFile);
    EXPECT_EQ(filed.status, 0) << c.from;
    EXPECT_TRUE(filed.out == view.Text()) << c.from << ": " << filed.out.size() << " bytes";

    // Written over the files while the walk goes on, a batch at a time; a file with a second
    // link is then written over where it stands, though it is read from a mapping of itself.
    const fs::path copy = folder_ / "copy.html", linked = folder_ / "linked.html";
    const fs::path second = folder_ / "second.html";
    Put(copy, text);
    Put(linked, text);
    fs::remove(second);
    fs::create_hard_link(linked, second);
    const std::vector<std::string> inPlace{"replace",     "--in-place",   "--table", table.string(),
                                           "--from",      c.from,         "--to",    c.to,
                                           copy.string(), linked.string()};
    EXPECT_EQ(Cli(inPlace, nullptr).status, 0) << c.from;
    EXPECT_TRUE(Get(copy) == view.Text()) << c.from << ": " << Get(copy).size() << " bytes";
    EXPECT_TRUE(Get(second) == view.Text()) << c.from << ": " << Get(second).size() << " bytes";
  }
}

// A document of several stretches goes out the same whether one thread walks it or several, in
// either reach: the pieces made on several threads and written in order.
TEST_F(CliStream, ADocumentWalkedOnSeveralThreadsComesOutAsOnOne) {
  const fs::path page = folder_ / "page.html";
  const fs::path table = folder_ / "table.txt";
  const std::string text = LargeDocument() + LargeDocument() + LargeDocument();
  Put(page, text);
  Put(table, "FF0000:RED\r\n000080:NAVY\r\n123456:\xE8\x89\xB2\r\n");
  tintel::ColorTable colours;
  ASSERT_TRUE(tintel::LoadColorTable(table, colours).ok);
  struct Case {
    const char* reach;
    tintel::Reach engine;
  };
  for (const Case& c :
       {Case{"color", tintel::Reach::Color(colours)}, Case{"css", tintel::Reach::Css(colours)}}) {
    tintel::MemorySourceView view(text);
    tintel::Conversion conversion;
    ASSERT_GT(conversion.Convert(view, "00FF00", "red", true, c.engine).replaced, 10000u)
        << c.reach;
    for (const std::string jobs : {"1", "4", "16"}) {
      const CliRun piped = Cli({"replace", "--reach", c.reach, "-j", jobs, "--table",
                                table.string(), "--from", "red", "--to", "00FF00", page.string()},
                               nullptr);
      EXPECT_EQ(piped.status, 0) << c.reach << " -j " << jobs;
      EXPECT_TRUE(piped.out == view.Text())
          << c.reach << " -j " << jobs << ": " << piped.out.size() << " bytes";
    }
  }
}

// Standard output on a full disk: the write that fails stops the walk, and the run says so with
// the status of a failed write, whatever thread wrote.
TEST_F(CliStream, AFullDiskBehindStandardOutputIsReported) {
  const fs::path page = folder_ / "page.html";
  Put(page, LargeDocument() + LargeDocument());
  const fs::path full = "/dev/full";
  for (const std::string reach : {"color", "css"}) {
    for (const std::string jobs : {"1", "8"}) {
      int ends[2] = {-1, -1};
      ASSERT_EQ(::pipe(ends), 0);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, full.c_str(), O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
      posix_spawn_file_actions_addclose(&actions, ends[0]);
      const pid_t pid =
          tintel::testing::StartCli({"replace", "--reach", reach, "-j", jobs, "--from", "FF0000",
                                     "--to", "00FF00", page.string()},
                                    actions, "C.UTF-8");
      posix_spawn_file_actions_destroy(&actions);
      ::close(ends[1]);
      std::string err;
      char buffer[4096];
      for (ssize_t got; pid >= 0 && (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(got));
      ::close(ends[0]);
      ASSERT_GE(pid, 0);
      EXPECT_EQ(tintel::testing::ExitStatus(pid), 2) << reach << " -j " << jobs;
      EXPECT_EQ(err, "tintel-cli: cannot write to standard output.\n") << reach << " -j " << jobs;
    }
  }
}

}  // namespace
}  // namespace tintel::testing
