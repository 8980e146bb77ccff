// The walk's values within a stretch of the text: the same as the walk from the start gives
// there, however far back the restart had to go to be sure of it.

#include "colour/walk_in_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/value_walk.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"
#include "tests/colour/search_cases.h"

namespace tintel::testing {
namespace {

std::vector<Selection> Overlapping(const std::vector<Selection>& values, std::size_t begin,
                                   std::size_t end) {
  std::vector<Selection> in;
  for (const Selection& v : values) {
    if (begin < end && v.start < end && v.start + v.length > begin) in.push_back(v);
  }
  return in;
}

TEST(WalkInRange, GivesTheWholeWalksValuesOnExamples) {
  ColorTable table(std::vector<std::string>{"FF0000:RED", "000080:NAVY", "ABCDEF:ROCOCO"});
  const struct {
    const char* text;
    std::size_t begin, end;
    std::vector<Selection> values;
  } cases[] = {
      {"<font color=red>x</font> <td bgcolor=\"#00ff00\">", 20, 48, {{39, 6}}},
      // A value that reaches into a range from before it.
      {"color=#00ff00", 10, 13, {{7, 6}}},
      // The nearest word before the range is passed over by the walk: the value of the word
      // before it covers its first letters, and the walk ends there.
      {"color=#f00 rococolor=navy", 20, 25, {}},
      // A word whose scan runs past the next one: the walk takes the value behind both.
      {"color=#f00 color=red", 12, 20, {{17, 3}}},
      {"color=red", 0, 0, {}},
      {"color=red", 9, 20, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WalkValuesIn(c.text, Reach::Color(table), c.begin, c.end), c.values) << c.text;
    EXPECT_EQ(Overlapping(WholeWalk(c.text, table), c.begin, c.end), c.values) << c.text;
  }
}

// Long texts made of random documents, so that restarts far from the start and short proof
// windows are both reached.
TEST(WalkInRange, AgreesWithTheWholeWalkOnRandomTextsAndRanges) {
  constexpr std::uint32_t kSeed = 0x51e4;
  RandomDocuments random(kSeed);
  for (int n = 0; n < 400; ++n) {
    RandomCase c = random.Next();
    const std::size_t pieces = random.Uniform(0, 30);
    for (std::size_t i = 0; i < pieces; ++i) c.text += random.Next().text;
    const std::vector<Selection> whole = WholeWalk(c.text, c.table);
    for (int r = 0; r < 12; ++r) {
      const Selection range = random.RandomSelection(c.text);
      const std::size_t begin = range.start;
      const std::size_t end = range.start + range.length + random.Uniform(0, 40);
      // Cut where the function says it stops reading.
      const std::string_view cut =
          std::string_view(c.text).substr(0, end + WalkReach(Reach::Color(c.table)) + 3);
      ASSERT_EQ(WalkValuesIn(cut, Reach::Color(c.table), begin, end),
                Overlapping(whole, begin, end))
          << "cut, seed " << kSeed << ", case " << n << ", range " << begin << ".." << end;
      for (std::size_t window : {1, 16, 200, 1024}) {
        ASSERT_EQ(WalkValuesIn(c.text, Reach::Color(c.table), begin, end, window),
                  Overlapping(whole, begin, end))
            << "seed " << kSeed << ", case " << n << ", range " << begin << ".." << end
            << ", window " << window << ": " << c.text;
      }
    }
  }
}

// The page the benchmarks use, with ranges the size of a window's view.
TEST(WalkInRange, AgreesWithTheWholeWalkOnAPageOfMarkup) {
  const ColorTable& table = ExampleTable();
  std::string page;
  const char* lines[] = {"<td bgcolor=\"#a0b0c0\">cell</td>\n", "<font color=navy>word</font>\n",
                         "<p style=\"color: #123456; background-color:white\">text</p>\n",
                         "<p>colorless prose with decade and red</p>\n", "<b color=#f00>x</b>\n"};
  for (int i = 0; i < 4000; ++i) page += lines[(i * 7 + i / 3) % 5];
  const std::vector<Selection> whole = WholeWalk(page, table);
  for (std::size_t begin = 0; begin < page.size(); begin += 9973) {
    ASSERT_EQ(WalkValuesIn(page, Reach::Color(table), begin, begin + 4000),
              Overlapping(whole, begin, begin + 4000))
        << begin;
  }
}

}  // namespace
}  // namespace tintel::testing
