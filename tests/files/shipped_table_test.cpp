// The colour name table that ships beside the program, read as the program reads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "colour/color_table.h"
#include "colour/colour_code.h"
#include "files/color_table_file.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

// The link leads to the running test program, so the table is looked for beside that program
// whatever the working directory is.
std::filesystem::path ShippedTablePath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "color_table.txt";
}

class ShippedTable : public ::testing::Test {
 protected:
  // Loads the table anew for each test. A fatal failure here makes GoogleTest skip the test body,
  // so no test runs on a table that failed to load.
  void SetUp() override {
    const FileResult read = LoadColorTable(ShippedTablePath(), table_);
    ASSERT_TRUE(read.ok) << read.error;
  }
  ColorTable table_;
};

TEST_F(ShippedTable, HoldsTheCssKeywordsAsUpperCaseCodes) {
  ASSERT_EQ(table_.Lines().size(), 148u);
  for (std::size_t i = 0; i < table_.Lines().size(); ++i) {
    const std::string_view code = table_.CodeOf(i);
    const std::string_view name = table_.NameOf(i);
    SCOPED_TRACE(table_.Lines()[i]);
    EXPECT_TRUE(IsColourCode(code));
    // Finding no character outside the set means all of them are in it; a lower-case digit would
    // fail.
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEF"), std::string_view::npos);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos);
    // If a name stood twice, the search would give the same index for both, which cannot match
    // both lines.
    EXPECT_EQ(table_.FindName(name), i) << "duplicate name";
  }
}

TEST_F(ShippedTable, NoNameIsHiddenByAnEarlierPrefix) {
  const std::size_t n = table_.Lines().size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      // Only the shorter name coming first is a fault: BLUE ahead of BLUEVIOLET fails, the reverse
      // order passes.
      EXPECT_FALSE(table_.NameOf(j).starts_with(table_.NameOf(i)))
          << table_.NameOf(i) << " comes before " << table_.NameOf(j);
    }
  }
}

TEST_F(ShippedTable, EveryLineEndsWithCrLf) {
  // Reads the raw bytes, as the loaded lines no longer show how each one ended.
  const std::string bytes = testing::Get(ShippedTablePath());
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  std::size_t lineEnds = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++lineEnds;
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
    } else if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
    }
  }
  // Equal to the number of loaded lines, so there is no blank line beyond them.
  EXPECT_EQ(lineEnds, 148u);
}

TEST_F(ShippedTable, KnownNamesResolveToTheirCodes) {
  struct Known {
    const char* name;
    const char* code;
  };
  // Names are given in mixed case while the table holds capitals, and both spellings of grey must
  // be found.
  for (const Known& k :
       {Known{"red", "FF0000"}, Known{"ALICEBLUE", "F0F8FF"}, Known{"rebeccapurple", "663399"},
        Known{"YellowGreen", "9ACD32"}, Known{"gray", "808080"}, Known{"grey", "808080"},
        Known{"darkslategrey", "2F4F4F"}, Known{"green", "008000"}, Known{"lime", "00FF00"},
        Known{"fuchsia", "FF00FF"}, Known{"LightGoldenrodYellow", "FAFAD2"}}) {
    std::string name = k.name;
    EXPECT_EQ(ColorNameToCode(name, table_), k.code) << k.name;
  }
  std::string notCss = "transparent";
  EXPECT_EQ(ColorNameToCode(notCss, table_), "");
}

}  // namespace
}  // namespace tintel::testing
