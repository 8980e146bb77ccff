// The colour name table of tintel-cli: one named with --table must be there; without the
// default one beside the program, a warning, and six-digit codes are still found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class CliTableTest : public CliFolderTest {
 protected:
  CliTableTest() : CliFolderTest("tintel-cli-table-") {}
};

TEST_F(CliTableTest, WithoutTheDefaultTableOnlyCodesAreFoundAfterOneWarning) {
  // A copy of the program in a folder of its own, with no color_table.txt beside it.
  const fs::path bin = folder_ / "bin";
  const fs::path program = CopyOfCli(bin);
  const fs::path page = folder_ / "page.html";
  Put(page, "<font color=red><p color=#ff0000>");

  const CliRun listed = Run(program, {"list", page.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, page.string() + ":1:27: ff0000\tFF0000\n");
  const std::string missing = (bin / "color_table.txt").string();
  EXPECT_EQ(listed.err, "tintel-cli: ファイル「" + missing +
                            "」を開けません: そのようなファイルやディレクトリはありません "
                            "(色名は探さず、6 桁の色コードだけを探します)\n");

  // The same table named on the command line stops the command before any document is read.
  const CliRun named = Run(program, {"replace", "--table", missing, "--in-place", "--from",
                                     "ff0000", "--to", "00ff00", page.string()});
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err, "tintel-cli: ファイル「" + missing +
                           "」を開けません: そのようなファイルやディレクトリはありません\n");
  EXPECT_EQ(Get(page), "<font color=red><p color=#ff0000>");
}

}  // namespace
}  // namespace tintel::testing
