#include "files/text_position.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tintel::testing {
namespace {

TEST(TextPositionTest, EachCharacterAndEachBrokenByteCountsOnce) {
  const struct {
    const char* name;
    std::string text;
    std::size_t length;
  } cases[] = {
      {"ASCII", "a", 1},
      {"two bytes", "\xC3\xA9", 2},
      {"three bytes", "\xE6\x97\xA5", 3},
      {"four bytes", "\xF0\x9F\x98\x80", 4},
      {"kept byte", "\xED\xB2\x82", 3},
      {"stray continuation", "\x80\x80", 1},
      {"overlong", "\xE0\x80\xAF", 1},
      {"surrogate", "\xED\xA0\x80", 1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 1},
      {"cut short", "\xE6\x97", 1},
      {"never a lead", "\xC0\xAF", 1},
      {"two-byte lead before ASCII", "\xC3(", 1},
      {"three-byte lead cut by the end", "\xE6", 1},
      {"three-byte lead, one continuation", "\xE6\x97(", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharLengthAt(c.text, 0), c.length) << c.name;
    // The counter's columns step by the same characters, after ASCII and repeated.
    const std::string text = "ab" + c.text + c.text + "z";
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += CharLengthAt(text, pos)) ++characters;
    LineColumnCounter counter(text);
    EXPECT_EQ(counter.At(text.size()).column, characters + 1) << c.name;
  }
}

TEST(TextPositionTest, LinesEndAtLfCrLfAndALoneCr) {
  // Lines:   1: "ab"  2: "日x"  3: "c"  4: "" 5: "\x80z"
  const std::string text = "ab\r\n\xE6\x97\xA5x\rc\n\n\x80z";
  // The three bytes of 日 start at offset 4 and fill one column, so the x at 7 is column 2. Offset
  // 14 is the end of the text. One counter takes the offsets in rising order.
  const struct {
    std::size_t pos;
    std::size_t line, column;
  } cases[] = {{0, 1, 1}, {1, 1, 2},  {2, 1, 3},  {4, 2, 1},  {7, 2, 2}, {8, 2, 3},
               {9, 3, 1}, {11, 4, 1}, {12, 5, 1}, {13, 5, 2}, {14, 5, 3}};
  LineColumnCounter counter(text);
  for (const auto& c : cases) {
    const LineColumn at = counter.At(c.pos);
    EXPECT_EQ(at.line, c.line) << c.pos;
    EXPECT_EQ(at.column, c.column) << c.pos;
  }
}

// Eight bytes at a time where it can: random lines of ASCII with LFs close together, CRs, CR
// LFs and characters beyond ASCII among them, asked about at steps of every length, give the
// lines and columns of the one-character-at-a-time count.
TEST(TextPositionTest, TheCountByWordsAgreesWithTheCountByCharacters) {
  std::mt19937 random(20270102);
  const std::vector<std::string> pieces = {
      "a", "bc", "\n", "\n\n", "\r", "\r\n", "\xE6\x97\xA5", "\x80", "\x0B", "\t", "0123456789"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    while (text.size() < 300) text += pieces[random() % pieces.size()];
    std::vector<LineColumn> expected(text.size() + 1);
    std::vector<bool> starts(text.size() + 1, false);
    LineColumn here;
    for (std::size_t pos = 0; pos < text.size();) {
      expected[pos] = here;
      starts[pos] = true;
      const char c = text[pos];
      if (c == '\n' || (c == '\r' && (pos + 1 >= text.size() || text[pos + 1] != '\n'))) {
        ++here.line;
        here.column = 1;
      } else {
        ++here.column;
      }
      pos += CharLengthAt(text, pos);
    }
    expected[text.size()] = here;
    starts[text.size()] = true;
    LineColumnCounter counter(text);
    const std::size_t step = 1 + random() % 40;
    for (std::size_t pos = 0; pos <= text.size(); pos += step) {
      if (!starts[pos]) continue;  // asked at the start of a character only, as values begin
      const LineColumn at = counter.At(pos);
      ASSERT_EQ(at.line, expected[pos].line) << "round " << round << " at " << pos;
      ASSERT_EQ(at.column, expected[pos].column) << "round " << round << " at " << pos;
    }
  }
}

}  // namespace
}  // namespace tintel::testing
