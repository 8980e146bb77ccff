#include "colour/memory_source_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tintel::testing {
namespace {

TEST(MemorySourceView, ConstructorClampsTheSelectionToTheText) {
  MemorySourceView inside("abcdef", 2, 3);
  EXPECT_EQ(inside.SelStart(), 2u);
  EXPECT_EQ(inside.SelText(), "cde");

  // Start 10 is cut to 3, the text's end, which leaves no characters for the length.
  MemorySourceView past("abc", 10, 5);
  EXPECT_EQ(past.SelStart(), 3u);
  EXPECT_EQ(past.SelLength(), 0u);

  MemorySourceView tooLong("abc", 1, 99);
  EXPECT_EQ(tooLong.SelText(), "bc");
}

TEST(MemorySourceView, SettingSelStartDropsTheSelection) {
  MemorySourceView view("abcdef", 1, 4);
  view.SetSelStart(3);
  EXPECT_EQ(view.SelStart(), 3u);
  EXPECT_EQ(view.SelLength(), 0u);
  view.SetSelLength(2);
  EXPECT_EQ(view.SelText(), "de");
  // Three characters lie behind start 3, so 100 becomes 3.
  view.SetSelLength(100);
  EXPECT_EQ(view.SelText(), "def");
  view.SetSelStart(100);
  EXPECT_EQ(view.SelStart(), 6u);
  EXPECT_EQ(view.SelText(), "");
}

TEST(MemorySourceView, SetSelTextReplacesTheSelectionAndPutsTheCaretAfterIt) {
  MemorySourceView view("color=#ff0000;", 7, 6);
  // Eight characters replace six: the caret lands at 7 + 8 = 15.
  view.SetSelText("00FF00AA");
  EXPECT_EQ(view.Text(), "color=#00FF00AA;");
  EXPECT_EQ(view.SelStart(), 15u);
  EXPECT_EQ(view.SelLength(), 0u);

  MemorySourceView caret("ab", 1, 0);
  caret.SetSelText("XY");
  EXPECT_EQ(caret.Text(), "aXYb");
  EXPECT_EQ(caret.SelStart(), 3u);
}

TEST(MemorySourceView, SetTextPutsTheCaretAtTheStart) {
  MemorySourceView view("abcdef", 4, 2);
  view.SetText("xy");
  EXPECT_EQ(view.Text(), "xy");
  EXPECT_EQ(view.SelStart(), 0u);
  EXPECT_EQ(view.SelLength(), 0u);
}

TEST(MemorySourceView, ReplaceRangesEditsEveryRangeOfTheOldText) {
  MemorySourceView view("a=ff0000 b=ff0000 c=ff0000", 5, 3);
  // Starts count in the old text, so 20 and 26 still hold after the range at 11 is emptied; 26
  // with length 0 appends.
  view.ReplaceRanges({{2, 6, "00FF00"}, {11, 6, ""}, {20, 6, "X"}, {26, 0, "!"}});
  EXPECT_EQ(view.Text(), "a=00FF00 b= c=X!");
  EXPECT_LE(view.SelStart() + view.SelLength(), view.Text().size());

  MemorySourceView clamped("abc");
  // 1+100 is cut to the two characters left, and 50 becomes an insertion at the end.
  clamped.ReplaceRanges({{1, 100, "Z"}, {50, 2, "?"}});
  EXPECT_EQ(clamped.Text(), "aZ?");

  MemorySourceView none("abc", 1, 1);
  none.ReplaceRanges({});
  EXPECT_EQ(none.Text(), "abc");
}

// Many thousands of ranges that move the text, some overlapping the one before or past the end:
// the new text is made in parts, each copied into its place, and reads as the ranges made one
// after the other, each clamped as ClampedSpan says.
TEST(MemorySourceView, ManyRangesThatMoveTheTextAreMadeInParts) {
  std::mt19937 random(20270102);
  const auto uniform = [&](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  for (int round = 0; round < 6; ++round) {
    std::string text;
    for (std::size_t i = 0; i < 200'000; ++i) text += static_cast<char>('a' + i % 26);
    std::vector<Replacement> ranges;
    for (std::size_t at = 0; ranges.size() < 12'000;) {
      // Mostly in order and apart; now and then back into the range before.
      const std::size_t start = uniform(0, 9) == 0 && at > 3 ? at - 3 : at + uniform(0, 12);
      const std::size_t length = uniform(0, 8);
      ranges.push_back({start, length, std::string(uniform(0, 9), static_cast<char>('A' + round))});
      at = start + length;
    }
    ASSERT_LT(ranges.back().start + ranges.back().length, text.size());
    // The last ones past the end: one over it, one beyond it.
    ranges.push_back({text.size() - 2, 10, "<"});
    ranges.push_back({text.size() + 5, 1, ">"});
    std::string expected;
    std::size_t copied = 0;
    for (const Replacement& r : ranges) {
      const ReplacedSpan span = ClampedSpan(r, copied, text.size());
      expected += text.substr(copied, span.start - copied) + r.text;
      copied = span.end;
    }
    expected += text.substr(copied);
    MemorySourceView view(text, 5, 3);
    view.ReplaceRanges(ranges);
    ASSERT_EQ(view.Text(), expected) << "round " << round;
    EXPECT_EQ(view.SelStart(), 0u);
  }
}

}  // namespace
}  // namespace tintel::testing
