// Convert-all walked in stretches on several threads hands out exactly the replacements of the
// engine's own walk, wherever the stretches are cut and however many threads walk them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/conversion.h"
#include "colour/upper_case.h"
#include "colour/value_walk.h"
#include "tests/colour/reference/random_documents.h"
#include "tests/colour/search_cases.h"

namespace tintel::testing {
namespace {

std::vector<Selection> Planned(std::string_view text, std::string_view code,
                               std::string_view before, const ColorTable& table) {
  std::vector<Selection> planned;
  for (const Replacement& r : PlanConvertAll(text, OneChange(code, before), Reach::Color(table)))
    planned.push_back({r.start, r.length});
  return planned;
}

std::vector<Selection> InParallel(std::string_view text, std::string_view code,
                                  std::string_view before, const ColorTable& table, unsigned jobs,
                                  std::size_t chunkBytes) {
  std::vector<Selection> found;
  // The bytes handed with the values are the values' own, one after the other.
  std::string bytes, expected;
  const int error = ConvertAllInParallel(
      text, OneChange(code, before), Reach::Color(table), jobs, chunkBytes,
      [&](std::span<const ChangedValue> values, std::string_view handed) {
        for (const ChangedValue& v : values) {
          found.push_back(v.value);
          expected += text.substr(v.value.start, v.value.length);
        }
        bytes += handed;
        return 0;
      },
      {}, true);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(bytes, expected) << jobs << " threads, stretches of " << chunkBytes;
  return found;
}

std::string Describe(const std::vector<Selection>& values) {
  std::string text;
  for (const Selection& v : values)
    text += std::to_string(v.start) + "+" + std::to_string(v.length) + " ";
  return text;
}

TEST(ParallelConversion, GivesTheEngineWalksReplacementsOnRandomDocuments) {
  RandomDocuments documents(20240611);
  // Codes ending in C write a word COLOR's first letter at every value they replace.
  const std::string codes[] = {"00FF00", "ABCDEF", "C0000C", "OLOR00", "123456"};
  for (int round = 0; round < 1500; ++round) {
    RandomCase c = documents.Next();
    // Several documents in one, so that stretches fall between and inside their values.
    for (int more = 0; more < 3; ++more) c.text += documents.Next().text;
    // Before is one of the document's own values, so that replacements happen.
    const std::vector<Selection> values = WholeWalk(c.text, c.table);
    std::string before = "FF0000";
    if (!values.empty()) {
      const Selection pick = values[documents.Uniform(0, values.size() - 1)];
      before = UpperCase(std::string_view(c.text).substr(pick.start, pick.length));
    }
    const std::string& code = codes[documents.Uniform(0, std::size(codes) - 1)];
    const std::size_t chunkBytes = documents.Uniform(1, 96);
    const auto jobs = static_cast<unsigned>(documents.Uniform(1, 4));
    const std::vector<Selection> expected = Planned(c.text, code, before, c.table);
    ASSERT_EQ(InParallel(c.text, code, before, c.table, jobs, chunkBytes), expected)
        << "round " << round << ", before " << before << ", code " << code << ", stretches of "
        << chunkBytes << ", expected " << Describe(expected);
  }
}

// Where a replaced value's last character begins a word COLOR, the code overwrites that word
// and convert-all goes on otherwise than the plain walk; from there the engine's walk is used.
TEST(ParallelConversion, FollowsTheEngineWhereTheCodeOverwritesAWordColor) {
  const ColorTable table = ColorTable::FromFileText("FF0000:RED\r\n");
  std::string text;
  for (int i = 0; i < 40; ++i) text += "<b color=fffffcolor=fffffc> <i color=red> ";
  const std::string before = "FFFFFC";
  // The case holds what it is meant to: the plain walk replaces more than convert-all does.
  std::vector<Selection> plainReplaced;
  ValueWalk walk(text, Reach::Color(table));
  while (const std::optional<Selection> v = walk.Next()) {
    if (UpperCase(std::string_view(text).substr(v->start, v->length)) == before)
      plainReplaced.push_back(*v);
  }
  ASSERT_NE(Planned(text, "00FF00", before, table), plainReplaced);
  for (const std::string code : {"00FF00", "C0000C"}) {
    const std::vector<Selection> expected = Planned(text, code, before, table);
    ASSERT_FALSE(expected.empty());
    for (const std::size_t chunkBytes : {1, 7, 50, 200, 4096}) {
      EXPECT_EQ(InParallel(text, code, before, table, 3, chunkBytes), expected)
          << code << ", stretches of " << chunkBytes;
    }
  }
  // The other values of the page are still found; red is replaced in every stretch.
  const std::vector<Selection> reds = Planned(text, "00FF00", "RED", table);
  EXPECT_EQ(reds.size(), 40u);
  EXPECT_EQ(InParallel(text, "00FF00", "RED", table, 4, 64), reds);
}

TEST(ParallelConversion, StopsAtTheSinksFailureAndReturnsIt) {
  const ColorTable table = ColorTable::FromFileText("FF0000:RED\r\n");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "<font color=red>x</font> ";
  int calls = 0;
  const int error = ConvertAllInParallel(text, OneChange("00FF00", "RED"), Reach::Color(table), 4,
                                         100, [&](std::span<const ChangedValue>, std::string_view) {
                                           ++calls;
                                           return calls == 3 ? 32 : 0;
                                         });
  EXPECT_EQ(error, 32);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace tintel::testing
