// The count of colours: every value the walk selects, one row per written value upper-cased,
// with what the palette would show for it and whether convert-all reaches it.

#include "colour/colour_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"
#include "tests/colour/search_cases.h"

namespace tintel::testing {
namespace {

// A row as "VALUE CODE COUNT @FIRST" with " all" when convert-all reaches it.
std::string Describe(const ColourRow& row) {
  std::string s = row.value + " " + row.code + " " + std::to_string(row.count) + " @" +
                  std::to_string(row.first.offset);
  if (row.convertAllReaches) s += " all";
  return s;
}

std::vector<std::string> DescribeRows(const ColourCount& count) {
  std::vector<std::string> described;
  for (const ColourRow& row : count.Rows()) described.push_back(Describe(row));
  return described;
}

TEST(ColourCount, GroupsTheWalkedValuesByTheirUpperCasedText) {
  const struct {
    const char* text;
    std::vector<std::string> rows;  // in the order of their first occurrence
    std::size_t codes;
  } cases[] = {
      {"", {}, 0},
      {"no colour here", {}, 0},
      // Bare, "#" and quoted forms of one code are one row; the name of that code another,
      // which convert-all from FF0000 does not reach.
      {"<font color=red>a</font><td bgcolor=\"#ff0000\" color=FF0000 color=\"ff0000\" color=RED",
       {"RED FF0000 2 @12", "FF0000 FF0000 3 @38 all"},
       1},
      // A name that is the start of a longer one, earlier in the table: the walk selects the
      // shorter name, so the longer one is never counted.
      {"color=blueviolet color=blue color=BlueViolet", {"BLUE 0000FF 3 @6"}, 1},
      // A six-letter name is a name all the same: shown as its code, converted one by one.
      {"color=silver color=#c0c0c0", {"SILVER C0C0C0 1 @6", "C0C0C0 C0C0C0 1 @20 all"}, 1},
      {"color=\"#FFffff\" color=white color=WHITE",
       {"FFFFFF FFFFFF 1 @8 all", "WHITE FFFFFF 2 @22"},
       1},
      // Values the walk skips: a COLOR behind another before its value, a COLOR inside the
      // last value, a table name with a lower-case letter, and an entry without a colon.
      {"color=color=ff0000 color=#abcdef color=x",
       {"FF0000 FF0000 1 @12 all", "ABCDEF ABCDEF 1 @26 all"},
       2},
      {"color=lime color=nocolon color=navy", {"NAVY 000080 1 @31"}, 1},
  };
  for (const auto& c : cases) {
    ColourCount count;
    EXPECT_TRUE(count.Add(c.text, Reach::Color(ExampleTable())));
    EXPECT_EQ(DescribeRows(count), c.rows) << c.text;
    const ColourTotals totals = count.Totals();
    EXPECT_EQ(totals.codes, c.codes) << c.text;
    EXPECT_EQ(totals.values, c.rows.size()) << c.text;
  }
}

TEST(ColourCount, ShowsTheSwatchAsTheBeforeColourWould) {
  ColourCount count;
  count.Add("color=silver color=#0a0b0c color=navy color=blueviolet", Reach::Color(ExampleTable()));
  for (const ColourRow& row : count.Rows()) {
    const std::optional<BeforeColour> shown = ShowBeforeColor(row.value, ExampleTable());
    ASSERT_TRUE(shown);
    EXPECT_EQ(row.code, shown->code);
    EXPECT_EQ(row.colour, shown->colour) << row.value;
  }
}

TEST(ColourCount, AddsSeveralDocumentsAndSortsTheRows) {
  ColourCount count;
  count.Add("color=navy color=ff0000 color=blue", Reach::Color(ExampleTable()), 0);
  count.Add("color=red color=#FF0000 color=white color=red color=0000ff",
            Reach::Color(ExampleTable()), 1);
  auto describe = [&](const std::vector<std::uint32_t>& order) {
    std::vector<std::string> described;
    for (const std::uint32_t i : order) {
      const ColourRow row = count.Row(i);
      EXPECT_EQ(count.CountOf(i), row.count);
      described.push_back(Describe(row) + " in " + std::to_string(row.first.document));
    }
    return described;
  };
  EXPECT_EQ(describe(count.OrderByCount()),
            (std::vector<std::string>{"FF0000 FF0000 2 @17 all in 0", "RED FF0000 2 @6 in 1",
                                      "0000FF 0000FF 1 @52 all in 1", "BLUE 0000FF 1 @30 in 0",
                                      "NAVY 000080 1 @6 in 0", "WHITE FFFFFF 1 @30 in 1"}));
  EXPECT_EQ(describe(count.OrderByCode()),
            (std::vector<std::string>{"NAVY 000080 1 @6 in 0", "0000FF 0000FF 1 @52 all in 1",
                                      "BLUE 0000FF 1 @30 in 0", "FF0000 FF0000 2 @17 all in 0",
                                      "RED FF0000 2 @6 in 1", "WHITE FFFFFF 1 @30 in 1"}));
  EXPECT_EQ(count.Totals().codes, 4u);
  EXPECT_EQ(count.Totals().occurrences, 8u);
}

TEST(ColourCount, StopsWhenAsked) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "color=red ";
  // Walked here and on a second thread.
  for (const std::size_t aside : {ColourCount::kWalkAsideFrom, std::size_t{0}}) {
    std::atomic<bool> stop = true;
    ColourCount count;
    count.WalkAsideFrom(aside);
    count.WalkOn(3);
    EXPECT_FALSE(count.Add(text, Reach::Color(ExampleTable()), 0, &stop));
    stop = false;
    ColourCount whole;
    whole.WalkAsideFrom(aside);
    whole.WalkOn(3);
    EXPECT_TRUE(whole.Add(text, Reach::Color(ExampleTable()), 0, &stop));
    EXPECT_EQ(whole.Totals().occurrences, 5000u);
  }
}

// A text of many chunks of values, walked on a second thread and counted into a count that
// already holds rows, and again after a clear: the same rows, places and occurrences as when
// walked here.
TEST(ColourCount, WalkingOnASecondThreadCountsTheSame) {
  RandomDocuments random(0x2b2b);
  std::string text;
  while (text.size() < 400'000) {
    const RandomCase c = random.Next();
    text += c.text;
    text += " color=#";
    text += std::to_string(100000 + text.size() % 900000);
    text += ' ';
  }
  auto describe = [](const ColourCount& count) {
    std::vector<std::string> all = DescribeRows(count);
    for (const ValueOccurrence& o : count.Occurrences())
      all.push_back(std::to_string(o.offset) + "+" + std::to_string(o.length) + ":" +
                    std::to_string(o.row));
    return all;
  };
  ColourCount here(true);
  here.Add("color=navy color=red", Reach::Color(ExampleTable()), 0);
  ASSERT_TRUE(here.Add(text, Reach::Color(ExampleTable()), 1));
  ASSERT_GT(here.Totals().occurrences, 10'000u);
  ColourCount aside(true);
  aside.WalkAsideFrom(0);
  aside.WalkOn(3);
  for (int round = 0; round < 2; ++round) {
    aside.Clear();
    aside.Add("color=navy color=red", Reach::Color(ExampleTable()), 0);
    ASSERT_TRUE(aside.Add(text, Reach::Color(ExampleTable()), 1));
    EXPECT_EQ(describe(aside), describe(here)) << "round " << round;
    EXPECT_EQ(aside.Totals().codes, here.Totals().codes);
    EXPECT_EQ(aside.OrderByCount(), here.OrderByCount());
  }
  // The listing by count gives each row's own count, value and code, in that order.
  here.Add("color=blueviolet color=silver color=blueviolet", Reach::Color(ExampleTable()), 2);
  const std::vector<std::uint32_t> order = here.OrderByCount();
  std::size_t k = 0;
  here.ListByCount(
      [&](std::uint32_t row, std::size_t n, std::string_view value, std::string_view code) {
        ASSERT_LT(k, order.size());
        EXPECT_EQ(row, order[k]) << k;
        const ColourRow expected = here.Row(row);
        EXPECT_EQ(n, expected.count) << expected.value;
        EXPECT_EQ(value, expected.value);
        EXPECT_EQ(code, expected.code) << expected.value;
        ++k;
      });
  EXPECT_EQ(k, order.size());
}

// On one thread a large text is counted where it is walked, with the same rows.
TEST(ColourCount, OneWalkThreadCountsTheSame) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "color=#" + std::to_string(100000 + i % 977) + " color=red ";
  ColourCount aside(true), one(true);
  aside.WalkAsideFrom(0);
  aside.WalkOn(3);
  one.WalkAsideFrom(0);
  one.WalkOn(1);
  ASSERT_TRUE(aside.Add(text, Reach::Color(ExampleTable())));
  ASSERT_TRUE(one.Add(text, Reach::Color(ExampleTable())));
  EXPECT_EQ(DescribeRows(one), DescribeRows(aside));
  EXPECT_EQ(one.OrderByCount(), aside.OrderByCount());
  EXPECT_EQ(one.Occurrences().size(), aside.Occurrences().size());
}

// Many rows are sorted in pieces on several threads and merged: the order is the one the rule
// gives (most counted first, then by value byte for byte), whatever the number of threads.
TEST(ColourCount, ManyRowsAreOrderedByTheRuleOnEveryThreadCount) {
  std::string text;
  char value[16];
  for (int i = 0; i < 300'000; ++i) {
    // Codes in no order, each written one to three times, some names among them.
    std::snprintf(value, sizeof value, "%06X", static_cast<unsigned>(i) * 2654435761u >> 8);
    for (int k = 0; k <= i % 3; ++k) text += std::string(" color=") + value;
    if (i % 1000 == 0) text += " color=navy color=Red";
  }
  ColourCount one;
  one.WalkOn(1);
  ASSERT_TRUE(one.Add(text, Reach::Color(ExampleTable())));
  const std::vector<ColourRow> rows = one.Rows();
  ASSERT_GT(rows.size(), 250'000u);
  std::vector<std::uint32_t> expected(rows.size());
  for (std::uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
  std::sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (rows[a].count != rows[b].count) return rows[a].count > rows[b].count;
    return rows[a].value < rows[b].value;
  });
  EXPECT_TRUE(one.OrderByCount() == expected);
  for (const unsigned threads : {3u, 8u, 16u}) {
    ColourCount many;
    many.WalkOn(threads);
    ASSERT_TRUE(many.Add(text, Reach::Color(ExampleTable())));
    EXPECT_TRUE(many.OrderByCount() == expected) << threads << " threads";
  }
}

// The walk beside the count hands its values over in chunks of a thousand or so, found on
// several threads a stretch at a time: counts that end on a chunk's end, or walk many stretches,
// see every value the walk selects once, in order.
TEST(ColourCount, WalkedBesideItSeesEveryValueAtChunkAndStretchEnds) {
  for (const std::size_t values :
       {std::size_t{1023}, std::size_t{1024}, std::size_t{2048}, std::size_t{300'000}}) {
    std::string text;
    for (std::size_t i = 0; i < values; ++i) text += i % 3 == 0 ? "color=navy " : "color=red ";
    ColourCount aside(true);
    aside.WalkAsideFrom(0);
    aside.WalkOn(3);
    ASSERT_TRUE(aside.Add(text, Reach::Color(ExampleTable())));
    ASSERT_EQ(aside.Occurrences().size(), values);
    std::size_t at = 0;
    for (const ValueOccurrence& o : aside.Occurrences()) {
      at = text.find('=', at) + 1;
      ASSERT_EQ(o.offset, at) << values << " values";
    }
    EXPECT_EQ(aside.Totals().occurrences, values);
  }
}

TEST(ColourCount, AgreesWithCountingTheLiteralWalk) {
  constexpr std::uint32_t kSeed = 0x5c07;
  RandomDocuments random(kSeed);
  for (int n = 0; n < 5000; ++n) {
    const RandomCase c = random.Next();
    const std::vector<Selection> walked = RefWalk(c.text, c.table);

    // The literal count: each value upper-cased whole, as the reference does it, counted in
    // a map; shown and compared as the palette and convert-all do.
    std::vector<std::string> order;
    std::map<std::string, ColourRow> expected;
    std::vector<std::uint32_t> rowOfValue;
    for (const Selection& v : walked) {
      const std::string value = c.text.substr(v.start, v.length);
      const std::string upper = RefUpperCaseText(value);
      auto [it, added] = expected.try_emplace(upper);
      if (added) {
        order.push_back(upper);
        const BeforeColour shown = ShowBeforeColor(value, c.table).value_or(BeforeColour{});
        it->second = {upper, shown.code,   shown.colour,
                      0,     {0, v.start}, NormaliseCodeText(shown.code) == upper};
      }
      ++it->second.count;
      rowOfValue.push_back(
          static_cast<std::uint32_t>(std::find(order.begin(), order.end(), upper) - order.begin()));
    }
    std::set<std::string> codes;
    std::vector<std::string> want;
    for (const std::string& value : order) {
      want.push_back(Describe(expected[value]) + " " + std::to_string(expected[value].colour));
      if (!expected[value].code.empty()) codes.insert(expected[value].code);
    }

    ColourCount count(true);
    if (n % 2 == 1) count.WalkAsideFrom(0);
    count.WalkOn(3);
    ASSERT_TRUE(count.Add(c.text, Reach::Color(c.table)));
    std::vector<std::string> got;
    for (const ColourRow& row : count.Rows()) {
      got.push_back(Describe(row) + " " + std::to_string(row.colour));
    }
    ASSERT_EQ(got, want) << "seed " << kSeed << ", case " << n << ": " << c.text;
    ASSERT_EQ(count.Totals().codes, codes.size()) << "case " << n << ": " << c.text;
    ASSERT_EQ(count.Totals().occurrences, walked.size());
    ASSERT_EQ(count.Occurrences().size(), walked.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
      const ValueOccurrence& o = count.Occurrences()[i];
      ASSERT_EQ((Selection{o.offset, o.length}), walked[i]) << "case " << n;
      ASSERT_EQ(o.row, rowOfValue[i]) << "case " << n;
    }
  }
}

}  // namespace
}  // namespace tintel::testing
