#include <gtest/gtest.h>

#include "colour/find_color.h"
#include "colour/reach.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/search_cases.h"

namespace tintel::testing {
namespace {

using Case = SearchCase;

void ExpectForward(const Case& c, const ColorTable& table) {
  ExpectEngineAndReference(FindNextColor, RefFindNextColor, c, table);
}

TEST(FindNextColor, FindsEachWrittenFormBehindColor) {
  const Case cases[] = {
      {"|<body bgcolor=\"#ffffff\">", "<body bgcolor=\"#{ffffff}\">"},
      {"<body bgcolor=\"#{ffffff}\">", "<body bgcolor=\"#{ffffff}\">"},  // nothing later
      {"|color=red", "color={red}"},
      {"|color=\"navy\"", "color=\"{navy}\""},
      {"|color=#ff0000", "color=#{ff0000}"},
      {"|color=ff0000", "color={ff0000}"},
      {"|color=\"ff0000\"", "color=\"{ff0000}\""},
      {"|color=\"\"#ff0000", "color=\"\"#{ff0000}"},
      {"|color= #ff0000", "color= #{ff0000}"},
      {"|style=\"color: #ff0000\"", "style=\"color: #{ff0000}\""},
      {"|<font COLOR=Red>", "<font COLOR={Red}>"},
      {"|colorful=aaaaaa", "colorful={aaaaaa}"},
  };
  for (const Case& c : cases) ExpectForward(c, ExampleTable());
}

TEST(FindNextColor, TieBreaksAndScanLimits) {
  const Case cases[] = {
      // Three digits are no code: the scan goes on to the next value, wherever it is.
      {"|<font color=#f00 size=2>x</font> <td bgcolor=#00ff00>",
       "<font color=#f00 size=2>x</font> <td bgcolor=#{00ff00}>"},
      {"|color=#ff00001", "color=#{ff0000}1"},
      {"|color=blueviolet", "color={blue}violet"},  // the earlier prefix wins
      {"|color: in that decade", "color: in that {decade}"},
      {"|color#ff0000", "color#{ff0000}"},  // the character after COLOR is skipped
      {"|colorff0000", "|colorff0000"},
      {"|color=redwhite", "color={red}white"},
      {"|color=\"#zz color=navy", "color=\"#zz color={navy}"},
      // The value closest behind the COLOR wins, whatever its form.
      {"|color=x #123456 red", "color=x #{123456} red"},
      // A form and its digits told from eight bytes, ending at the text's end or one short
      // of it, or with a byte of another character among them.
      {"|color=\"#ff0000", "color=\"#{ff0000}"},
      {"|color=\"#ff000", "|color=\"#ff000"},
      {"|color=#ff0000\xC3\xA9", "color=#{ff0000}\xC3\xA9"},
      {"|color=\"#ff00\xC3\xA9", "|color=\"#ff00\xC3\xA9"},
      {"|color=\"ff00 ff0000", "color=\"ff00 {ff0000}"},
  };
  for (const Case& c : cases) ExpectForward(c, ExampleTable());
}

TEST(FindNextColor, StartsAtTheLastSelectedCharacterOrTheOneBeforeTheCaret) {
  const Case cases[] = {
      {"c|olor=red", "color={red}"},
      {"co|lor=red", "co|lor=red"},
      {"co|lor=red color=navy", "color=red color={navy}"},
      {"{color=red} color=navy", "color=red color={navy}"},
      {"x{c}olor=red", "xcolor={red}"},
      {"{co}lor=red", "{co}lor=red"},
      {"color=red|", "color=red|"},
      {"|", "|"},
      {"|no colour word here #ff0000 red", "|no colour word here #ff0000 red"},
      {"color=red {selected} text", "color=red {selected} text"},  // kept when nothing found
  };
  for (const Case& c : cases) ExpectForward(c, ExampleTable());
}

TEST(FindNextColor, NamesTheDocumentCannotMatchAndNonAsciiText) {
  const Case cases[] = {
      {"|color=lime", "|color=lime"},        // the table writes lime in lower case
      {"|color=nocolon", "|color=nocolon"},  // a line without a colon is no entry
      // Long s and dotless i upper-case to S and I: the selection covers their bytes.
      {"|color=\xC5\xBF\xC4\xB1lver", "color={\xC5\xBF\xC4\xB1lver}"},
      {"|\xE8\x89\xB2"
       "color=\xE8\x89\xB2red",
       "\xE8\x89\xB2"
       "color=\xE8\x89\xB2{red}"},
      {"|color=\xFF\xC3red", "color=\xFF\xC3{red}"},
      {"|color=\xC3\xA9"
       "abcdef",
       "color=\xC3\xA9{abcdef}"},  // é is no hexadecimal digit
      {"\xE8\x89\xB2{\xE8\x89\xB2}color=red",
       "\xE8\x89\xB2\xE8\x89\xB2"
       "color={red}"},
  };
  for (const Case& c : cases) ExpectForward(c, ExampleTable());
}

// A name made of a byte that is not UTF-8 matches that byte standing alone, never a piece of a
// character; the character skipped after COLOR is skipped whole.
TEST(FindNextColor, StrayByteNamesMatchOnlyStrayBytes) {
  const ColorTable table(std::vector<std::string>{"111111:\xA9", "222222:\xC3"});
  ExpectForward({"|color\xC3\xA9\xA9", "color\xC3\xA9{\xA9}"}, table);
  ExpectForward({"|color=\xC3\xA9", "|color=\xC3\xA9"}, table);
  ExpectForward({"|color=\xC3z", "color={\xC3}z"}, table);
}

TEST(FindNextColor, EmptyTableFindsCodesOnly) {
  const ColorTable empty;
  ExpectForward({"|color=red #abcdef", "color=red #{abcdef}"}, empty);
  ExpectForward({"|color=red", "|color=red"}, empty);
}

TEST(FindNextColor, TextOnlyFormAgreesWithTheView) {
  const std::string text = "a color=\"#00ff00\" b";
  const auto found = FindNextColorIn(text, {0, 0}, Reach::Color(ExampleTable()));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (Selection{10, 6}));
  EXPECT_FALSE(FindNextColorIn(text, {10, 6}, Reach::Color(ExampleTable())));
  EXPECT_FALSE(
      FindNextColorIn(text, {500, 7}, Reach::Color(ExampleTable())));  // clamped, not a crash
}

TEST(FindNextColor, AgreesWithTheLiteralSearchOnRandomDocuments) {
  CompareOnRandomCases(FindNextColor, RefFindNextColor, 1234567u, 4000);
}

// Pressing "next" again and again from the start visits the same values as the literal walk.
TEST(FindNextColor, WalkFromTheStartMatchesTheLiteralWalk) {
  constexpr std::uint32_t kSeed = 99;
  RandomDocuments random(kSeed);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(::testing::Message() << "seed " << kSeed << " case " << i);
    RandomCase c = random.Next();
    for (int repeat = 0; repeat < 3; ++repeat) c.text += random.Next().text;
    MemorySourceView fast(c.text);
    MemorySourceView slow(c.text);
    for (int step = 0; step < 1000; ++step) {
      const Selection before{fast.SelStart(), fast.SelLength()};
      const std::string fastText = FindNextColor(fast, Reach::Color(c.table));
      const std::string slowText = RefFindNextColor(slow, c.table);
      ASSERT_EQ(fastText, slowText) << "step " << step;
      ASSERT_EQ(fast.SelStart(), slow.SelStart()) << "step " << step;
      ASSERT_EQ(fast.SelLength(), slow.SelLength()) << "step " << step;
      if (Selection{fast.SelStart(), fast.SelLength()} == before) break;
      ASSERT_GT(fast.SelStart(), before.start) << "the walk must move forward";
    }
  }
}

}  // namespace
}  // namespace tintel::testing
