/*
 * Checks that a source view held in memory cuts whatever selection or range it is given to the
 * text it has, and where its edits leave the caret. Every test builds its own views, changes them
 * and reads text and selection back, so nothing carries over between tests.
 */
#include "colour/memory_source_view.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tintel::testing
