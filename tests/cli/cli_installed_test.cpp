// tintel-cli as installed: the default table found beside bin in share/tintel, or the user's
// own in the configuration folder; --version and the help of every command.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// No name is given for a documents' folder, so work_ stays empty and the tests put their files
// straight into folder_.
class CliInstalledTest : public CliFolderTest {
 protected:
  CliInstalledTest() : CliFolderTest("tintel-cli-installed-") {}
};

TEST_F(CliInstalledTest, TheDefaultTableIsTheUsersOwnElseTheInstalledOne) {
  // PREFIX/bin/tintel-cli with PREFIX/share/tintel/color_table.txt, as the package lays it out.
  const fs::path program = CopyOfCli(folder_ / "usr" / "bin");
  fs::create_directories(folder_ / "usr" / "share" / "tintel");
  // Each table knows one made-up name that the other lacks, and the page uses both, so the name
  // found tells which table was read.
  Put(folder_ / "usr" / "share" / "tintel" / "color_table.txt", "123456:INSTALLED\n");
  const fs::path page = folder_ / "page.html";
  Put(page, "<font color=installed><p color=mine>");
  const fs::path config = folder_ / "config";
  // Set in the test's own process, since StartCli hands its environment on to the child. The
  // folder does not exist yet, so the first run has to fall back on the installed table, and a
  // table of the person running the tests cannot get in the way.
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);

  const CliRun installed = Run(program, {"list", page.string()});
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, page.string() + ":1:13: installed\t123456\n");
  // Having no table of one's own is the normal case and must not be reported.
  EXPECT_EQ(installed.err, "");

  fs::create_directories(config / "tintel");
  Put(config / "tintel" / "color_table.txt", "ABCDEF:MINE\n");
  const CliRun own = Run(program, {"list", page.string()});
  EXPECT_EQ(own.status, 0) << own.err;
  // The user's table replaces the installed one and is not added to it: "installed" is no longer
  // found. "mine" starts at column 32, after the 22 characters of the font tag and the 9 of "<p
  // color=".
  EXPECT_EQ(own.out, page.string() + ":1:32: mine\tABCDEF\n");
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(CliInstalledTest, VersionIsTheAboutBoxVersion) {
  const CliRun run = Run(TINTEL_CLI, {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "tintel-cli " + std::string(messages::kVersion) + "\n");
  // With an empty version the line above could still match, so it is ruled out here.
  EXPECT_FALSE(messages::kVersion.empty());
}

// Every option a command takes, as its help must name it.
struct CommandOptions {
  const char* command;
  // Only what the command takes beyond the common options, which the test adds itself.
  std::vector<const char*> options;
};

TEST_F(CliInstalledTest, EachCommandsHelpNamesEveryOptionItTakes) {
  // "-j N" is written with its N because a bare "-j" would also be found inside "--jobs".
  const std::vector<const char*> common = {"--table",      "--encoding", "--ext", "--hidden",
                                           "--files-from", "--null",     "-j N",  "--jobs",
                                           "--reach",      "--help"};
  const CommandOptions commands[] = {
      {"list", {}},
      {"replace",
       {"--from", "--to", "--map", "--in-place", "--yes", "--dry-run", "--diff", "--color"}},
      {"colours", {"--json", "--map-template"}},
  };
  // In Japanese and in English alike.
  for (const char* locale : {"ja_JP.UTF-8", "C"}) {
    CliStart how;
    how.locale = locale;
    for (const CommandOptions& c : commands) {
      // StartCli puts --reach color right after the command, so --help is reached with another
      // option before it.
      const CliRun run = Run({c.command, "--help"}, how);
      EXPECT_EQ(run.status, 0) << c.command;
      EXPECT_NE(run.out.find(std::string("tintel-cli ") + c.command), std::string::npos);
      // A fresh copy for each command, so that the options of one are not asked of the next.
      std::vector<const char*> options = common;
      options.insert(options.end(), c.options.begin(), c.options.end());
      for (const char* option : options)
        EXPECT_NE(run.out.find(option), std::string::npos)
            << locale << ": " << c.command << " --help lacks " << option;
    }
    // The general help names every command and option too.
    const CliRun general = Run({"--help"}, how);
    for (const char* name :
         {"list", "replace", "colours", "--version", "-V", "--json", "--color", "--dry-run",
          "--diff", "--in-place", "--yes", "--files-from", "--map", "--map-template", "--reach"})
      EXPECT_NE(general.out.find(name), std::string::npos) << locale << ": --help lacks " << name;
  }
}

}  // namespace
}  // namespace tintel::testing
