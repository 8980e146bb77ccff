// The walk over every value: exactly what pressing the next-colour search again and again from
// the start selects, in order, up to the end of the text.

#include "colour/value_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"
#include "tests/colour/search_cases.h"

namespace tintel::testing {
namespace {

// The text with every value the walk returns marked by "{...}".
std::string MarkWalk(std::string_view text, const ColorTable& table) {
  std::string marked;
  std::size_t copied = 0;
  ValueWalk walk(text, table);
  while (const std::optional<Selection> v = walk.Next()) {
    marked.append(text.substr(copied, v->start - copied));
    marked.append("{").append(text.substr(v->start, v->length)).append("}");
    copied = v->start + v->length;
  }
  return marked.append(text.substr(copied));
}

TEST(ValueWalk, ReturnsEveryValueInOrder) {
  const struct {
    const char* text;
    const char* walked;
  } cases[] = {
      {"", ""},
      {"no colour here", "no colour here"},
      {"<font color=red>a</font><td bgcolor=\"#00ff00\"><p style=\"color: navy\">",
       "<font color={red}>a</font><td bgcolor=\"#{00ff00}\"><p style=\"color: {navy}\">"},
      // A value is searched for behind each COLOR only once the last value is passed.
      {"color=color=ff0000 color=blue", "color=color={ff0000} color={blue}"},
      // The next COLOR may be inside the last value's own text.
      {"color=#abcdef color=x", "color=#{abcdef} color=x"},
      {"bgcolor=#ff00001color=navy", "bgcolor=#{ff0000}1color={navy}"},
      // A value at the very end, and a COLOR with nothing behind it.
      {"color=white color=", "color={white} color="},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkWalk(c.text, ExampleTable()), c.walked) << c.text;
}

TEST(ValueWalk, AgreesWithRepeatedPressesOfTheLiteralSearch) {
  constexpr std::uint32_t kSeed = 0x3a1c;
  RandomDocuments random(kSeed);
  for (int n = 0; n < 3000; ++n) {
    const RandomCase c = random.Next();
    std::vector<Selection> walked;
    ValueWalk walk(c.text, c.table);
    while (const std::optional<Selection> v = walk.Next()) walked.push_back(*v);
    ASSERT_EQ(walked, RefWalk(c.text, c.table))
        << "seed " << kSeed << ", case " << n << ": " << c.text;
  }
}

// The values the literal search selects from the selection from on, each search from the value
// before, while they move forward.
std::vector<Selection> RefWalkFrom(std::string_view text, Selection from, const ColorTable& table) {
  std::vector<Selection> values;
  for (Selection last = from;;) {
    const std::optional<Selection> v = RefFindNextColorIn(text, last, table);
    if (!v || v->start <= last.start) return values;
    values.push_back(*v);
    last = *v;
  }
}

// Values are searched for ahead of the caller, so walks long enough to hold many of them are
// compared whole, and continued in a changed text after each number of values taken.
TEST(ValueWalk, LongWalksAndContinuingAfterAnyNumberOfValues) {
  constexpr std::uint32_t kSeed = 0x51d7;
  RandomDocuments random(kSeed);
  for (int n = 0; n < 12; ++n) {
    const RandomCase first = random.Next();
    std::string text = first.text;
    while (text.size() < 3000) text += random.Next().text + " color=#abcdef ";
    const std::vector<Selection> expected = RefWalk(text, first.table);
    ValueWalk whole(text, first.table);
    std::vector<Selection> walked;
    while (const std::optional<Selection> v = whole.Next()) walked.push_back(*v);
    ASSERT_EQ(walked, expected) << "seed " << kSeed << ", case " << n;

    // The text changed right behind the value taken last, the same before it.
    for (std::size_t taken = 1; taken <= expected.size(); taken += 7) {
      ValueWalk walk(text, first.table);
      for (std::size_t i = 0; i < taken; ++i) ASSERT_TRUE(walk.Next().has_value());
      const Selection from = expected[taken - 1];
      std::string changed = text;
      changed.insert(from.start + from.length, " color=red ");
      walk.ContinueIn(changed, from);
      std::vector<Selection> rest;
      while (const std::optional<Selection> v = walk.Next()) rest.push_back(*v);
      ASSERT_EQ(rest, RefWalkFrom(changed, from, first.table))
          << "seed " << kSeed << ", case " << n << ", after " << taken << " values";
    }
  }
}

TEST(ValueWalk, ContinuesInAChangedTextFromTheGivenSelection) {
  const ColorTable& table = ExampleTable();
  const std::string original = "color=#abcdef color=navy";
  ValueWalk walk(original, table);
  ASSERT_EQ(walk.Next(), (Selection{7, 6}));
  // As if the value had become "abcdec" with its last letter starting a new COLOR: the walk
  // goes on from that letter in the changed text.
  const std::string changed = "color=#abcdecolor=navy";
  walk.ContinueIn(changed, {12, 1});
  EXPECT_EQ(walk.Next(), (Selection{18, 4}));
  EXPECT_EQ(walk.Next(), std::nullopt);
  EXPECT_EQ(walk.Next(), std::nullopt);  // an ended walk stays ended
}

}  // namespace
}  // namespace tintel::testing
