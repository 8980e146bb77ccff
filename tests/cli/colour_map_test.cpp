// The map file of replace --map, read line by line: what each line gives, and why a line is
// refused.

#include "cli/colour_map.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/colour_count.h"

namespace tintel::cli {

void PrintTo(const MapError& e, std::ostream* out) {
  *out << "line " << e.line << " problem " << static_cast<int>(e.problem) << " [" << e.word
       << "] first " << e.firstLine;
}

namespace {

const ColorTable& Table() {
  static const ColorTable table(
      std::vector<std::string>{"FF0000:RED", "000080:NAVY", "800000:MAROON"});
  return table;
}

std::string Describe(const ColourChanges& changes) {
  std::string text;
  for (const ColourChange& c : changes) text += c.before + ">" + c.after + " ";
  return text;
}

struct GoodCase {
  const char* text;
  const char* changes;  // before>after, as Describe writes them
};

TEST(ColourMap, ReadsTheLinesItCan) {
  const GoodCase cases[] = {
      {"ff0000 00aa00", "FF0000>00AA00 "},
      {"#ff0000 #00aa00", "FF0000>00AA00 "},
      {"#ff0000 #00aa00  # the old accent", "FF0000>00AA00 "},
      {"\t#FF0000\t00AA00\t#\tcomment", "FF0000>00AA00 "},
      {"# a comment line\n\n   \nff0000 00aa00\n", "FF0000>00AA00 "},
      {"ff0000 00aa00 #", "FF0000>00AA00 "},
      // A name of the table stands for the values written as it.
      {"red 00aa00", "RED>00AA00 "},
      {"Navy #112233", "NAVY>112233 "},
      {"maroon 112233", "MAROON>112233 "},
      // Full-width digits and letters, as an input method types them.
      {"ｆｆ００００ ００ＡＡ００", "FF0000>00AA00 "},
      // Every line end, and a byte-order mark.
      {"\xEF\xBB\xBF"
       "ff0000 00aa00\r\n000080 111111\r222222 333333\n",
       "FF0000>00AA00 000080>111111 222222>333333 "},
      // Swaps and chains are lines like any other; the conversion makes them simultaneous.
      {"ff0000 00ff00\n00ff00 ff0000", "FF0000>00FF00 00FF00>FF0000 "},
      // A line keeping its colour does nothing: the template's FROM FROM lines.
      {"#FF0000 #FF0000  # 12\nred #ff0000\nnavy #000080\nmaroon 800000", ""},
      {"", ""},
  };
  for (const GoodCase& c : cases) {
    const ColourMap map = ParseColourMap(c.text, Reach::Color(Table()));
    EXPECT_TRUE(map.errors.empty()) << c.text;
    EXPECT_EQ(Describe(map.changes), c.changes) << c.text;
  }
}

struct BadCase {
  const char* text;
  MapError error;
};

TEST(ColourMap, RefusesEachBadLineWithItsNumber) {
  const BadCase cases[] = {
      {"ff0000", {1, MapProblem::kUnreadable, "ff0000", 0}},
      {"ff0000 00aa00 0000ff", {1, MapProblem::kUnreadable, "ff0000 00aa00 0000ff", 0}},
      // A # without a blank behind it begins no comment.
      {"\nff0000 00aa00#comment", {2, MapProblem::kBadTo, "00aa00#comment", 0}},
      {"ff000 00aa00", {1, MapProblem::kBadFrom, "ff000", 0}},
      {"gg0000 00aa00", {1, MapProblem::kBadFrom, "gg0000", 0}},
      {"tomato 00aa00", {1, MapProblem::kBadFrom, "tomato", 0}},
      {"#red 00aa00", {1, MapProblem::kBadFrom, "#red", 0}},
      {"ff0000 00aa0", {1, MapProblem::kBadTo, "00aa0", 0}},
      {"ff0000 red", {1, MapProblem::kBadTo, "red", 0}},
      {"ff0000 ##00aa00", {1, MapProblem::kBadTo, "##00aa00", 0}},
      // The same FROM, however written, even on a line that would change nothing.
      {"ff0000 00aa00\n\n#FF0000 0000ff", {3, MapProblem::kFromTwice, "#FF0000", 1}},
      {"ff0000 ff0000\nff0000 00aa00", {2, MapProblem::kFromTwice, "ff0000", 1}},
      {"red 00aa00\nRED 0000ff", {2, MapProblem::kFromTwice, "RED", 1}},
  };
  for (const BadCase& c : cases) {
    const ColourMap map = ParseColourMap(c.text, Reach::Color(Table()));
    ASSERT_EQ(map.errors.size(), 1u) << c.text;
    EXPECT_EQ(map.errors.front(), c.error) << c.text;
  }
}

TEST(ColourMap, ReportsEveryBadLineAndNamesTheFileAndLine) {
  const ColourMap map =
      ParseColourMap("ff0000 00aa00\nbad\nff0000 0000ff\n", Reach::Color(Table()));
  ASSERT_EQ(map.errors.size(), 2u);
  EXPECT_EQ(map.errors[0].line, 2u);
  EXPECT_EQ(map.errors[1].line, 3u);
  const std::string said = DescribeMapError("site.map", map.errors[1]);
  EXPECT_NE(said.find("site.map"), std::string::npos) << said;
  EXPECT_NE(said.find("3 行目"), std::string::npos) << said;
  EXPECT_NE(said.find("1 行目"), std::string::npos) << said;
}

TEST(ColourMap, TheTemplateReadsBackAsAMapThatChangesNothing) {
  ColourCount count;
  count.Add("color=#ff0000 color=red color=ff0000 color=navy color=maroon color=\"00AA00",
            Reach::Color(Table()));
  const std::string map = MapTemplate(count, Reach::Color(Table()));
  EXPECT_NE(map.find("#FF0000 #FF0000  # 2\n"), std::string::npos) << map;
  EXPECT_NE(map.find("RED #FF0000  # 1\n"), std::string::npos) << map;
  EXPECT_NE(map.find("MAROON #800000  # 1\n"), std::string::npos) << map;
  const ColourMap read = ParseColourMap(map, Reach::Color(Table()));
  EXPECT_TRUE(read.errors.empty()) << map;
  EXPECT_TRUE(read.changes.empty()) << map;
}

}  // namespace
}  // namespace tintel::cli
