// The walk over every value: exactly what pressing the next-colour search again and again from
// the start selects, in order, up to the end of the text.

#include "colour/value_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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
  ValueWalk walk(text, Reach::Color(table));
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
    ValueWalk walk(c.text, Reach::Color(c.table));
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
    ValueWalk whole(text, Reach::Color(first.table));
    std::vector<Selection> walked;
    while (const std::optional<Selection> v = whole.Next()) walked.push_back(*v);
    ASSERT_EQ(walked, expected) << "seed " << kSeed << ", case " << n;

    // The text changed right behind the value taken last, the same before it.
    for (std::size_t taken = 1; taken <= expected.size(); taken += 7) {
      ValueWalk walk(text, Reach::Color(first.table));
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

// A walk told the wanted text may leave out only values that do not equal it, must keep the
// order of the whole walk, and may pause at any point it is asked to without losing a value.
TEST(ValueWalk, WithAWantedTextHandsOutEveryValueEqualToIt) {
  constexpr std::uint32_t kSeed = 0x9e21;
  RandomDocuments random(kSeed);
  static const std::vector<std::string> kOthers = {
      "FF0000", "ABCDEF12", "\xC3\x89", "RED", "DARKGOLDENRODYELLOW", "#FF0000"};
  for (int n = 0; n < 3000; ++n) {
    RandomCase c = random.Next();
    if (random.Uniform(0, 2) == 0) c.text += " color=" + c.text;
    // Names longer than the eight bytes the walk tells at once.
    if (random.Uniform(0, 2) == 0) {
      std::vector<std::string> lines = c.table.Lines();
      lines.push_back("B8860B:darkGoldenrodYellow");
      c.table = ColorTable(std::move(lines));
      c.text += " color=DarkGoldenrodYellow color=\"darkgoldenrodyellow\" ";
    }
    const std::vector<Selection> all = RefWalk(c.text, c.table);
    std::string wanted = kOthers[random.Uniform(0, kOthers.size() - 1)];
    if (!all.empty() && random.Uniform(0, 3) != 0) {
      const Selection v = all[random.Uniform(0, all.size() - 1)];
      wanted = RefUpperCaseText(std::string_view(c.text).substr(v.start, v.length));
      if (random.Uniform(0, 4) == 0) wanted += "X";
      if (random.Uniform(0, 4) == 0 && wanted.size() > 1) wanted.pop_back();
    }
    std::vector<Selection> expected;
    for (const Selection v : all) {
      if (RefUpperCaseText(std::string_view(c.text).substr(v.start, v.length)) == wanted)
        expected.push_back(v);
    }

    ValueWalk walk(c.text, Reach::Color(c.table), wanted);
    std::vector<Selection> handed;
    std::size_t reached = 0;
    for (int guard = 0; guard < 100'000; ++guard) {
      const bool pauses = random.Uniform(0, 1) == 0;
      const std::size_t until = pauses ? walk.Reached() + random.Uniform(0, 40) : std::string::npos;
      const std::optional<Selection> v = walk.Next(until);
      ASSERT_GE(walk.Reached(), reached) << "seed " << kSeed << ", case " << n;
      reached = walk.Reached();
      if (v) {
        handed.push_back(*v);
        continue;
      }
      if (walk.Ended()) break;
      ASSERT_TRUE(pauses) << "seed " << kSeed << ", case " << n;
      ASSERT_GE(walk.Reached(), until) << "seed " << kSeed << ", case " << n;
    }
    ASSERT_TRUE(walk.Ended()) << "seed " << kSeed << ", case " << n;

    // Handed out in the order of the whole walk, and among them every value that is wanted.
    std::size_t at = 0;
    for (const Selection v : handed) {
      while (at < all.size() && !(all[at] == v)) ++at;
      ASSERT_LT(at, all.size()) << "seed " << kSeed << ", case " << n << ": " << c.text;
      ++at;
    }
    std::vector<Selection> equal;
    for (const Selection v : handed) {
      if (RefUpperCaseText(std::string_view(c.text).substr(v.start, v.length)) == wanted)
        equal.push_back(v);
    }
    ASSERT_EQ(equal, expected) << "seed " << kSeed << ", case " << n << ", wanted " << wanted
                               << ": " << c.text;
  }
}

TEST(ValueWalk, ContinuesInAChangedTextFromTheGivenSelection) {
  const ColorTable& table = ExampleTable();
  const std::string original = "color=#abcdef color=navy";
  ValueWalk walk(original, Reach::Color(table));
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
