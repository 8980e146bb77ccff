// tintel's command line: a wrong one is answered as --help is, in the same language, with
// status 2 and no window, whatever display there is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "messages/messages.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

class CommandLineTest : public TempFolderTest {
 protected:
  CommandLineTest() : TempFolderTest("tintel-command-line-") {}

  struct Answer {
    int status = -1;
    std::string out, err;
  };
  // Runs tintel with arguments (shell words) and no display at all.
  Answer Run(const std::string& arguments) {
    const std::string out = (folder_ / "out").string(), err = (folder_ / "err").string();
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                std::string(TINTEL_PROGRAM) + "' " + arguments + " >'" + out +
                                "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Get(out), Get(err)};
  }
};

TEST_F(CommandLineTest, AWrongCommandLineGetsTheHelpAndStatusTwo) {
  const std::string help(messages::kProgramHelp);
  const Answer asked = Run("--help");
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(asked.out, help);

  const struct {
    const char* arguments;
    std::string first;  // the line before the help
  } cases[] = {
      {"--bogus", "tintel: 不明なオプションです: --bogus\n"},
      {"-x page.html", "tintel: 不明なオプションです: -x\n"},
      {"a.html b.html", "tintel: 開けるファイルは 1 つだけです。\n"},
      // Qt's own options and their values are no files; "--" lets a file begin with "-".
      {"-platform offscreen a.html b.html", "tintel: 開けるファイルは 1 つだけです。\n"},
      {"-style=fusion -- -a.html --bogus", "tintel: 開けるファイルは 1 つだけです。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Answer answer = Run(c.arguments);
    EXPECT_EQ(answer.status, 2);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, c.first + help);
  }
}

}  // namespace
}  // namespace tintel::testing
