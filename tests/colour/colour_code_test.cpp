#include "colour/colour_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/upper_case.h"

namespace tintel::testing {
namespace {

TEST(IsColourCode, AcceptsSixUpperCaseAsciiLettersOrDigits) {
  for (const char* yes : {"FF00FF", "123ABC", "ZZZZZZ", "GGGGGG", "MAROON", "000000"}) {
    EXPECT_TRUE(IsColourCode(yes)) << yes;
  }
  // Lower case is refused, so text must be upper-cased before the test. The value ending in
  // \xC3\x89 has six characters, but the last is not ASCII.
  for (const char* no : {"FF00F", "FF00FF0", "#FF00F", "FF 0FF", "ff00ff", "", " FF00F",
                         "FF00F\xC3\x89", "FF-0FF"}) {
    EXPECT_FALSE(IsColourCode(no)) << no;
  }
}

TEST(PaintColor, ReadsTheRearrangedDigitsUpToTheFirstNonHexadecimalOne) {
  struct Case {
    std::string code;
    ScreenColour colour;
  };
  // The pairs are read last to first: 1A2B3C becomes 3C2B1A. SILVER becomes ERLVSI, where E is
  // read and R stops, giving 14; MAROON starts with O and gives 0.
  const Case cases[] = {
      {"FF0000", 0x0000FF},
      {"00FF00", 0x00FF00},
      {"0000FF", 0xFF0000},
      {"1A2B3C", 0x3C2B1A},
      {"ff8000", 0x0080FF},
      {"FF8000", 0x0080FF},
      {"", 0},
      {"GGGGGG", 0},
      {"MAROON", 0},
      {"12345G", 5},
      {"SILVER", 14},
      {"ABC", 0x0BCCAB},
      {"AB", 0xABAB},
      {"A", 0xAA},
      {"FFFFFFFF", 0xFFFFFF},
      {"1234", 0x343412},  // pieces 34, 34, 12
      {"\xC3\xA9"
       "12345",
       0x4523},  // 00 45 23 then a non-ASCII character stops the reading
  };
  for (const Case& c : cases) EXPECT_EQ(PaintColor(c.code), c.colour) << c.code;
}

TEST(ShowBeforeColor, ShowsCodesUpperCasedAndNamesAsTheirTableCode) {
  const ColorTable table(std::vector<std::string>{"FF0000:RED", "ff8000:AMBER", "MAROON:NOTSHOWN"});
  struct Case {
    std::string found;
    std::string code;
    ScreenColour colour;
  };
  const Case cases[] = {
      {"ffffff", "FFFFFF", 0xFFFFFF},
      {"red", "FF0000", 0x0000FF},
      {"Amber", "ff8000", 0x0080FF},  // the code as the table writes it
      {"maroon", "MAROON", 0},        // six letters pass the code test and paint black
      {"navy", "", 0},                // no such name
      {" ff0000", "", 0},             // not trimmed
  };
  for (const Case& c : cases) {
    const auto shown = ShowBeforeColor(c.found, table);
    ASSERT_TRUE(shown) << c.found;
    EXPECT_EQ(shown->code, c.code) << c.found;
    EXPECT_EQ(shown->colour, c.colour) << c.found;
  }
  // An empty value shows nothing at all, while an unknown name gives a result whose code is empty.
  EXPECT_FALSE(ShowBeforeColor("", table));
  const auto unknown = ShowBeforeColor("red", ColorTable());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->code, "");
}

// Every name of six letters in the colour table passes the code test; it is a name all the
// same, shown as its code and painted in that colour.
TEST(ShowBeforeColor, ShowsEverySixLetterNameOfTheTableAsItsCode) {
  const struct {
    const char* name;
    const char* code;
    ScreenColour colour;
  } names[] = {
      {"bisque", "FFE4C4", 0xC4E4FF}, {"indigo", "4B0082", 0x82004B},
      {"maroon", "800000", 0x000080}, {"orange", "FFA500", 0x00A5FF},
      {"orchid", "DA70D6", 0xD670DA}, {"purple", "800080", 0x800080},
      {"salmon", "FA8072", 0x7280FA}, {"sienna", "A0522D", 0x2D52A0},
      {"silver", "C0C0C0", 0xC0C0C0}, {"tomato", "FF6347", 0x4763FF},
      {"violet", "EE82EE", 0xEE82EE}, {"yellow", "FFFF00", 0x00FFFF},
  };
  std::vector<std::string> lines;
  for (const auto& n : names) lines.push_back(std::string(n.code) + ":" + UpperCase(n.name));
  const ColorTable table(lines);
  for (const auto& n : names) {
    ASSERT_TRUE(IsColourCode(UpperCase(n.name))) << n.name;
    EXPECT_FALSE(ShowsAsItself(UpperCase(n.name), table)) << n.name;
    const auto shown = ShowBeforeColor(n.name, table);
    ASSERT_TRUE(shown) << n.name;
    EXPECT_EQ(shown->code, n.code) << n.name;
    EXPECT_EQ(shown->colour, n.colour) << n.name;
  }
  // A code that is no name stays itself, in a table with names of six letters or without.
  EXPECT_TRUE(ShowsAsItself("C0C0C0", table));
  EXPECT_EQ(ShowBeforeColor("yellow", ColorTable())->code, "YELLOW");
}

TEST(NormaliseCodeText, TrimsSpacesAtBothEndsAndUpperCases) {
  EXPECT_EQ(NormaliseCodeText("  ff00ff "), "FF00FF");
  EXPECT_EQ(NormaliseCodeText(" ff00f"), "FF00F");
  EXPECT_EQ(NormaliseCodeText("ff 00ff"), "FF 00FF");
  EXPECT_EQ(NormaliseCodeText("\tff00ff"), "\tFF00FF");  // only spaces are trimmed
  EXPECT_EQ(NormaliseCodeText("   "), "");
  EXPECT_EQ(NormaliseCodeText(""), "");
}

}  // namespace
}  // namespace tintel::testing
