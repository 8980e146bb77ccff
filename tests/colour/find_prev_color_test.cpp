#include <gtest/gtest.h>

#include "colour/find_color.h"
#include "colour/reach.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/search_cases.h"

namespace tintel::testing {
namespace {

using Case = SearchCase;

void ExpectBackward(const Case& c, const ColorTable& table) {
  ExpectEngineAndReference(FindPrevColor, RefFindPrevColor, c, table);
}

TEST(FindPrevColor, FindsTheValueOfTheLastColorBeforeTheCaret) {
  const Case cases[] = {
      {"<font color=#ff0000>|", "<font color=#{ff0000}>"},
      {"color=red|", "color={red}"},
      {"color=\"red\"|", "color=\"{red}\""},
      {"color=\"#00ff00\"|", "color=\"#{00ff00}\""},
      {"color=\"00ff00\"|", "color=\"{00ff00}\""},
      {"bgcolor=ff00001|", "bgcolor={ff0000}1"},
      {"color=blueviolet|", "color={blue}violet"},
      {"color= facade #00ff00|", "color= {facade} #00ff00"},
      {"|color=red color=#00ff00", "color=red color=#{00ff00}"},  // caret at 0: whole text
      {"color=red color=navy x|", "color=red color={navy} x"},
      // The scan begins right after the word, unlike the forward search.
      {"colorff0000|", "color{ff0000}"},
  };
  for (const Case& c : cases) ExpectBackward(c, ExampleTable());
}

TEST(FindPrevColor, CaretInsideAWordTakesTheRestOfIt) {
  const Case cases[] = {
      {"color=#ff|0000", "color=#{ff0000}"},
      {"color=#ff|0000;x", "color=#{ff0000};x"},
      {"color=\xC5\xBFilve|r", "color={\xC5\xBFilver}"},
      // Letters and digits are ASCII only: the long s does not hold the word together.
      {"color=\xC5\xBF|ilver", "color=\xC5\xBF|ilver"},
      {"color=#|ff0000", "color=#|ff0000"},
      {"color=red color=#|ff0000", "color=red color=#|ff0000"},  // no earlier fallback
      {"color=\"|ff0000\"", "color=\"|ff0000\""},
      {"co|lor=red", "co|lor=red"},
      {"color|=red", "color|=red"},
      {"color=red color=xyz|", "color=red color=xyz|"},
      {"color=red|\xE8\x89\xB2", "color={red}\xE8\x89\xB2"},
  };
  for (const Case& c : cases) ExpectBackward(c, ExampleTable());
}

TEST(FindPrevColor, WithASelectionStepsBackBeforeItsColor) {
  const Case cases[] = {
      {"color=red color=#{ff0000}", "color={red} color=#ff0000"},
      {"color={red}", "color={red}"},  // nothing before: the selection stays
      {"{color}=red", "{color}=red"},  // selection at 0: cut back before the last COLOR
      {"{color=red} color=navy", "color={red} color=navy"},
      // Any selection counts: the COLOR before it is stepped over.
      {"a color=navy {b} color=red", "a color=navy {b} color=red"},
      {"color=red {plain}", "color=red {plain}"},
      {"color=red color=navy {plain}", "color={red} color=navy plain"},
  };
  for (const Case& c : cases) ExpectBackward(c, ExampleTable());
}

TEST(FindPrevColor, StrayByteNamesMatchOnlyStrayBytes) {
  const ColorTable table(std::vector<std::string>{"111111:\xA9"});
  ExpectBackward({"color\xC3\xA9\xA9|", "color\xC3\xA9{\xA9}"}, table);
  ExpectBackward({"color=\xC3\xA9|", "color=\xC3\xA9|"}, table);
}

TEST(FindPrevColor, EmptyTableAndEmptyText) {
  ExpectBackward({"color=red #abcdef|", "color=red #{abcdef}"}, ColorTable());
  ExpectBackward({"color=lime|", "color=lime|"}, ExampleTable());
  ExpectBackward({"|", "|"}, ExampleTable());
  // A start past the end counts as a caret at the end.
  EXPECT_EQ(FindPrevColorIn("color=red", {99, 99}, Reach::Color(ExampleTable())),
            (Selection{6, 3}));
}

TEST(FindPrevColor, AgreesWithTheLiteralSearchOnRandomDocuments) {
  CompareOnRandomCases(FindPrevColor, RefFindPrevColor, 7654321u, 4000);
}

}  // namespace
}  // namespace tintel::testing
