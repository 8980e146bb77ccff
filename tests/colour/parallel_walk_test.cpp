// The walk found in stretches on several threads hands out exactly the values of the walk over
// the whole text, wherever the stretches are cut and however many threads walk them.
#include "colour/parallel_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/color_table.h"
#include "tests/colour/search_cases.h"

namespace tintel::testing {
namespace {

std::string Describe(const std::vector<Selection>& values) {
  std::string text;
  for (const Selection& v : values) {
    text += std::to_string(v.start) + "+" + std::to_string(v.length) + " ";
  }
  return text;
}

TEST(ParallelWalk, GivesTheWholeWalkOnRandomDocuments) {
  RandomDocuments documents(20261220);
  for (int round = 0; round < 1500; ++round) {
    RandomCase c = documents.Next();
    // Several documents in one, so that stretches fall between and inside their values.
    for (int more = 0; more < 3; ++more) c.text += documents.Next().text;
    const std::size_t chunkBytes = documents.Uniform(1, 96);
    const auto jobs = static_cast<unsigned>(documents.Uniform(1, 4));
    // Every value, or only those of even length: what is not kept still leads the walk.
    const bool every = documents.Uniform(0, 1) == 0;
    ParallelWalkRules rules;
    if (!every) rules.keep = [](Selection value) { return value.length % 2 == 0; };
    // Whatever is told reached has gone out: no value kept before it comes later.
    std::size_t reached = 0;
    bool late = false;
    // With no rules at all, one thread takes a walk of its own.
    if (!every || documents.Uniform(0, 1) == 0)
      rules.reached = [&](std::size_t at) { reached = std::max(reached, at); };
    std::vector<Selection> expected;
    for (const Selection& v : WholeWalk(c.text, c.table)) {
      if (every || v.length % 2 == 0) expected.push_back(v);
    }
    std::vector<Selection> found;
    const ParallelWalkEnd end = WalkInParallel(
        c.text, Reach::Color(c.table), jobs, chunkBytes,
        [&](std::span<const Selection> values) {
          late = late || values.front().start < reached;
          found.insert(found.end(), values.begin(), values.end());
          return 0;
        },
        rules);
    ASSERT_EQ(end.error, 0);
    ASSERT_FALSE(end.left);
    ASSERT_EQ(found, expected) << "round " << round << ", stretches of " << chunkBytes << ", "
                               << jobs << " threads, expected " << Describe(expected);
    ASSERT_FALSE(late) << "round " << round;
  }
}

// A sink that stops the walk, and a value where the walk is left, end it there; nothing more
// comes after either, whatever the threads had walked ahead.
TEST(ParallelWalk, EndsWhereTheSinkStopsItOrTheWalkIsLeft) {
  const ColorTable table = ColorTable::FromFileText("FF0000:RED\r\n");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "<font color=red> <b color=#00ff00> ";
  const std::vector<Selection> all = WholeWalk(text, table);
  ASSERT_EQ(all.size(), 400u);
  for (const unsigned jobs : {1u, 4u}) {
    std::vector<Selection> found;
    const ParallelWalkEnd stopped =
        WalkInParallel(text, Reach::Color(table), jobs, 50, [&](std::span<const Selection> values) {
          found.insert(found.end(), values.begin(), values.end());
          return found.size() >= 100 ? 7 : 0;
        });
    EXPECT_EQ(stopped.error, 7);
    ASSERT_GE(found.size(), 100u);
    EXPECT_EQ(found, std::vector<Selection>(all.begin(), all.begin() + found.size()));

    found.clear();
    const Selection leaveAt = all[250];
    ParallelWalkRules rules;
    rules.leave = [&](Selection value) { return value == leaveAt; };
    const ParallelWalkEnd left = WalkInParallel(
        text, Reach::Color(table), jobs, 50,
        [&](std::span<const Selection> values) {
          found.insert(found.end(), values.begin(), values.end());
          return 0;
        },
        rules);
    EXPECT_EQ(left.error, 0);
    EXPECT_TRUE(left.left);
    EXPECT_EQ(found, std::vector<Selection>(all.begin(), all.begin() + 251));
  }
}

// The walk that hands its stretches' lists over gives, from where each list's values begin, the
// values, tags and bytes the walk that keeps its lists hands out, wherever the stretches are cut,
// the join goes on past a stretch's first values, or the walk is left.
TEST(ParallelWalk, HandsOverWhatTheTaggedWalkGives) {
  RandomDocuments documents(20270102);
  struct Walked {
    std::vector<Selection> values;
    std::vector<std::uint32_t> tags;
    std::string bytes;
    bool left = false;
  };
  const auto show = [](const Walked& w) {
    std::string text = Describe(w.values) + (w.left ? "left\n" : "\n");
    for (const std::uint32_t tag : w.tags) text += std::to_string(tag) + " ";
    return text + "\n" + w.bytes;
  };
  int joinedPast = 0;  // rounds in which a list was handed over from past its first value
  int leftRounds = 0;
  for (int round = 0; round < 1000; ++round) {
    RandomCase c = documents.Next();
    for (int more = 0; more < 3; ++more) c.text += documents.Next().text;
    const std::size_t chunkBytes = documents.Uniform(1, 96);
    const auto jobs = static_cast<unsigned>(documents.Uniform(1, 4));
    bool past = false;
    const ValueTagger tag = [](Selection value) {
      return value.length % 3 == 0 ? kNotTagged : static_cast<std::uint32_t>(value.start % 5);
    };
    // Left at the first value tagged 4 that begins past a third of the text, in half the rounds.
    const std::size_t third = documents.Uniform(0, 1) == 0 ? c.text.size() / 3 : c.text.size();
    const TaggedValueTest leave = [&](Selection value, std::uint32_t t) {
      return t == 4 && value.start >= third;
    };
    ParallelWalkRules rules;
    rules.bytes = documents.Uniform(0, 1) == 0;
    Walked expected;
    const ParallelWalkEnd kept = WalkInParallel(
        c.text, Reach::Color(c.table), jobs, chunkBytes,
        [&](std::span<const Selection> values, std::span<const std::uint32_t> tags,
            std::string_view bytes) {
          expected.values.insert(expected.values.end(), values.begin(), values.end());
          expected.tags.insert(expected.tags.end(), tags.begin(), tags.end());
          expected.bytes += bytes;
          return 0;
        },
        tag, rules, leave);
    expected.left = kept.left;
    Walked handed;
    const ParallelWalkEnd end = WalkInParallelHandingOver(
        c.text, Reach::Color(c.table), jobs, chunkBytes,
        [&](HandedValues&& values) {
          EXPECT_GT(values.size(), 0u);
          past = past || values.first > 0;
          EXPECT_EQ(values.tags.size(), values.values.size());
          handed.values.insert(handed.values.end(), values.values.begin() + values.first,
                               values.values.end());
          handed.tags.insert(handed.tags.end(), values.tags.begin() + values.first,
                             values.tags.end());
          handed.bytes += std::string_view(values.bytes).substr(values.firstByte);
          return 0;
        },
        tag, rules, leave);
    ASSERT_EQ(end.error, 0);
    handed.left = end.left;
    ASSERT_EQ(show(handed), show(expected))
        << "round " << round << ", stretches of " << chunkBytes << ", " << jobs << " threads";
    joinedPast += past ? 1 : 0;
    leftRounds += end.left ? 1 : 0;
  }
  // Seldom: where a stretch's own walk went otherwise than the whole walk at its first values.
  EXPECT_GT(joinedPast, 0);
  EXPECT_GT(leftRounds, 50);
}

}  // namespace
}  // namespace tintel::testing
