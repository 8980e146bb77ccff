// The count of the CSS reach's values by code, reused from one text to the next: what a count
// cleared gives for a text is what a fresh count gives, row by row and form by form.

#include "colour/css_colour_count.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/css_reach.h"

namespace tintel {
namespace {

// The rows as ForEachRow hands them, written out as Rows() would make them.
std::vector<std::string> Handed(CssColourCount& count) {
  std::vector<std::string> rows;
  count.ForEachRow([&](std::size_t i, std::uint32_t rgb, std::size_t first,
                       std::span<const CssColourCount::FormCount> forms) {
    std::string row = std::to_string(i) + " " + std::to_string(rgb) + " @" + std::to_string(first);
    for (const CssColourCount::FormCount& form : forms)
      row += " " + std::string(form.value) + "=" + std::to_string(form.count) +
             (form.clipped ? "!" : "");
    rows.push_back(row);
  });
  return rows;
}

std::vector<std::string> Made(const std::vector<CssColourRow>& made) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < made.size(); ++i) {
    const CssColourRow& r = made[i];
    const std::uint32_t rgb = static_cast<std::uint32_t>(std::stoul(r.code, nullptr, 16));
    std::string row =
        std::to_string(i) + " " + std::to_string(rgb) + " @" + std::to_string(r.first);
    for (const CssColourForm& form : r.forms)
      row += " " + form.value + "=" + std::to_string(form.count);
    rows.push_back(row);
  }
  return rows;
}

void CountInto(CssColourCount& count, const std::string& text, const ColorTable& table) {
  const CssValues values(text, table, CssDocument::kStyleSheet);
  values.All().ForEachRun([&](std::span<const CssValue> run) { count.Add(text, run); });
}

TEST(CssColourCount, ACountClearedCountsTheNextTextAsAFreshOneDoes) {
  const ColorTable table({"FF0000:RED", "000080:NAVY"});
  // The first text has many rows and forms, so that its tables grow past their first size.
  std::string built;
  for (int i = 0; i < 3000; ++i) built += "a { color: #" + std::to_string(100000 + i) + " }\n";
  const std::string first = built;
  const std::string second =
      "a { color: red; fill: #f00; stroke: red } b { color: navy; fill: rgb(255 0 0) }\n"
      "c { color: #000080; border-color: #F00; outline-color: red }";
  const std::string third = "a { color: oklch(0.7 0.4 150); fill: #f00 }";

  CssColourCount reused;
  for (const std::string* text : {&first, &second, &third, &second}) {
    SCOPED_TRACE(text->substr(0, 30));
    reused.Clear();
    CountInto(reused, *text, table);
    CssColourCount fresh;
    CountInto(fresh, *text, table);
    const std::vector<std::string> handed = Handed(reused);
    EXPECT_EQ(handed.size(), reused.RowCount());
    // Clipping is the forms'; Made leaves it out, so it is left out here too for the match.
    std::vector<std::string> plain;
    for (std::string row : handed) {
      std::erase(row, '!');
      plain.push_back(row);
    }
    EXPECT_EQ(plain, Made(fresh.Rows()));
  }
  // The clipped value of the third text is handed as such.
  reused.Clear();
  CountInto(reused, third, table);
  const std::vector<std::string> handed = Handed(reused);
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_NE(handed[0].find("oklch(0.7 0.4 150)=1!"), std::string::npos) << handed[0];
}

}  // namespace
}  // namespace tintel
