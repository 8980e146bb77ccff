// A conversion by a set of colour changes: one walk, every value converted at most once by the
// first change whose key it has, held to the literal steps (changes_reference.h) on fixed cases
// and on random documents, with the whole step undone at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/colour_changes.h"
#include "colour/conversion.h"
#include "colour/css_scan.h"
#include "colour/memory_source_view.h"
#include "colour/reach.h"
#include "tests/colour/reference/changes_reference.h"
#include "tests/colour/reference/css_reference.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"

namespace tintel::testing {
namespace {

const ColorTable& Table() {
  static const ColorTable table({"FF0000:RED", "000080:NAVY", "0000FF:BLUE", "00FF00:LIME"});
  return table;
}

struct ChangesCase {
  const char* name;
  const char* text;
  ColourChanges changes;
  const char* converted;
  std::vector<std::size_t> replacedBy;
};

std::vector<ChangesCase> Cases() {
  return {
      {"a swap",
       "color=#ff0000 color=00ff00 bgcolor=\"FF0000\" color=#00FF00",
       {{"FF0000", "00FF00"}, {"00FF00", "FF0000"}},
       "color=#00FF00 color=FF0000 bgcolor=\"00FF00\" color=#FF0000",
       {2, 2}},
      {"a chain does not cascade",
       "color=aaaaaa color=bbbbbb color=cccccd",
       {{"AAAAAA", "BBBBBB"}, {"BBBBBB", "CCCCCD"}, {"CCCCCD", "DDDDDD"}},
       "color=BBBBBB color=CCCCCD color=DDDDDD",
       {1, 1, 1}},
      {"a change whose before is not on the page",
       "color=#ff0000 color=navy",
       {{"123456", "654321"}, {"FF0000", "0000FF"}},
       "color=#0000FF color=navy",
       {0, 1}},
      {"a name is its own key, apart from its code",
       "color=red color=ff0000 color=Red",
       {{"RED", "00FF00"}},
       "color=00FF00 color=ff0000 color=00FF00",
       {2}},
      {"the first change of a key wins",
       "color=ff0000 color=ff0000",
       {{"FF0000", "111111"}, {"FF0000", "222222"}},
       "color=111111 color=111111",
       {2, 0}},
      {"a change to no code converts nothing",
       "color=ff0000 color=0000ff",
       {{"FF0000", "12345"}, {"0000FF", "00FF00"}},
       "color=ff0000 color=00FF00",
       {0, 1}},
      // A new code ending in C may begin a word COLOR with the text behind it: the walk goes
      // on in the converted text, as the literal steps do.
      {"a code that joins the text behind it",
       "color=ff0000OLOR=0000ff color=0000ff",
       {{"FF0000", "ABCDEC"}, {"0000FF", "111111"}},
       "color=ABCDECOLOR=111111 color=111111",
       {1, 2}},
      {"nothing to change", "no colour here", {{"FF0000", "00FF00"}}, "no colour here", {0}},
  };
}

TEST(ColourChanges, ConvertEachValueOnceByTheFirstChangeOfItsKey) {
  for (const ChangesCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const RefChangesResult literal = RefConvertChanges(c.text, c.changes, Table());
    EXPECT_EQ(literal.text, c.converted) << "reference";
    EXPECT_EQ(literal.replacedBy, c.replacedBy) << "reference";

    Conversion conversion;
    MemorySourceView view(c.text, 3, 0);
    const PaletteEffects effects =
        conversion.ConvertChanges(view, c.changes, Reach::Color(Table()));
    EXPECT_EQ(view.Text(), c.converted);
    EXPECT_EQ(effects.replacedBy, c.replacedBy);
    EXPECT_EQ(effects.undoEnabled, true);

    // The whole step is one undo.
    conversion.Undo(view, Reach::Color(Table()));
    EXPECT_EQ(view.Text(), c.text);
  }
}

// The same step as the parallel walk and the streaming walk give it, in small stretches.
TEST(ColourChanges, EveryWalkOfTheSameSetGivesTheSameValues) {
  for (const ChangesCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string page;
    for (int i = 0; i < 300; ++i) page += std::string(c.text) + " <p>" + std::to_string(i) + "\n";
    std::string expected;
    std::vector<std::size_t> counts(c.changes.size(), 0);
    std::size_t copied = 0;
    const std::vector<Replacement> planned = PlanConvertAll(page, c.changes, Reach::Color(Table()));
    for (const Replacement& r : planned) {
      expected += page.substr(copied, r.start - copied) + r.text;
      copied = r.start + r.length;
    }
    expected += page.substr(copied);
    EXPECT_EQ(expected, RefConvertChanges(page, c.changes, Table()).text);

    std::vector<Replacement> parallel;
    const int error = ConvertAllInParallel(
        page, c.changes, Reach::Color(Table()), 4, 97,
        [&](std::span<const ChangedValue> values, std::string_view) {
          for (const ChangedValue& v : values) {
            parallel.push_back({v.value.start, v.value.length, c.changes[v.change].after});
            ++counts[v.change];
          }
          return 0;
        });
    EXPECT_EQ(error, 0);
    ASSERT_EQ(parallel.size(), planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
      ASSERT_EQ(parallel[i].start, planned[i].start) << i;
      ASSERT_EQ(parallel[i].text, planned[i].text) << i;
    }
    std::vector<std::size_t> scaled;
    for (std::size_t n : c.replacedBy) scaled.push_back(n * 300);
    EXPECT_EQ(counts, scaled);
  }
}

// Random documents and random sets drawn from the values they hold, with swaps and chains among
// them and keys that are absent: the engine's one walk gives the literal steps' text and counts.
TEST(ColourChanges, RandomSetsOnRandomDocumentsMatchTheLiteralSteps) {
  RandomDocuments docs(0xC0102u);
  int converting = 0;  // rounds in which some value was converted
  for (int round = 0; round < 1500; ++round) {
    RandomCase c = docs.Next();
    std::vector<std::string> keys;
    MemorySourceView walk(c.text, 0, 0);
    for (std::string v = RefFindNextColor(walk, c.table); !v.empty() && keys.size() < 40;) {
      keys.push_back(RefUpperCaseText(v));
      const std::size_t at = walk.SelStart();
      v = RefFindNextColor(walk, c.table);
      if (walk.SelStart() == at) break;
    }
    keys.push_back("ABSENT");
    keys.push_back("00FF00");
    ColourChanges changes;
    const std::size_t n = docs.Uniform(1, 6);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& before = keys[docs.Uniform(0, keys.size() - 1)];
      // An after that is another value's key makes swaps and chains; some are no code.
      std::string after = keys[docs.Uniform(0, keys.size() - 1)];
      if (docs.Uniform(0, 3) == 0) after = "0C0C0C";
      changes.push_back({before, after});
    }
    const RefChangesResult literal = RefConvertChanges(c.text, changes, c.table);
    Conversion conversion;
    MemorySourceView view(c.text, 0, 0);
    const PaletteEffects effects = conversion.ConvertChanges(view, changes, Reach::Color(c.table));
    ASSERT_EQ(view.Text(), literal.text) << "round " << round << "\n" << c.text;
    ASSERT_EQ(effects.replacedBy, literal.replacedBy) << "round " << round;
    if (effects.replaced > 0) ++converting;
    conversion.Undo(view, Reach::Color(c.table));
    ASSERT_EQ(view.Text(), c.text) << "round " << round;
  }
  // The sets are drawn so that most rounds convert something.
  EXPECT_GT(converting, 400);
}

// A page of many thousands of values, converted in parts on several threads: codes into codes
// (written over in place) and names into codes (the text moves), with the undo held as ranges.
// Each piece of the page is converted as the literal steps convert it alone, and the undo gives
// the page back, wherever the parts fall.
TEST(ColourChanges, ALargePageConvertsInPartsAndIsUndoneWhole) {
  const std::vector<std::string> pieces = {
      "<a color=#ff0000>x</a> ",      "<b bgcolor=\"00ff00\">y</b> ", "color=red ",
      "color=Navy and color=0000FF ", "font color=\"#FF0000\" ",      "prose without a value "};
  const ColourChanges codes = {{"FF0000", "00FF00"}, {"00FF00", "FF0000"}, {"0000FF", "ABCDEF"}};
  const ColourChanges names = {{"FF0000", "0000FF"}, {"RED", "00FF00"}, {"NAVY", "FF0000"}};
  for (const ColourChanges& changes : {codes, names}) {
    RandomDocuments docs(0x9a27u);
    std::string page;
    std::string expected;
    std::vector<std::size_t> replacedBy(changes.size(), 0);
    while (page.size() < 600'000) {
      const std::string& piece = pieces[docs.Uniform(0, pieces.size() - 1)];
      const RefChangesResult alone = RefConvertChanges(piece, changes, Table());
      page += piece;
      expected += alone.text;
      for (std::size_t i = 0; i < changes.size(); ++i) replacedBy[i] += alone.replacedBy[i];
    }
    Conversion conversion;
    MemorySourceView view(page, 0, 0);
    conversion.FollowEdits(view);
    const PaletteEffects effects = conversion.ConvertChanges(view, changes, Reach::Color(Table()));
    ASSERT_GT(effects.replaced, 16'000u);  // several parts of the conversion's
    ASSERT_EQ(view.Text(), expected);
    EXPECT_EQ(effects.replacedBy, replacedBy);
    ASSERT_EQ(conversion.UndoText(), page);
    conversion.Undo(view, Reach::Color(Table()));
    EXPECT_EQ(view.Text(), page);
  }
}

// The CSS reach converts from its held scan, a part of its values at a time: the same values,
// new texts and counts as its walk gives one value after another (ConvertAllWalk), with swaps,
// a colour twice, a before written as a name and as #code, an absent colour and an after that is
// no code; and the undo, held as ranges or as a copy, gives the page back.
TEST(ColourChanges, TheCssReachConvertsAsItsWalkDoes) {
  const ColorTable table({"FF0000:RED", "000080:NAVY", "FF6347:TOMATO", "00FF00:LIME"});
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "style sheet" : "page");
    const CssDocument document = sheet ? CssDocument::kStyleSheet : CssDocument::kPage;
    // Random documents one after the other, each kept only where the scan stands at the top of
    // the text behind it (an unclosed comment or string would hide every value after it).
    const std::string probe = sheet ? "\np { color: red }\n" : "\n<b style=\"color: red\">x</b>\n";
    const std::size_t probeAt = probe.find("red");
    std::string text;
    for (std::uint32_t seed = 0; text.size() < 1'000'000; ++seed) {
      const std::string piece = RandomCssDocument(seed * 2 + (sheet ? 1 : 0), sheet) + probe;
      const std::vector<CssValue> found = ScanCssValues(piece, table, document);
      if (!found.empty() && found.back().start == piece.size() - probe.size() + probeAt)
        text += piece;
    }
    std::map<std::string, std::size_t> counted;
    const std::vector<CssValue> scanned = ScanCssValues(text, table, document);
    for (const CssValue& v : scanned) ++counted[v.colour.Code()];
    ASSERT_GT(scanned.size(), 3 * 4096u);  // several parts
    std::vector<std::pair<std::size_t, std::string>> common;
    for (const auto& [code, n] : counted) common.emplace_back(n, code);
    std::sort(common.rbegin(), common.rend());
    ASSERT_GE(common.size(), 4u);
    const std::string& a = common[0].second;
    const std::string& b = common[1].second;
    const std::string& c = common[2].second;
    const std::vector<ColourChanges> sets = {
        {{a, "00AA00"}},
        {{a, b}, {b, a}, {"#" + c, "123456"}, {c, "654321"}, {"lime", "ABCDEF"}},
        {{"red", "0000FF"}, {"ABCDE1", "FFFFFF"}, {b, "not a code"}, {common[3].second, c}},
    };
    for (std::size_t set = 0; set < sets.size(); ++set) {
      SCOPED_TRACE("set " + std::to_string(set));
      const ColourChanges& changes = sets[set];
      const Reach reach = Reach::Css(table, document);
      std::string expected;
      std::vector<std::size_t> replacedBy(changes.size(), 0);
      std::size_t copied = 0;
      ConvertAllWalk walk(text, changes, reach);
      while (const std::optional<Replacement> r = walk.Next()) {
        expected += text.substr(copied, r->start - copied) + r->text;
        copied = r->start + r->length;
        ++replacedBy[walk.LastChange()];
      }
      expected += text.substr(copied);
      ASSERT_NE(expected, text);
      for (const bool follow : {true, false}) {
        Conversion conversion;
        MemorySourceView view(text, 0, 0);
        if (follow) conversion.FollowEdits(view);
        const PaletteEffects effects = conversion.ConvertChanges(view, changes, reach);
        ASSERT_EQ(view.Text(), expected) << (follow ? "followed" : "copied");
        EXPECT_EQ(effects.replacedBy, replacedBy);
        ASSERT_EQ(conversion.UndoText(), text);
        conversion.Undo(view, reach);
        EXPECT_EQ(view.Text(), text);
      }
    }
  }
}

struct KeyCase {
  const char* before;
  std::optional<std::string> key;
};

// What a before colour as the user writes it stands for in today's reach, and which rows of
// the overview convert-all from their code reaches.
TEST(ColourChanges, KeysOfBeforeColoursAndWhatConvertAllReaches) {
  const Reach reach = Reach::Color(Table());
  const KeyCase keys[] = {
      {"ff0000", "FF0000"},   {"#FF0000", "FF0000"},      {" red ", "RED"},
      {"Navy", "NAVY"},       {"tomato", std::nullopt},   {"#red", std::nullopt},
      {"ff00", std::nullopt}, {"ｆｆ００００", "FF0000"},
  };
  for (const KeyCase& k : keys) EXPECT_EQ(ChangeKeyOf(k.before, reach), k.key) << k.before;
  EXPECT_TRUE(KeyReachedByCode("FF0000", "FF0000", reach));
  // A name shows as its table's code, which convert-all does not reach it by.
  EXPECT_FALSE(KeyReachedByCode("RED", "FF0000", reach));
}

}  // namespace
}  // namespace tintel::testing
