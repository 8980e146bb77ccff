// Reading the colour name table from its file.
#include "files/color_table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

using Lines = std::vector<std::string>;

class LoadColorTableTest : public testing::TempFolderTest {
 protected:
  LoadColorTableTest() : TempFolderTest("tintel-table-") {}
};

TEST_F(LoadColorTableTest, ReadsTheFileAsBytes) {
  // The second entry has two colons, the third holds a 0xFF byte that is not valid UTF-8, and the
  // last has no line end. Loading takes off the CR LF pairs and leaves all other bytes alone.
  const std::string bytes = "FF0000:RED\r\n000080:NAVY:BLUE\r\n\xE8\x89\xB2:\xFF\r\nLAST:ONE";
  testing::Put(folder_ / "color_table.txt", bytes);
  ColorTable table;
  const FileResult read = LoadColorTable(folder_ / "color_table.txt", table);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(table.Lines(),
            (Lines{"FF0000:RED", "000080:NAVY:BLUE", "\xE8\x89\xB2:\xFF", "LAST:ONE"}));
}

TEST_F(LoadColorTableTest, MissingOrUnreadableFileGivesAnEmptyTableAndOneLine) {
  // Told as every other file that cannot be read; a table held before is not kept.
  const struct {
    std::filesystem::path path;
    std::string reason;
  } cases[] = {
      {folder_ / "missing.txt", "そのようなファイルやディレクトリはありません"},
      {folder_, "ディレクトリです"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The table starts with an entry, so Empty() and the failed match for RED show that the failed
    // load cleared it, not that it was empty from the start.
    ColorTable table(Lines{"FF0000:RED"});
    const FileResult read = LoadColorTable(c.path, table);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(table.Empty());
    EXPECT_FALSE(table.MatchNameAt("RED", 0));
    EXPECT_EQ(read.error, "ファイル「" + c.path.string() + "」を開けません: " + c.reason);
    // The message carries no line end of its own.
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
  }
}

TEST_F(LoadColorTableTest, EmptyFileGivesNoEntries) {
  testing::Put(folder_ / "empty.txt", "");
  // An empty file counts as a successful read, so the result is ok without a message, but the RED
  // entry held before still goes.
  ColorTable table(Lines{"FF0000:RED"});
  const FileResult read = LoadColorTable(folder_ / "empty.txt", table);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.error, "");
  EXPECT_TRUE(table.Empty());
}

}  // namespace
}  // namespace tintel::testing
