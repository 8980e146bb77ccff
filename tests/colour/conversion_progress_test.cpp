// What a convert-all tells its progress hook while it walks the text.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "colour/color_table.h"
#include "colour/conversion.h"
#include "colour/memory_source_view.h"

namespace tintel::testing {
namespace {

ColorTable Table() { return ColorTable({"FF0000:RED", "0000FF:BLUE"}); }

// About 8 progress steps with a value every 50 bytes, every other one FF0000.
std::string LongPage() {
  std::string page;
  // The size is tested before each round, so the page ends at or just past eight stretches. A
  // round adds 51 bytes (a 20-byte cell tag and 31 of text) or 48 (a 17-byte font tag), so one
  // FF0000 comes every 99 bytes.
  for (int i = 0; page.size() < 8 * kWalkStretchBytes; ++i) {
    page += i % 2 == 0 ? "<td bgcolor=#ff0000>" : "<font color=blue>";
    page += "some text between the colours  ";
  }
  return page;
}

using Calls = std::vector<std::pair<std::size_t, std::size_t>>;

ConvertProgressHook Recording(Calls& calls) {
  // The hook keeps a reference, so the calls it fills must outlive it.
  return [&calls](std::size_t done, std::size_t total) { calls.emplace_back(done, total); };
}

TEST(ConvertProgress, ReportsTheWalkInOrderAndItsEnd) {
  const std::string page = LongPage();
  const ColorTable table = Table();
  Calls calls;
  MemorySourceView view(page);
  Conversion conversion;
  const PaletteEffects effects =
      conversion.Convert(view, "00FF00", "FF0000", true, Reach::Color(table), Recording(calls));
  // At one match per 99 bytes, more than 80,000 replacements take a page of over 7.9 million
  // bytes, so the walk below is a long one.
  ASSERT_GT(effects.replaced, 80'000u);

  ASSERT_GE(calls.size(), 8u);  // at least every step of the eight
  EXPECT_EQ(calls.back(), std::make_pair(page.size(), page.size()));
  // Starting from 0 holds the first report to the same limit as the later ones: it may pass a
  // whole stretch by 64 bytes at most.
  std::size_t previous = 0;
  for (const auto& [done, total] : calls) {
    EXPECT_EQ(total, page.size());
    EXPECT_GE(done, previous);
    EXPECT_LE(done - previous, kWalkStretchBytes + 64);
    previous = done;
  }

  // The hook changes nothing of the result.
  MemorySourceView plain(page);
  Conversion without;
  without.Convert(plain, "00FF00", "FF0000", true, Reach::Color(table));
  EXPECT_EQ(view.Text(), plain.Text());
  EXPECT_EQ(view.SelStart(), plain.SelStart());
  EXPECT_EQ(without.UndoSelStart(), conversion.UndoSelStart());
}

TEST(ConvertProgress, ReportsTheEndAlsoWhenNothingMatches) {
  const std::string page = "<p>no colour at all</p><td bgcolor=#0000ff>";
  Calls calls;
  const std::vector<Replacement> none =
      PlanConvertAll(page, OneChange("00FF00", "FF0000"), Reach::Color(Table()), Recording(calls));
  EXPECT_TRUE(none.empty());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_pair(page.size(), page.size()));
}

TEST(ConvertProgress, SingleModeAndRejectedCodesReportNothing) {
  Calls calls;
  MemorySourceView view("color=#ff0000", 7, 6);
  Conversion conversion;
  conversion.Convert(view, "00FF00", "FF0000", false, Reach::Color(Table()), Recording(calls));
  // The code has five characters, one too few, so not even the final report comes, although
  // convert-all is asked for.
  conversion.Convert(view, "00FF0", "FF0000", true, Reach::Color(Table()), Recording(calls));
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace tintel::testing
