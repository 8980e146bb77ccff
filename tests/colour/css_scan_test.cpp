// Where the CSS reach finds values: cases as marked texts, « and » around each value found
// (CSS has braces of its own), and the bad input that must be left alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "colour/color_table.h"
#include "colour/css_reach.h"
#include "colour/css_scan.h"

namespace tintel {
namespace {

// Runs the CSS colour scan, and the stepping, counting, converting and caching built on it,
// against small texts and a table of five names. Scan cases go through Unmark, which strips the
// marks, then a scan of the bare text, then Mark, which puts marks back around what was found; the
// result must equal the marked case. The reach tests build a CssValues from a text and hand it on
// to PlanCssChanges or CountCssColours, or query it by position. The last test shares one
// CssScanCache between threads and compares its answers with fresh scans.
ColorTable Table() {
  return ColorTable({"FF0000:RED", "FF6347:TOMATO", "000080:NAVY", "00FFFF:AQUA", "FFFFFF:WHITE"});
}

// Spelled as UTF-8 bytes, two for each mark, which is why Unmark compares and skips two bytes at a
// time. The cases hold the marks as plain characters, so they match only when their strings are
// UTF-8 too.
constexpr std::string_view kOpen = "\xC2\xAB";   // «
constexpr std::string_view kClose = "\xC2\xBB";  // »

struct Marked {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> values;  // start, length
};

// Copies everything but the marks, so offsets in the result count bytes of the bare text: "a
// «red»" becomes "a red", with the value at 2. An unmarked text comes back unchanged.
Marked Unmark(std::string_view marked) {
  Marked out;
  std::size_t open = 0;
  for (std::size_t i = 0; i < marked.size();) {
    // At the last byte substr yields a single byte, which equals neither mark, so the byte is
    // copied as text and nothing is read past the end.
    if (marked.substr(i, 2) == kOpen) {
      open = out.text.size();
      i += 2;
    } else if (marked.substr(i, 2) == kClose) {
      out.values.emplace_back(open, out.text.size() - open);
      i += 2;
    } else {
      out.text += marked[i++];
    }
  }
  return out;
}

// Rebuilds the marked form from a scan's answer. The values must be in ascending order and must
// not overlap, because each gap is measured as v.start - at in unsigned numbers. For "a #f00" with
// a value at 2 of length 4 it copies "a ", then the marked "#f00", then the empty rest. With no
// values the text comes back as it is.
std::string Mark(std::string_view text, const std::vector<CssValue>& values) {
  std::string out;
  std::size_t at = 0;
  for (const CssValue& v : values) {
    out.append(text.substr(at, v.start - at));
    out += kOpen;
    out.append(text.substr(v.start, v.length));
    out += kClose;
    at = v.End();
  }
  out.append(text.substr(at));
  return out;
}

// One string serves as both input and expected answer, so the two cannot drift apart. A case that
// names no document is read as a style sheet; markup has to say kPage.
struct ScanCase {
  std::string_view marked;
  CssDocument document = CssDocument::kStyleSheet;
};

TEST(CssScan, FindsValuesWhereAColourCanStandAndNowhereElse) {
  // Both sides of each boundary are here. A hash takes 3, 4, 6 or 8 digits, so #ff00f and #fffff
  // stay unmarked, as does #ggg. 123456 counts behind color but not behind z-index or with px. A
  // function that cannot be read as a colour, such as rgb(var(--r), 0, 0), is passed over, while
  // colours inside color-mix or a var fallback are still found.
  const ScanCase cases[] = {
      {"a { color: «#f00» }"},
      {"#header { color: «#fff» } .x { }"},
      {"a { background: url(a.png#fff) «#000» }"},
      {"a { background: url('a.png#fff') «#000» }"},
      {"a { font-family: Tomato, serif; color: «tomato» }"},
      {".red { content: \"#fff\"; border: 1px solid «#ccc» }"},
      {"/* color: #fff */ a { color: /* #000 */ «red» }"},
      {"a { --brand: «red»; --x: «#abc»; margin: 0 }"},
      {"a { background: linear-gradient(«#fff», «rgb(0 0 0 / 50%)») }"},
      {"a { box-shadow: 0 0 2px «rgba(0,0,0,.5)», inset 0 0 «navy» }"},
      {"a { color: «hsl(120 100% 25%)»; fill: «hsl(120deg, 100%, 25%)» }"},
      {"a { color: «lab(50 20 30)» «lch(50 20 30)» «oklab(.5 .1 .1)» «oklch(.5 .1 30)» «hwb(0 0% "
       "0%)» }"},
      {"a { color: «00ff00» }"},
      {"a { width: 123456px; z-index: 123456; color: «123456» }"},
      {"a { transition: color 1s; color: currentColor; background: transparent }"},
      {"a { color: color(srgb 1 0 0); background: color-mix(in srgb, «red», «#00f») }"},
      {"a { color: rgb(var(--r), 0, 0); background: var(--bg, «#fff») }"},
      {"a { color: rgb(calc(255) 0 0) «#fff» }"},
      {"a:hover { color: «red» } a:not(.red) { color: «#0f0» }"},
      {"@media (min-width: 100px) { .navy { color: «navy» } }"},
      {".card { &:hover { color: «red» } .aqua { border-color: «aqua» } }"},
      {"a { color: «#ff000080» «#f008» #ff00f #fffff #ggg }"},
      {"a { color: «#FFF» !important }"},
      {"a { outline-color: «red»; border-top: «red»; background-image: «white»; scrollbar-color: "
       "«red» «aqua» }"},
      {"a { grid-area: red; animation: red 1s }"},
      {"<p>Use color: #fff and decade</p><style>p { color: «#fff» }</style>", CssDocument::kPage},
      {"<div style=\"color: «red»; background: «#000»\">red #fff</div>", CssDocument::kPage},
      {"<body bgcolor=«ff0000» text=\"«#000000»\" link='«navy»' vlink=«#00f» alink=«red»>",
       CssDocument::kPage},
      {"<font color=\"«ff0000»\">x</font><td COLOR=«#FF0000»><table bordercolor=«Navy»>",
       CssDocument::kPage},
      {"<rect fill=\"«red»\" stroke=\"«rgb(0 0 0)»\"/><stop stop-color=\"«#fff8»\"/>",
       CssDocument::kPage},
      {"<rect fill=\"url(#g)\" class=\"red\" title=\"red\"/><input type=\"text\" value=\"#fff\">",
       CssDocument::kPage},
      {"<script>var color = '#fff'; el.style.color = 'red';</script><p style=color:«red»>",
       CssDocument::kPage},
      {"<!-- <font color=red> --><font color=«red»>", CssDocument::kPage},
      {"<textarea><font color=red></textarea><title>color: #fff</title>", CssDocument::kPage},
      {"<style>/* a { color: #fff } */ a { color: «#000» }</style>", CssDocument::kPage},
      {"<STYLE type=text/css>A { COLOR: «RED» }</STYLE>", CssDocument::kPage},
      {"<svg><style/><rect fill=«#fff» /><rect fill=#fff/></svg>", CssDocument::kPage},
  };
  for (const ScanCase& c : cases) {
    const Marked expected = Unmark(c.marked);
    const auto values = ScanCssValues(expected.text, Table(), c.document);
    // Comparing marked texts catches every kind of miss at once: a value not found lacks its
    // marks, an extra one gains them, and a wrong start or length moves them. The failure message
    // then shows the place directly.
    EXPECT_EQ(Mark(expected.text, values), c.marked);
  }
}

// Malformed values are left alone, and the scan goes on behind them.
TEST(CssScan, BadInputIsLeftAloneAndTheScanGoesOn) {
  // Where a marked value follows the malformed one, it shows that the scan recovered. A string
  // left open ends at its line break, for example, so the #fff inside it is skipped and the #000
  // on the next line is found.
  const ScanCase cases[] = {
      {"a { color: rgb(300 0); background: «#fff» }"},
      {"a { color: rgb(255 0 0; background: «#fff» }"},
      {"a { color: #ff00f; background: «#fff» }"},
      {"a { color: hsl(1e999 0 0); background: «#fff» }"},
      {"a { color: «#000» } b { color: rgb("},
      {"a { color: «#000» } b { color: rgb(255 0 0"},
      {"a { /* x /* y */ color: #fff */ } b { color: «red» }"},
      {"a { color: «#000» } /* never ends #fff"},
      {"a { content: \"never ends; color: #fff\n color: «#000» }"},
      // The end of the text closes a block, as in CSS, but never a function.
      {"a { color: «#000» } b { color: «#fff»"},
      {"<p style=\"color: «red»\">x</p><style>a { color: #fff }", CssDocument::kPage},
      {"<p color=«red»><script> #fff", CssDocument::kPage},
      {"<font color=\"red>#fff", CssDocument::kPage},
      {"<font color=«red»><", CssDocument::kPage},
      {"a { color: \\#fff; background: «#000» }"},
      {"}}}} a { color: «red» } {{{ b { color: «#fff» }"},
  };
  for (const ScanCase& c : cases) {
    const Marked expected = Unmark(c.marked);
    const auto values = ScanCssValues(expected.text, Table(), c.document);
    EXPECT_EQ(Mark(expected.text, values), c.marked);
    // A convert-all of every colour leaves every byte outside the values found as it was.
    std::vector<CssColourChange> changes;
    // Each value found asks for its own code to be changed, so the plan has reason to touch every
    // one of them.
    for (const CssValue& v : values) changes.push_back({v.colour.Code(), "00AA00"});
    const auto planned = PlanCssChanges(expected.text, CssValues(values), changes);
    for (const Replacement& r : planned) {
      // Start and length must both match one value found. A replacement that covered only part of
      // a value, or reached one byte beyond it, would fail here.
      const bool onAValue = std::any_of(values.begin(), values.end(), [&](const CssValue& v) {
        return v.start == r.start && v.length == r.length;
      });
      EXPECT_TRUE(onAValue) << c.marked;
    }
  }
}

// The text of a style attribute has no selector and no braces, so ScanCssDeclarations has to
// accept declarations from the first byte on, without waiting for a block to open.
TEST(CssScan, StyleAttributesAreDeclarationLists) {
  const Marked expected = Unmark("color: «red»; border: 1px solid «#ccc»");
  EXPECT_EQ(Mark(expected.text, ScanCssDeclarations(expected.text, Table())),
            "color: «red»; border: 1px solid «#ccc»");
}

// Which declarations may hold a colour name, in any case; the others' words are never names.
TEST(CssScan, PropertiesThatTakeAColourName) {
  // Near misses show that a name must match as a whole or up to a hyphen: "border" and
  // "BORDER-TOP" pass, "borders" and "fil" do not. outline-offset is expected to pass although CSS
  // gives it a length, so true means only that names are looked for there. A custom property
  // passes by its two hyphens; a single "-" does not.
  const std::pair<std::string_view, bool> cases[] = {
      {"color", true},
      {"COLOR", true},
      {"Fill", true},
      {"stroke", true},
      {"background", true},
      {"Background-Image", true},
      {"border", true},
      {"BORDER-TOP", true},
      {"outline", true},
      {"outline-offset", true},
      {"column-rule", true},
      {"text-decoration", true},
      {"box-shadow", true},
      {"Text-Shadow", true},
      {"caret-color", true},
      {"Accent-Color", true},
      {"scrollbar-color", true},
      {"-webkit-text-fill-color", true},
      {"--brand", true},
      {"--X", true},
      {"font-family", false},
      {"margin", false},
      {"z-index", false},
      {"content", false},
      {"text-align", false},
      {"backgrounds", false},
      {"borders", false},
      {"colors", false},
      {"fil", false},
      {"x", false},
      {"", false},
      {"-", false},
  };
  for (const auto& [property, takes] : cases)
    EXPECT_EQ(PropertyTakesColourName(property), takes) << property;
}

// The ending is compared without regard to case. The bare word "css" has no dot before it, so it
// is no ending and counts as a page.
TEST(CssScan, AStyleSheetIsToldByItsName) {
  EXPECT_EQ(CssDocumentOf("site/main.css"), CssDocument::kStyleSheet);
  EXPECT_EQ(CssDocumentOf("SITE/MAIN.CSS"), CssDocument::kStyleSheet);
  EXPECT_EQ(CssDocumentOf("index.html"), CssDocument::kPage);
  EXPECT_EQ(CssDocumentOf("css"), CssDocument::kPage);
}

// Convert-all by colour: every value of the before colour's code, whatever its form, each in
// its own form; other colours and every other byte untouched.
TEST(CssReach, ConvertsEveryValueOfAColourEachInItsOwnForm) {
  const std::string page =
      "<style>a { color: red; background: #f00; border: 1px solid #FF0000 }\n"
      "b { color: rgb(255,0,0); fill: hsl(0 100% 50% / .5); stroke: #ff000080; x: #f008 }\n"
      "c { color: #0f0; --y: tomato }</style>\n"
      "<font color=red><body bgcolor=ff0000 text=\"#f00\"><rect fill=\"red\"/>";
  const CssValues values(page, Table(), CssDocument::kPage);
  const auto planned = PlanCssChanges(page, values, {{"FF0000", "00AA00"}});
  // Replacements are applied from the last to the first, because their starts refer to the
  // unedited page. Turning "red" into "#00AA00" adds four bytes, which would shift every later
  // start if done front to back.
  std::string out = page;
  for (auto it = planned.rbegin(); it != planned.rend(); ++it)
    out.replace(it->start, it->length, it->text);
  // 00AA00 has doubled digits, so #f00 can stay short as #0a0. AA is 170 in rgb(), and in hsl()
  // the lightness is 170 / 255 / 2, or 33.3%. Alpha is carried over: 80, 8 and .5 stay. The table
  // has no name for 00AA00, so red becomes a code, with a hash in CSS and in fill but bare in the
  // font attribute.
  EXPECT_EQ(
      out,
      "<style>a { color: #00AA00; background: #0a0; border: 1px solid #00AA00 }\n"
      "b { color: rgb(0,170,0); fill: hsl(120 100% 33.3% / .5); stroke: #00aa0080; x: #0a08 }\n"
      "c { color: #0f0; --y: tomato }</style>\n"
      "<font color=00AA00><body bgcolor=00AA00 text=\"#0a0\"><rect fill=\"#00AA00\"/>");
  // Several colours in one pass, at once: red becomes green and green red.
  const auto swapped =
      PlanCssChanges("a{color:#f00;background:#0f0}",
                     CssValues("a{color:#f00;background:#0f0}", Table(), CssDocument::kStyleSheet),
                     {{"FF0000", "00FF00"}, {"00FF00", "FF0000"}});
  // Both changes are matched against the original text. Applied one after the other, the first
  // would make both values green and the second would turn both red. The size is asserted first
  // because the next lines index into the plan.
  ASSERT_EQ(swapped.size(), 2u);
  EXPECT_EQ(swapped[0].text, "#0f0");
  EXPECT_EQ(swapped[1].text, "#f00");
}

// The search forward starts at the end of the selection, and a value beginning exactly there
// counts. With #f00 at 11, the selection {11, 4} leads on to red at 29, while the caret {11, 0}
// finds #f00 itself. Backwards, a value that begins at the caret is not before it, so {11, 0}
// finds nothing.
TEST(CssReach, StepsFromValueToValueByPosition) {
  const std::string sheet = "a { color: #f00; background: red } b { color: #00f }";
  const CssValues values(sheet, Table(), CssDocument::kStyleSheet);
  ASSERT_EQ(values.All().size(), 3u);
  EXPECT_EQ(values.NextAfter({0, 0})->start, sheet.find("#f00"));
  EXPECT_EQ(values.NextAfter({sheet.find("#f00"), 4})->start, sheet.find("red"));
  EXPECT_EQ(values.NextAfter({sheet.find("#f00"), 0})->start, sheet.find("#f00"));
  EXPECT_EQ(values.NextAfter({sheet.find("#00f"), 4}), std::nullopt);
  EXPECT_EQ(values.PreviousBefore({sheet.find("#00f"), 4})->start, sheet.find("red"));
  EXPECT_EQ(values.PreviousBefore({sheet.find("#f00"), 0}), std::nullopt);
  // The range begins two bytes into #f00, and a value touched only in part still counts. The
  // answer is a pair of indexes with the end excluded: 0 and 2 stand for the values 0 and 1.
  const auto [first, last] = values.Overlapping(sheet.find("#f00") + 2, sheet.find("red") + 1);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 2u);
}

// Values are grouped by code first and by spelling within it: #f00 twice, red once and rgb(255 0
// 0) once make one row with a count of 4 and three forms. The oklch() colour is too saturated for
// sRGB, so its row is marked as clipped.
TEST(CssReach, CountsOneRowPerCodeWithItsWrittenForms) {
  const std::string sheet =
      "a { color: #f00; background: red; border-color: #f00 } b { color: rgb(255 0 0); "
      "fill: oklch(0.7 0.4 150) }";
  const auto rows = CountCssColours(sheet, CssValues(sheet, Table(), CssDocument::kStyleSheet));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].code, "FF0000");
  EXPECT_EQ(rows[0].count, 4u);
  EXPECT_EQ(rows[0].first, sheet.find("#f00"));
  ASSERT_EQ(rows[0].forms.size(), 3u);
  EXPECT_EQ(rows[0].forms[0].value, "#f00");
  EXPECT_EQ(rows[0].forms[0].count, 2u);
  EXPECT_EQ(rows[0].forms[1].value, "red");
  EXPECT_EQ(rows[0].forms[2].value, "rgb(255 0 0)");
  EXPECT_FALSE(rows[0].clipped);
  EXPECT_TRUE(rows[1].clipped);
}

// The answer a thread remembers is given again only for the very question: a text edited in
// place (same bytes' address and length, a new generation), another kind of document, another
// cache, and answers asked on several threads at once while the text is edited all come out as
// a fresh scan would.
TEST(CssReach, TheCachesRememberedAnswerFollowsEveryChange) {
  const ColorTable table = Table();
  // Reduces an answer to its start offsets, so that cached and fresh answers compare as plain
  // vectors.
  const auto starts = [](const CssValues& values) {
    std::vector<std::size_t> out;
    for (const CssValue& v : values.All()) out.push_back(v.start);
    return out;
  };
  std::string text = "a { color: #f00 } b { color: red }";
  CssScanCache cache;
  EXPECT_EQ(starts(cache.ValuesHere(text, table, CssDocument::kStyleSheet, 1)),
            (std::vector<std::size_t>{11, 29}));
  // The new bytes open a comment that nothing closes, so red at 29 disappears along with #f00.
  // Address and length stay the same, so an answer remembered by those alone would still give 11
  // and 29.
  text.replace(11, 4, "/*0*");  // the same length, a comment opened
  cache.Edited(2, 11, 4, 4);
  EXPECT_EQ(starts(cache.ValuesHere(text, table, CssDocument::kStyleSheet, 2)),
            std::vector<std::size_t>{});
  const std::string page = "<p style='color: red'>#f00</p>";
  EXPECT_EQ(starts(cache.ValuesHere(page, table, CssDocument::kPage, 0)),
            std::vector<std::size_t>{17});
  // The same bytes and generation as the question before, but read as a style sheet: there is no
  // block in them, so nothing is found. The kind of document must therefore be part of what is
  // remembered.
  EXPECT_EQ(starts(cache.ValuesHere(page, table, CssDocument::kStyleSheet, 0)),
            std::vector<std::size_t>{});
  CssScanCache other;
  EXPECT_EQ(starts(other.ValuesHere(page, table, CssDocument::kPage, 0)),
            std::vector<std::size_t>{17});

  // Readers on several threads beside a writer that edits and tells the cache.
  std::string box = "a { color: #f00 } b { color: #00f }";
  // The second face turns the b rule into a comment without an end, so its answer is 11 alone
  // where the first gives 11 and 29. An answer carried over from the neighbouring text is thus
  // noticed.
  const std::vector<std::string> faces = {box, "a { color: #f00 } /* color: #00f }"};
  std::vector<std::vector<std::size_t>> expected;
  for (const std::string& face : faces)
    expected.push_back(starts(CssValues(face, table, CssDocument::kStyleSheet)));
  std::vector<std::string> texts(200);
  // All texts are complete before a reader starts and are not changed afterwards, so the threads
  // share them without a lock. Even indexes hold the first face and odd ones the second, which is
  // why expected is looked up by g % 2.
  for (std::size_t g = 0; g < texts.size(); ++g) texts[g] = faces[g % 2];
  std::vector<std::thread> readers;
  // Atomic because four readers may count a wrong answer at the same moment.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      // Generations run from 101 to 299, clear of the 0, 1 and 2 this cache was asked about above,
      // and each one belongs to a single text.
      for (std::size_t g = 1; g < texts.size(); ++g) {
        if (starts(cache.ValuesHere(texts[g], table, CssDocument::kStyleSheet, 100 + g)) !=
            expected[g % 2])
          ++wrong;
      }
    });
  }
  // Runs while the readers are asking, so news of an edit can arrive before, during or after the
  // question for the same generation. The answer must be right in each order.
  for (std::size_t g = 1; g < texts.size(); ++g) cache.Edited(100 + g, 18, 2, 2);
  // The readers hold references to locals of this test, and a std::thread destroyed while still
  // joinable ends the program. Joining also makes the count final before it is read.
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tintel
