// The walk found in stretches on several threads hands out exactly the values of the walk over
// the whole text, wherever the stretches are cut and however many threads walk them.
#include "colour/parallel_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

}  // namespace
}  // namespace tintel::testing
