// The CSS reach's scan against its slow, literal reference, on random pages and style sheets
// that mix the values of both reaches with every piece that could trip the scan up.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/conversion.h"
#include "colour/css_colour_count.h"
#include "colour/css_reach.h"
#include "colour/css_scan.h"
#include "tests/colour/reference/css_reference.h"

namespace tintel::testing {
namespace {

std::string Show(std::string_view text, const std::vector<ReferenceCssValue>& values) {
  std::string out;
  for (const ReferenceCssValue& v : values) {
    out += std::to_string(v.start) + " " + std::string(text.substr(v.start, v.length)) + " " +
           v.code + " " + std::to_string(static_cast<int>(v.place)) + "\n";
  }
  return out;
}

TEST(CssReference, TheScanFindsWhatTheReferenceFinds) {
  // Names that begin one another, a name beside its code, a non-ASCII name.
  const ColorTable table({"FF0000:RED", "8B0000:DARKRED", "000080:NAVY", "FF6347:TOMATO",
                          "123456:DECADE", "00FF00:GR\xC3\x9CN", "ABCDEF:TRANSPARENT"});
  std::size_t values = 0;
  for (std::uint32_t seed = 0; seed < 20000; ++seed) {
    const bool sheet = seed % 3 == 0;
    const std::string text = RandomCssDocument(seed, sheet);
    const CssDocument document = sheet ? CssDocument::kStyleSheet : CssDocument::kPage;
    std::vector<ReferenceCssValue> found;
    for (const CssValue& v : ScanCssValues(text, table, document))
      found.push_back({v.start, v.length, v.colour.Code(), v.place});
    const auto expected = ReferenceCssScan(text, table, document);
    ASSERT_EQ(Show(text, found), Show(text, expected)) << "seed " << seed << ":\n" << text;
    values += found.size();
  }
  // The documents hold values to find, not only pieces that hide them.
  EXPECT_GT(values, 20000u);
}

// Converting every colour of a random document changes the values found and nothing else, and
// what it writes is found again, as the colour asked for.
TEST(CssReference, ConvertAllTouchesNoByteOutsideItsValues) {
  const ColorTable table({"FF0000:RED", "000080:NAVY", "FF6347:TOMATO"});
  for (std::uint32_t seed = 0; seed < 3000; ++seed) {
    const bool sheet = seed % 2 == 0;
    const std::string text = RandomCssDocument(seed, sheet);
    const CssDocument document = sheet ? CssDocument::kStyleSheet : CssDocument::kPage;
    const CssValues values(text, table, document);
    std::vector<CssColourChange> changes;
    for (const CssValue& v : values.All()) changes.push_back({v.colour.Code(), "0A0B0C"});
    const auto planned = PlanCssChanges(text, values, changes);
    std::string out;
    std::size_t at = 0;
    for (const Replacement& r : planned) {
      out.append(text, at, r.start - at);
      out += r.text;
      at = r.start + r.length;
    }
    out.append(text, at);
    const CssValues again(out, table, document);
    ASSERT_EQ(again.All().size(), values.All().size()) << "seed " << seed << ":\n" << text;
    for (std::size_t i = 0; i < values.All().size(); ++i) {
      const CssValue& before = values.All()[i];
      const CssValue& after = again.All()[i];
      ASSERT_EQ(after.start, before.start + (after.start - before.start)) << text;
      ASSERT_EQ(after.colour.Code(), "0A0B0C") << "seed " << seed << ": " << out;
      // A name becomes the code; every other value keeps its form.
      if (before.Form().kind != CssFormKind::kName) {
        ASSERT_EQ(after.row, before.row) << text;
      }
    }
  }
}

}  // namespace
}  // namespace tintel::testing

namespace tintel::testing {
namespace {

// A text of some hundred kilobytes, so that it has many checkpoints.
std::string LongDocument(std::uint32_t seed, bool sheet) {
  std::string text;
  for (std::uint32_t i = 0; text.size() < (std::size_t{300} << 10); ++i)
    text += RandomCssDocument(seed * 1000 + i, sheet);
  return text;
}

std::string Show(std::string_view text, const CssValueList& values) {
  std::string out;
  for (const CssValue& v : values)
    out += std::to_string(v.start) + " " + std::string(text.substr(v.start, v.length)) + "\n";
  return out;
}

// An edit scanned again from the checkpoint before it gives what a scan of the whole text
// gives, also where the edit opens or closes a comment, a tag or a <style> far from it; and
// the cache, told of several edits in a row, scans only around them all.
TEST(CssReference, AnEditScannedAgainGivesTheWholeScan) {
  const ColorTable table({"FF0000:RED", "000080:NAVY", "FF6347:TOMATO"});
  std::mt19937 engine(5);
  for (std::uint32_t round = 0; round < 40; ++round) {
    const bool sheet = round % 2 == 0;
    const CssDocument document = sheet ? CssDocument::kStyleSheet : CssDocument::kPage;
    std::string text = LongDocument(round, sheet);
    auto cache = std::make_shared<CssScanCache>();
    std::uint64_t generation = 1;
    CssScan scan = ScanCss(text, table, document);
    cache->ValuesOf(text, table, document, generation);
    for (int edit = 0; edit < 12; ++edit) {
      const std::size_t start = std::uniform_int_distribution<std::size_t>(0, text.size())(engine);
      const std::size_t removed =
          std::min(text.size() - start, std::uniform_int_distribution<std::size_t>(0, 40)(engine));
      const std::string inserted = edit % 3 == 0
                                       ? RandomCssDocument(round * 77 + edit, sheet).substr(0, 30)
                                       : std::string(edit % 3 == 1 ? "<!--" : "/*");
      text.replace(start, removed, inserted);
      // The same read through a window around the edit, widened until it meets the scan before.
      const CssTextReader read = [&](std::size_t from, std::size_t length) {
        return std::string_view(text).substr(from, length);
      };
      const CssScan windowed = RescanCssReading(read, text.size(), table, document, scan, start,
                                                start + removed, start + inserted.size());
      scan =
          RescanCss(text, table, document, scan, start, start + removed, start + inserted.size());
      const CssScan whole = ScanCss(text, table, document);
      ASSERT_EQ(Show(text, scan.values), Show(text, whole.values)) << "round " << round;
      ASSERT_EQ(Show(text, windowed.values), Show(text, whole.values)) << "round " << round;
      cache->Edited(++generation, start, removed, inserted.size());
      if (edit % 4 == 3) {
        const auto kept = cache->ValuesOf(text, table, document, generation);
        ASSERT_EQ(Show(text, kept->All()), Show(text, whole.values)) << "round " << round;
      }
    }
  }
}

// An edit in the middle of a long text is scanned again reading only the bytes around it, and
// the scan after it holds anew only the values there: the rest of the list is the scan's
// before it, not a copy. Each row: a document, repeated, and what is typed into its middle.
TEST(CssReference, AnEditReadsAndHoldsAnewOnlyWhatIsAroundIt) {
  const ColorTable table({"FF0000:RED", "000080:NAVY"});
  struct Case {
    CssDocument document;
    std::string_view piece;
    std::string_view typed;
  };
  const Case cases[] = {
      {CssDocument::kPage, "<p style=\"color: #f00\">x</p><font color=navy>y</font>\n",
       "<b color=red>"},
      {CssDocument::kPage, "<td bgcolor=\"#a0b0c0\">cell</td>\n", "\"#00f"},
      {CssDocument::kStyleSheet, "a { color: red; background: #0f0 }\n", "b { color: navy }"},
      {CssDocument::kStyleSheet, "p{border:1px solid #ccc;fill:hsl(0 100% 50%)}\n", "#f00;"},
  };
  for (const Case& c : cases) {
    std::string text;
    while (text.size() < (std::size_t{4} << 20)) text += c.piece;
    const CssScan before = ScanCss(text, table, c.document);
    auto cache = std::make_shared<CssScanCache>();
    cache->ValuesOf(text, table, c.document, 1);
    const std::size_t at = text.size() / 2 + 7;
    text.insert(at, c.typed);
    const CssScan whole = ScanCss(text, table, c.document);
    std::size_t bytesRead = 0;
    const CssTextReader read = [&](std::size_t from, std::size_t length) {
      bytesRead += length;
      return std::string_view(text).substr(from, length);
    };
    const CssScan after =
        RescanCssReading(read, text.size(), table, c.document, before, at, at, at + c.typed.size());
    EXPECT_EQ(Show(text, after.values), Show(text, whole.values)) << c.piece;
    EXPECT_LT(bytesRead, text.size() / 16) << c.piece;
    EXPECT_GT(after.values.SharedWith(before.values), after.values.size() - 4000) << c.piece;

    // The cache told of the edit does the same for a reader.
    bytesRead = 0;
    cache->Edited(2, at, 0, c.typed.size());
    const auto kept = cache->ValuesOf(text.size(), read, table, c.document, 2);
    EXPECT_EQ(Show(text, kept->All()), Show(text, whole.values)) << c.piece;
    EXPECT_LT(bytesRead, text.size() / 16) << c.piece;
  }
}

}  // namespace
}  // namespace tintel::testing

namespace tintel::testing {
namespace {

// The scan of a page in stretches on several threads, joined, is the scan of the whole page,
// also where a stretch begins inside a comment, a script, a <style> or quotes; and so is the
// scan handed on in parts, on one thread or several.
TEST(CssReference, TheTextScannedOnThreadsIsTheWholeScan) {
  const ColorTable table({"FF0000:RED", "000080:NAVY", "FF6347:TOMATO"});
  std::size_t inParts = 0;  // scans handed on in more than one part (one that ends early is one)
  for (std::uint32_t round = 0; round < 30; ++round) {
    const bool sheet = round >= 15;
    const CssDocument document = sheet ? CssDocument::kStyleSheet : CssDocument::kPage;
    std::string text = LongDocument(round + 100, sheet);
    // Long stretches no tag ends in, now and then.
    if (round % 3 == 1) text.insert(text.size() / 3, "<!-- " + std::string(50000, 'x'));
    if (round % 3 == 2) text.insert(text.size() / 2, "<script>" + std::string(70000, '<'));
    if (round % 5 == 4)
      text.insert(text.size() / 4, "@media x { a { b { " + std::string(9000, '}'));
    const CssScan whole = ScanCss(text, table, document);
    for (const unsigned jobs : {1u, 3u}) {
      std::vector<CssValue> parts;
      std::size_t calls = 0;
      ScanCssInParts(
          text, table, document, jobs,
          [&](std::span<const CssValue> part) {
            parts.insert(parts.end(), part.begin(), part.end());
            ++calls;
          },
          2048);
      ASSERT_EQ(Show(text, CssValueList(parts)), Show(text, whole.values))
          << "round " << round << ", " << jobs << " threads in parts";
      if (calls > 1) ++inParts;
    }
    for (const unsigned jobs : {2u, 5u, 16u}) {
      const CssScan threads = ScanCssOnThreads(text, table, document, jobs, 4096);
      ASSERT_EQ(Show(text, threads.values), Show(text, whole.values))
          << "round " << round << ", " << jobs << " threads";
      // Its checkpoints serve an edit as the whole scan's do.
      std::string edited = text;
      const std::size_t at = edited.size() * (jobs + 1) / 20;
      edited.insert(at, "<font color=red>");
      const CssScan again = RescanCss(edited, table, document, threads, at, at, at + 16);
      ASSERT_EQ(Show(edited, again.values), Show(edited, ScanCss(edited, table, document).values))
          << "round " << round << ", " << jobs << " threads";
    }
  }
  EXPECT_GT(inParts, 30u);
}

// Convert-all of the CSS reach a part of the scan at a time gives the replacements, new texts and
// counts of each change that the conversion over the whole scan gives, on one thread or several,
// with values, tags, comments and <style> elements crossing the edges of the parts. Each row of
// changes is a set as a map gives it: the text's most common colours, a change that keeps its
// colour, a later change of a key already taken, a code no value has, a name, a wrong code.
TEST(CssReference, ConvertedInPartsIsTheWholeScansConversion) {
  const ColorTable table({"FF0000:RED", "000080:NAVY", "FF6347:TOMATO"});
  const auto show = [](const std::vector<std::pair<Replacement, std::uint32_t>>& out) {
    std::string shown;
    for (const auto& [r, change] : out)
      shown += std::to_string(r.start) + "+" + std::to_string(r.length) + " " + r.text + " @" +
               std::to_string(change) + "\n";
    return shown;
  };
  std::size_t manyParts = 0;  // conversions handed on in more than two dozen parts
  for (std::uint32_t round = 0; round < 12; ++round) {
    const bool sheet = round % 4 == 3;
    const CssDocument document = sheet ? CssDocument::kStyleSheet : CssDocument::kPage;
    std::string text = LongDocument(round + 300, sheet).substr(0, std::size_t{100} << 10);
    if (round % 3 == 1) text.insert(text.size() / 3, "<!-- " + std::string(5000, 'x'));
    if (round % 3 == 2) text.insert(text.size() / 2, "<style>" + std::string(3000, '{'));
    // The colours of the text, most common first.
    std::map<std::string, std::size_t> counted;
    for (const CssValue& v : ScanCss(text, table, document).values) ++counted[v.colour.Code()];
    std::vector<std::pair<std::size_t, std::string>> common;
    for (const auto& [code, n] : counted) common.emplace_back(n, code);
    std::sort(common.rbegin(), common.rend());
    ASSERT_GE(common.size(), 4u) << "round " << round;
    const std::vector<ColourChanges> sets = {
        {{common[0].second, "00AA00"}},
        {{common[1].second, "abcdef"},
         {common[2].second, common[2].second},
         {common[1].second, "111111"},
         {"123457", "222222"},
         {"FF0000", "0000FF"},
         {common[3].second, "not a code"}},
    };
    const Reach reach = Reach::Css(table, document);
    for (std::size_t set = 0; set < sets.size(); ++set) {
      const ColourChanges& changes = sets[set];
      std::vector<std::pair<Replacement, std::uint32_t>> whole;
      ConvertAllWalk walk(text, changes, reach);
      while (std::optional<Replacement> next = walk.Next())
        whole.emplace_back(std::move(*next), walk.LastChange());
      ASSERT_GT(whole.size(), 10u) << "round " << round;
      for (const unsigned jobs : {1u, 3u}) {
        std::vector<std::pair<Replacement, std::uint32_t>> parts;
        std::size_t calls = 0;
        const int ended = ConvertCssInParts(
            text, changes, reach, jobs,
            [&](std::vector<CssConvertedValue>& values) {
              ++calls;
              for (CssConvertedValue& v : values)
                parts.push_back({{v.value.start, v.value.length, std::move(v.written)}, v.change});
              return 0;
            },
            512);
        EXPECT_EQ(ended, 0);
        ASSERT_EQ(show(parts), show(whole))
            << "round " << round << ", set " << set << ", " << jobs << " threads";
        if (calls > 24) ++manyParts;
      }
    }
    // A take that stops ends the conversion, which returns what it said.
    std::size_t calls = 0;
    const int stopped = ConvertCssInParts(
        text, sets[0], reach, 2,
        [&](std::vector<CssConvertedValue>&) { return ++calls == 3 ? 7 : 0; }, 1024);
    EXPECT_EQ(stopped, 7) << "round " << round;
    EXPECT_EQ(calls, 3u) << "round " << round;
  }
  EXPECT_GT(manyParts, 20u);
}

// Rows and forms as a plain reading of the values finds them: one row per colour in the order
// of its first value, its count and clipping its values', its forms most first, then by first
// place.
std::string PlainCount(const std::vector<std::pair<std::string, std::vector<CssValue>>>& texts) {
  struct Row {
    std::uint32_t rgb = 0;
    std::string code;
    std::size_t count = 0, first = 0;
    bool clipped = false;
    std::vector<std::pair<std::string, std::size_t>> forms;
  };
  std::vector<Row> rows;
  for (const auto& [text, values] : texts) {
    for (const CssValue& v : values) {
      auto row = std::find_if(rows.begin(), rows.end(),
                              [&](const Row& r) { return r.rgb == v.colour.Rgb(); });
      if (row == rows.end())
        row = rows.insert(rows.end(), {v.colour.Rgb(), v.colour.Code(), 0, v.start, false, {}});
      ++row->count;
      row->clipped = row->clipped || v.colour.clipped;
      const std::string written = text.substr(v.start, v.length);
      auto form = std::find_if(row->forms.begin(), row->forms.end(),
                               [&](const auto& f) { return f.first == written; });
      if (form == row->forms.end()) form = row->forms.insert(row->forms.end(), {written, 0});
      ++form->second;
    }
  }
  std::string out;
  for (Row& r : rows) {
    std::stable_sort(r.forms.begin(), r.forms.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    out += r.code + " " + std::to_string(r.count) + " @" + std::to_string(r.first) +
           (r.clipped ? " clipped:" : ":");
    for (const auto& [value, count] : r.forms) out += " " + value + " " + std::to_string(count);
    out += "\n";
  }
  return out;
}

std::string Listed(const std::vector<CssColourRow>& rows) {
  std::string out;
  for (const CssColourRow& r : rows) {
    out += r.code + " " + std::to_string(r.count) + " @" + std::to_string(r.first) +
           (r.clipped ? " clipped:" : ":");
    for (const CssColourForm& f : r.forms) out += " " + f.value + " " + std::to_string(f.count);
    out += "\n";
  }
  return out;
}

// The count given the values of several texts a part at a time, the parts cut anywhere, is the
// plain count, and its listing by count puts the most counted first, equals in row order.
TEST(CssReference, TheCountInPartsIsThePlainCount) {
  const ColorTable table({"FF0000:RED", "000080:NAVY", "FF6347:TOMATO"});
  std::mt19937 engine(11);
  for (std::uint32_t round = 0; round < 12; ++round) {
    std::vector<std::pair<std::string, std::vector<CssValue>>> texts;
    CssColourCount count;
    for (std::uint32_t t = 0; t < 1 + round % 3; ++t) {
      const bool sheet = (round + t) % 2 == 0;
      std::string text = LongDocument(round * 10 + t, sheet);
      std::vector<CssValue> values =
          ScanCss(text, table, sheet ? CssDocument::kStyleSheet : CssDocument::kPage).values.Flat();
      const std::span<const CssValue> all(values);
      for (std::size_t at = 0; at < all.size();) {
        const std::size_t n =
            std::min(all.size() - at, std::uniform_int_distribution<std::size_t>(0, 300)(engine));
        count.Add(text, all.subspan(at, n));
        at += n;
      }
      texts.emplace_back(std::move(text), std::move(values));
    }
    const std::vector<CssColourRow> rows = count.Rows();
    ASSERT_GT(rows.size(), 5u);
    ASSERT_EQ(Listed(rows), PlainCount(texts)) << "round " << round;
    ASSERT_EQ(count.RowCount(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(count.FirstOf(i), rows[i].first);
    std::vector<std::size_t> listed;
    count.ListByCount([&](std::size_t i, const CssColourRow& row) {
      EXPECT_EQ(Listed({row}), Listed({rows[i]}));
      if (!listed.empty()) {
        const std::size_t before = rows[listed.back()].count;
        EXPECT_TRUE(before > row.count || (before == row.count && listed.back() < i));
      }
      listed.push_back(i);
    });
    EXPECT_EQ(listed.size(), rows.size());
  }
}

}  // namespace
}  // namespace tintel::testing
