/*
 * Checks converting and undoing colour values in three ways: a table of single presses each
 * followed by an undo, hand-written sequences of presses, and random presses on random documents.
 * The table and the sequences state the wanted text, selection, effects and snapshot outright. The
 * random tests instead run each press on a Conversion and on a RefConversion, each with a view of
 * its own, and compare the two after it. RandomDocuments supplies the documents, the selections
 * and the numbers behind the presses, so a fixed seed repeats a whole run; the first difference
 * ends the test with a description of its case.
 */
#include "colour/conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/colour_code.h"
#include "colour/memory_source_view.h"
#include "tests/colour/reference/convert_reference.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"

namespace tintel::testing {
namespace {

ColorTable OrdinaryTable() {
  // ABC gives a short value that ends in C, so that a following olor completes the word COLOR; the
  // case with color=abcolor=abc depends on it.
  return ColorTable({"FF0000:RED", "000080:NAVY", "C0C0C0:SILVER", "8A2BE2:BLUEVIOLET",
                     "0000FF:BLUE", "00FF00:LIME", "ABC:ABC"});
}

Selection SelectionOf(const SourceView& view) { return {view.SelStart(), view.SelLength()}; }

// Text with the bytes that are not printable ASCII written as \xNN, for failure messages.
std::string Escaped(std::string_view text) {
  std::ostringstream out;
  // An unsigned char keeps the shift below within 0 to 15; a byte such as 0xE9 read as a negative
  // char would index in front of the digits.
  for (unsigned char c : text) {
    // The backslash is escaped too, so that a \x in a message can only come from an escaped byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out << c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
  }
  return out.str();
}

void ExpectSameEffects(const PaletteEffects& got, const PaletteEffects& want) {
  EXPECT_EQ(got.invalidCode, want.invalidCode);
  EXPECT_EQ(got.undoEnabled, want.undoEnabled);
  EXPECT_EQ(got.beforeText, want.beforeText);
  EXPECT_EQ(got.beforeColour, want.beforeColour);
  EXPECT_EQ(got.afterColour, want.afterColour);
  EXPECT_EQ(got.replaced, want.replaced);
}

// A memory view that counts how the conversion edits it.
class CountingView : public MemorySourceView {
 public:
  using MemorySourceView::MemorySourceView;
  void SetSelText(std::string_view text) override {
    ++selTextEdits;
    MemorySourceView::SetSelText(text);
  }
  void ReplaceRangeEdits(std::span<const RangeEdit> ranges) override {
    ++rangeEdits;
    MemorySourceView::ReplaceRangeEdits(ranges);
  }
  // Both counters count calls, not ranges: three values replaced by one ReplaceRangeEdits raise
  // rangeEdits by 1.
  int selTextEdits = 0;
  int rangeEdits = 0;
};

// ---------------------------------------------------------------------------------------------
// One press of cmdConvert, then one of cmdUndo.

struct ConvertCase {
  // Also becomes the name of the generated test, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::string text;
  Selection selection;
  std::string txtA;
  std::string txtB;
  bool all;
  // After the conversion:
  std::string wantText;
  // In bytes. Convert-all keeps the length the first value had before: for the name spelt with a
  // long s, two bytes in UTF-8, that is 7 bytes from offset 9, so the selection covers 00FF00 and
  // the > after it.
  Selection wantSelection;
  // Unset for a rejected code, but an empty string for an accepted one that replaced nothing.
  std::optional<std::string> wantBefore;  // txtB, unset when it keeps its text
  std::size_t wantReplaced;
  Selection wantUndoSelection;  // {-1, -1} stands as npos
};

// Converted to int32_t this becomes -1, the value the undo positions hold while no range is
// stored.
constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

// Each case starts from a new view and a new Conversion. Take
// SingleWithNothingSelectedInsertsAtTheCaret: the blanks around 123abc are dropped and its letters
// raised, 123ABC goes in at offset 1 of abc to give a123ABCbc, and the six new characters are
// selected from 1. The undo range is {1, 0}, the caret as it was before the press.
const std::vector<ConvertCase>& ConvertCases() {
  // clang-format off
  static const std::vector<ConvertCase> cases = {
      {"SingleReplacesTheSelectedValue",
       "<font color=#ff0000>", {13, 6}, "00ff00", "FF0000", false,
       "<font color=#00FF00>", {13, 6}, "00FF00", 1, {13, 6}},
      {"SingleWithNothingSelectedInsertsAtTheCaret", "abc", {1, 0}, "  123abc ", "", false,
       "a123ABCbc", {1, 6}, "123ABC", 1, {1, 0}},
      {"SingleReplacesAnySelectionEvenAName", "color=blueviolet", {6, 10}, "00ff00", "", false,
       "color=00FF00", {6, 6}, "00FF00", 1, {6, 10}},
      {"SixLettersBeyondFPassTheCodeTest", "color=#ff0000", {7, 6}, "zzzzzz", "", false,
       "color=#ZZZZZZ", {7, 6}, "ZZZZZZ", 1, {7, 6}},
      {"InvalidCodeTooShort", "color=#ff0000", {7, 6}, " 12345 ", "", false,
       "color=#ff0000", {7, 6}, std::nullopt, 0, {kUnset, kUnset}},
      {"InvalidCodeTooLong", "color=#ff0000", {7, 6}, "1234567", "", true,
       "color=#ff0000", {7, 6}, std::nullopt, 0, {kUnset, kUnset}},
      {"InvalidCodeWithHash", "color=#ff0000", {7, 6}, "#12345", "", false,
       "color=#ff0000", {7, 6}, std::nullopt, 0, {kUnset, kUnset}},
      {"InvalidCodeWithInnerSpace", "color=#ff0000", {7, 6}, "12 456", "", false,
       "color=#ff0000", {7, 6}, std::nullopt, 0, {kUnset, kUnset}},
      {"FullWidthLettersAreTakenAsAscii", "color=#ff0000", {7, 6}, "ＡＢＣｄｅｆ", "", false,
       "color=#ABCDEF", {7, 6}, "ABCDEF", 1, {7, 6}},
      {"InvalidCodeFullWidthSign", "color=#ff0000", {7, 6}, "ＡＢＣＤＥ＃", "", false,
       "color=#ff0000", {7, 6}, std::nullopt, 0, {kUnset, kUnset}},
      {"InvalidCodeEmpty", "color=#ff0000", {7, 6}, "", "FF0000", true,
       "color=#ff0000", {7, 6}, std::nullopt, 0, {kUnset, kUnset}},
      {"AllReplacesEveryWrittenFormAndSelectsTheFirst",
       "<body bgcolor=ff0000><font color=#ff0000>x</font><td color=\"FF0000\">",
       {30, 2}, "00ff00", " ff0000 ", true,
       "<body bgcolor=00FF00><font color=#00FF00>x</font><td color=\"00FF00\">",
       {14, 6}, "00FF00", 3, {14, 6}},
      {"AllLeavesOtherValuesAndGoesOnAfterThem",
       "color=#00ff00 color=#ff0000 color=#FF0000", {0, 0}, "123456", "FF0000", true,
       "color=#00ff00 color=#123456 color=#123456", {21, 6}, "123456", 2, {21, 6}},
      {"AllIgnoresANameThatResolvesToTheCode",
       "<font color=red>x</font>", {12, 3}, "00FF00", "FF0000", true,
       "<font color=red>x</font>", {0, 0}, "", 0, {kUnset, kUnset}},
      {"AllWithEmptyBeforeColourReplacesNothing", "color=#ff0000", {7, 6}, "00FF00", "", true,
       "color=#ff0000", {0, 0}, "", 0, {kUnset, kUnset}},
      {"AllReplacesASixLetterNameInAnyCase",
       "<font color=silver>a</font><td bgcolor=\"SILVER\"><p color=Silver>",
       {0, 0}, "C0C0C0", "silver", true,
       "<font color=C0C0C0>a</font><td bgcolor=\"C0C0C0\"><p color=C0C0C0>",
       {12, 6}, "C0C0C0", 3, {12, 6}},
      // A letter that is not ASCII but upper-cases to one makes the name match as well.
      {"AllReplacesANameWithALetterThatUpperCasesToAscii",
       "<p color=\xC5\xBFilver><p color=SILVER>", {0, 0}, "00ff00", "silver", true,
       "<p color=00FF00><p color=00FF00>", {9, 7}, "00FF00>", 2, {9, 7}},
      // The first occurrence is selected with its old length: a four-letter name leaves only
      // the first four characters of the new code selected.
      {"AllSelectsTheFirstOccurrenceWithItsOldLength",
       "color=navy color=NAVY", {0, 0}, "00ff00", "NAVY", true,
       "color=00FF00 color=00FF00", {6, 4}, "00FF", 2, {6, 4}},
      // Searching again after a replacement starts at the code's last character: a code
      // ending in C joins a following OLOR into a new COLOR word ...
      {"AllCodeEndingInCFormsAColorWord",
       "color=#ff0000olor=#ff0000", {0, 0}, "abcdec", "FF0000", true,
       "color=#ABCDEColor=#ABCDEC", {7, 6}, "ABCDEC", 2, {7, 6}},
      {"AllCodeNotEndingInCFormsNone",
       "color=#ff0000olor=#ff0000", {0, 0}, "00FF00", "FF0000", true,
       "color=#00FF00olor=#ff0000", {7, 6}, "00FF00", 1, {7, 6}},
      // ... and replacing a value that ended in C takes that COLOR word away.
      {"AllReplacingAValueEndingInCRemovesAColorWord",
       "color=abcolor=abc", {0, 0}, "00FF00", "ABC", true,
       "color=00FF00olor=abc", {6, 3}, "00F", 1, {6, 3}},
  };
  // clang-format on
  return cases;
}

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ConvertCase; a failing case is then printed by name and not as raw bytes.
void PrintTo(const ConvertCase& c, std::ostream* out) { *out << c.name; }

class ConvertThenUndo : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertThenUndo, ChangesTheDocumentAndUndoRestoresIt) {
  const ConvertCase& c = GetParam();
  const ColorTable table = OrdinaryTable();
  MemorySourceView view(c.text, c.selection.start, c.selection.length);
  Conversion conversion;

  const PaletteEffects effects =
      conversion.Convert(view, c.txtA, c.txtB, c.all, Reach::Color(table));
  EXPECT_EQ(view.Text(), c.wantText);
  EXPECT_EQ(SelectionOf(view), c.wantSelection);
  // Enabled after a rejected code and after a run that replaced nothing as well, for the snapshot
  // checked below is taken in those cases too.
  EXPECT_EQ(effects.undoEnabled, true);
  EXPECT_EQ(effects.beforeText, c.wantBefore);
  EXPECT_EQ(effects.replaced, c.wantReplaced);
  EXPECT_EQ(conversion.UndoText(), c.text);
  EXPECT_EQ(conversion.UndoSelStart(), static_cast<std::int32_t>(c.wantUndoSelection.start));
  EXPECT_EQ(conversion.UndoSelLength(), static_cast<std::int32_t>(c.wantUndoSelection.length));
  if (!c.wantBefore) {
    // A rejected code: the message, and nothing shown.
    EXPECT_TRUE(effects.invalidCode);
    EXPECT_FALSE(effects.beforeColour);
    EXPECT_FALSE(effects.afterColour);
  } else {
    EXPECT_FALSE(effects.invalidCode);
    EXPECT_EQ(effects.beforeColour, PaintColor(*c.wantBefore));
    // cPicA shows the code only when something was written.
    if (c.wantReplaced > 0) {
      // Taken from the whole normalised code and not from wantBefore, as the selection can be
      // shorter than the code that was written.
      EXPECT_EQ(effects.afterColour, PaintColor(NormaliseCodeText(c.txtA)));
    } else {
      EXPECT_FALSE(effects.afterColour);
    }
  }

  const PaletteEffects undone = conversion.Undo(view, Reach::Color(table));
  EXPECT_EQ(view.Text(), c.text);
  // With no range stored, undo puts the caret at the start, so a selection of {7, 6} before a
  // rejected code comes back as {0, 0}.
  const Selection restored =
      c.wantUndoSelection.start == kUnset ? Selection{0, 0} : c.wantUndoSelection;
  EXPECT_EQ(SelectionOf(view), restored);
  EXPECT_EQ(undone.undoEnabled, false);
  // The wanted text is worked out from the selection the undo has just restored, so this must come
  // after the call; where that selection shows no colour, txtB must keep its text.
  const std::optional<BeforeColour> shown = ShowBeforeColor(view.SelText(), table);
  EXPECT_EQ(undone.beforeText, shown ? std::optional(shown->code) : std::nullopt);
  EXPECT_EQ(conversion.UndoText(), "");
  EXPECT_EQ(conversion.UndoSelStart(), -1);
  EXPECT_EQ(conversion.UndoSelLength(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertThenUndo, ::testing::ValuesIn(ConvertCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Sequences of presses.

TEST(ConversionSequence, TwoConvertsThenOneUndoGoBackToTheFirst) {
  const ColorTable table = OrdinaryTable();
  MemorySourceView view("a color=#ff0000 b", 9, 6);
  Conversion conversion;
  conversion.Convert(view, "00FF00", "", false, Reach::Color(table));
  // No selection is set in between: the first press leaves the six characters it wrote selected,
  // and this one replaces them. Its snapshot takes the place of the first.
  conversion.Convert(view, "0000FF", "", false, Reach::Color(table));
  EXPECT_EQ(view.Text(), "a color=#0000FF b");

  const PaletteEffects undone = conversion.Undo(view, Reach::Color(table));
  EXPECT_EQ(view.Text(), "a color=#00FF00 b");
  EXPECT_EQ(SelectionOf(view), (Selection{9, 6}));
  EXPECT_EQ(undone.beforeText, "00FF00");
  EXPECT_EQ(undone.beforeColour, PaintColor("00FF00"));
  // One level only: a second undo has nothing left.
  const PaletteEffects again = conversion.Undo(view, Reach::Color(table));
  EXPECT_EQ(view.Text(), "a color=#00FF00 b");
  EXPECT_FALSE(again.undoEnabled);
  EXPECT_FALSE(again.beforeText);
}

TEST(ConversionSequence, RejectedCodeAfterAConversionKeepsItsRangeForUndo) {
  const ColorTable table = OrdinaryTable();
  MemorySourceView view("color=#ff0000 color=#ff0000", 0, 0);
  Conversion conversion;
  conversion.Convert(view, "00ff00", "FF0000", true, Reach::Color(table));
  ASSERT_EQ(view.Text(), "color=#00FF00 color=#00FF00");
  // Setting the start drops the selected length to 0, as the {3, 0} below shows, so a selection of
  // {7, 6} after the undo can only come from the stored range.
  view.SetSelStart(3);

  const PaletteEffects rejected =
      conversion.Convert(view, "00ff0", "FF0000", true, Reach::Color(table));
  EXPECT_TRUE(rejected.invalidCode);
  EXPECT_EQ(rejected.undoEnabled, true);
  EXPECT_EQ(SelectionOf(view), (Selection{3, 0}));
  // The rejected press has already replaced the snapshot by the converted text but left the range
  // as it was, so 7 and 6 remain from the press before.
  EXPECT_EQ(conversion.UndoText(), "color=#00FF00 color=#00FF00");
  EXPECT_EQ(conversion.UndoSelStart(), 7);
  EXPECT_EQ(conversion.UndoSelLength(), 6);

  // The earlier conversion can no longer be undone: the text stays, its range is selected.
  const PaletteEffects undone = conversion.Undo(view, Reach::Color(table));
  EXPECT_EQ(view.Text(), "color=#00FF00 color=#00FF00");
  EXPECT_EQ(SelectionOf(view), (Selection{7, 6}));
  EXPECT_EQ(undone.beforeText, "00FF00");
}

TEST(ConversionSequence, RejectedCodeOnAFreshSnapshotUndoesToTheCaretAtZero) {
  const ColorTable table = OrdinaryTable();
  MemorySourceView view("color=#ff0000", 7, 6);
  Conversion conversion;
  // xyz is too short for a code. The snapshot is taken all the same, but no range, so the undo
  // below moves the selection from {7, 6} to the start, where nothing is selected to show in txtB.
  conversion.Convert(view, "xyz", "", false, Reach::Color(table));
  const PaletteEffects undone = conversion.Undo(view, Reach::Color(table));
  EXPECT_EQ(view.Text(), "color=#ff0000");
  EXPECT_EQ(SelectionOf(view), (Selection{0, 0}));
  EXPECT_EQ(undone.undoEnabled, false);
  EXPECT_FALSE(undone.beforeText);
  EXPECT_FALSE(undone.beforeColour);
}

TEST(ConversionSequence, UndoWithNothingStoredChangesNothing) {
  const ColorTable table = OrdinaryTable();
  MemorySourceView view("color=#ff0000", 7, 6);
  Conversion conversion;
  const PaletteEffects fresh = conversion.Undo(view, Reach::Color(table));
  EXPECT_FALSE(fresh.undoEnabled);
  EXPECT_EQ(SelectionOf(view), (Selection{7, 6}));

  // A snapshot of an empty document cannot be undone either, and the button stays enabled.
  MemorySourceView empty;
  // Inserts the code into an empty text. The snapshot is then the empty string, which undo treats
  // like having none, so the text set next must survive.
  conversion.Convert(empty, "00FF00", "", false, Reach::Color(table));
  empty.SetText("typed later");
  const PaletteEffects undone = conversion.Undo(empty, Reach::Color(table));
  EXPECT_FALSE(undone.undoEnabled);
  EXPECT_EQ(empty.Text(), "typed later");
}

TEST(ConversionSequence, ClearEmptiesTheSnapshot) {
  const ColorTable table = OrdinaryTable();
  MemorySourceView view("color=#ff0000", 7, 6);
  Conversion conversion;
  conversion.Convert(view, "00FF00", "", false, Reach::Color(table));
  conversion.Clear();
  EXPECT_EQ(conversion.UndoText(), "");
  EXPECT_EQ(conversion.UndoSelStart(), -1);
  EXPECT_EQ(conversion.UndoSelLength(), -1);
  EXPECT_FALSE(conversion.Undo(view, Reach::Color(table)).undoEnabled);
  EXPECT_EQ(view.Text(), "color=#00FF00");
}

TEST(ConversionSequence, ConvertAllIsOneEditOfTheView) {
  const ColorTable table = OrdinaryTable();
  CountingView view("color=#ff0000 bgcolor=ff0000 color=\"#FF0000\"");
  Conversion conversion;
  const PaletteEffects effects =
      conversion.Convert(view, "00FF00", "FF0000", true, Reach::Color(table));
  EXPECT_EQ(effects.replaced, 3u);
  EXPECT_EQ(view.rangeEdits, 1);
  EXPECT_EQ(view.selTextEdits, 0);
}

// ---------------------------------------------------------------------------------------------
// The engine against the literal steps, on random documents and random presses.

// The values the literal forward walk from the start selects, as the document writes them.
std::vector<std::string> ValuesOf(const std::string& text, const ColorTable& table) {
  std::vector<std::string> values;
  MemorySourceView view(text);
  for (std::size_t previous = 0;;) {
    const std::string found = RefFindNextColor(view, table);
    // A search that finds nothing ends the walk, and so does one that stays where it was, which
    // would otherwise repeat the same value forever.
    if (found.empty() || view.SelStart() == previous) break;
    previous = view.SelStart();
    values.push_back(found);
  }
  return values;
}

class RandomPresses {
 public:
  // Presses draw from the same generator as the documents, so adding or dropping a single draw
  // shifts what follows under the same seed. The generator must outlive this object.
  explicit RandomPresses(RandomDocuments& docs) : docs_(docs) {}

  std::string Code() {
    static const std::vector<std::string> kCodes = {
        "ABCDEC",  "00000C", "CCCCCC", "abcdec", " 0000fc ",  "00FF00",
        "ff0000",  "FFFFFF", "zzzzzz", "C0C0C0", "123456",    "12345",
        "1234567", "",       "#12345", "ab cde", "ＡＢＣ123", "ABCDE\xC3\xA9"};
    // One draw in four builds a code. C stands three times among the 22 characters, so about one
    // in seven of these ends in it; six characters satisfy the length test whatever they are.
    if (docs_.Uniform(0, 3) == 0) {
      // Six characters that may end in C, or begin OLOR after one.
      constexpr std::string_view kChars = "0123456789ABCDEFCCOLRZ";
      std::string code;
      for (int i = 0; i < 6; ++i) code.push_back(kChars[docs_.Uniform(0, kChars.size() - 1)]);
      return code;
    }
    return kCodes[docs_.Uniform(0, kCodes.size() - 1)];
  }

  std::string Before(const std::vector<std::string>& values, const ColorTable& table) {
    const std::size_t kind = docs_.Uniform(0, 19);
    // 16 of 20 draws take a value of the document, so that convert-all mostly has something to
    // find. The test for empty also guards the index, as size() - 1 would wrap round to the
    // largest number.
    if (kind < 16 && !values.empty()) {
      const std::string& value = values[docs_.Uniform(0, values.size() - 1)];
      switch (docs_.Uniform(0, 4)) {
        case 0:
          return value;
        case 1:
          return RefUpperCaseText(value);
        case 2: {
          // What txtB shows after a search found it.
          const std::optional<BeforeColour> shown = ShowBeforeColor(value, table);
          return shown ? shown->code : std::string();
        }
        case 3:
          return "  " + value + " ";
        default:
          // One character too many, so that a search which compares only the beginning is caught.
          return value + "x";
      }
    }
    static const std::vector<std::string> kOthers = {
        "",    "SILVER", "MAROON", "ABCDEF", "FF0000", "#FF0000", "red",
        "RED", "NAVY",   "\"RED",  "COLOR",  "ff00",   "E",       "\xC3\x89"};
    return kOthers[docs_.Uniform(0, kOthers.size() - 1)];
  }

 private:
  RandomDocuments& docs_;
};

struct Press {
  // The order counts: Describe uses the value as an index into its names and takes everything up
  // to kConvertAll as a press that has texts.
  enum Kind { kConvertOne, kConvertAll, kUndo, kClear } kind;
  std::string txtA;
  std::string txtB;
  std::optional<Selection> moveTo;  // the user moves the caret or selection first
};

std::string Describe(const std::string& text, const ColorTable& table, Selection start,
                     const std::vector<Press>& presses) {
  std::ostringstream out;
  out << "text \"" << Escaped(text) << "\" from {" << start.start << ", " << start.length
      << "}\ntable:";
  for (const std::string& line : table.Lines()) out << " [" << Escaped(line) << "]";
  out << "\npresses:";
  for (const Press& p : presses) {
    static constexpr const char* kNames[] = {"convert", "convert-all", "undo", "clear"};
    out << "\n  ";
    if (p.moveTo) out << "select {" << p.moveTo->start << ", " << p.moveTo->length << "}, ";
    out << kNames[p.kind];
    if (p.kind <= Press::kConvertAll) {
      out << " txtA \"" << Escaped(p.txtA) << "\" txtB \"" << Escaped(p.txtB) << "\"";
    }
  }
  return out.str();
}

// How often the random presses had something to do, so that a generator that stops reaching
// the interesting paths shows.
struct Coverage {
  // Accepted convert-alls only; the next two count subsets of it, and a run that replaces three
  // values raises all three by 1.
  std::size_t convertAlls = 0;
  std::size_t replacingConvertAlls = 0;
  std::size_t multiReplacingConvertAlls = 0;
};

// Runs the presses on both and stops at the first difference.
void RunBoth(const std::string& text, const ColorTable& table, Selection start,
             const std::vector<Press>& presses, Coverage& coverage) {
  // Each side edits its own copy, so a difference after one press would carry over into the next;
  // hence the return at the first failure.
  MemorySourceView fastView(text, start.start, start.length);
  MemorySourceView refView(text, start.start, start.length);
  Conversion fast;
  RefConversion ref;
  for (std::size_t i = 0; i < presses.size(); ++i) {
    SCOPED_TRACE("after press " + std::to_string(i + 1));
    const Press& p = presses[i];
    if (p.moveTo) {
      for (MemorySourceView* v : {&fastView, &refView}) {
        // The start goes first because setting it drops the length.
        v->SetSelStart(p.moveTo->start);
        v->SetSelLength(p.moveTo->length);
      }
    }
    // A clear returns no effects, so both stay as constructed and compare equal.
    PaletteEffects got;
    PaletteEffects want;
    switch (p.kind) {
      case Press::kConvertOne:
      case Press::kConvertAll: {
        const bool all = p.kind == Press::kConvertAll;
        got = fast.Convert(fastView, p.txtA, p.txtB, all, Reach::Color(table));
        want = ref.Convert(refView, p.txtA, p.txtB, all, table);
        // Counted from the literal steps, so the figures describe the presses drawn and not the
        // engine under test.
        if (all && !want.invalidCode) {
          ++coverage.convertAlls;
          coverage.replacingConvertAlls += want.replaced > 0 ? 1 : 0;
          coverage.multiReplacingConvertAlls += want.replaced > 1 ? 1 : 0;
        }
        break;
      }
      case Press::kUndo:
        got = fast.Undo(fastView, Reach::Color(table));
        want = ref.Undo(refView, table);
        break;
      case Press::kClear:
        fast.Clear();
        ref.Clear();
        break;
    }
    ExpectSameEffects(got, want);
    EXPECT_EQ(fastView.Text(), refView.Text());
    EXPECT_EQ(SelectionOf(fastView), SelectionOf(refView));
    EXPECT_EQ(fast.UndoText(), ref.UndoText);
    EXPECT_EQ(fast.UndoSelStart(), ref.UndoSelStart);
    EXPECT_EQ(fast.UndoSelLength(), ref.UndoSelLength);
    // HasFailure covers the whole running test, not just this call, so callers have to stop as
    // well once it is set.
    if (::testing::Test::HasFailure()) return;
  }
}

constexpr std::uint32_t kSeed = 0x7147e1u;

TEST(ConversionDifferential, RandomDocumentsAndPressesMatchTheLiteralSteps) {
  RandomDocuments docs(kSeed);
  RandomPresses random(docs);
  Coverage coverage;
  for (int n = 0; n < 8000; ++n) {
    RandomCase c = docs.Next();
    // Repeating the document makes values recur, so that convert-all replaces several.
    if (docs.Uniform(0, 2) == 0) {
      static const std::vector<std::string> kJoints = {"", "\r\n", " color=", "c", "\""};
      // The copy is needed because c.text grows in the loop. With two rounds that both draw the
      // color= joint, T becomes T color=T color=T; the joint c can complete a COLOR with an olor
      // at the start of T.
      const std::string once = c.text;
      for (std::size_t i = docs.Uniform(1, 2); i > 0; --i) {
        c.text += kJoints[docs.Uniform(0, kJoints.size() - 1)] + once;
      }
    }
    // Taken once from the original text, so a later press may look for a value that an earlier one
    // has already replaced.
    const std::vector<std::string> values = ValuesOf(c.text, c.table);
    const Selection start = docs.RandomSelection(c.text);
    std::vector<Press> presses;
    for (std::size_t i = docs.Uniform(1, 4); i > 0; --i) {
      Press p;
      const std::size_t kind = docs.Uniform(0, 19);
      // Of 20 draws 12 are convert-all, 4 convert, 3 undo and 1 clear, so an undo can meet a
      // stored snapshot or none.
      p.kind = kind < 12   ? Press::kConvertAll
               : kind < 16 ? Press::kConvertOne
               : kind < 19 ? Press::kUndo
                           : Press::kClear;
      p.txtA = random.Code();
      p.txtB = random.Before(values, c.table);
      // Positions of the original text; the view clamps them, and the literal steps see the
      // same selection, so they need not lie on a character of the changed text to compare.
      if (docs.Uniform(0, 3) == 0) p.moveTo = docs.RandomSelection(c.text);
      presses.push_back(std::move(p));
    }
    RunBoth(c.text, c.table, start, presses, coverage);
    if (HasFailure()) {
      FAIL() << "seed " << kSeed << ", case " << n << "\n"
             << Describe(c.text, c.table, start, presses);
    }
  }
  // The presses must keep reaching replacements, several in one run among them.
  EXPECT_GT(coverage.replacingConvertAlls, coverage.convertAlls / 5);
  // Replacing one value never tries how replacements in one run affect each other, so more than
  // one convert-all in 20 must replace at least two.
  EXPECT_GT(coverage.multiReplacingConvertAlls, coverage.convertAlls / 20);
}

// Documents in which every value is followed by text that a code's last character can join
// into a COLOR word, and tables whose names end in C.
TEST(ConversionDifferential, ValuesThatJoinTheFollowingTextMatchTheLiteralSteps) {
  constexpr std::uint32_t kJoinSeed = kSeed + 1;
  RandomDocuments docs(kJoinSeed);
  // BLUE is also the start of BLUEC, so blue followed by c has two readings as a name; ABC, C, FC
  // and BLUEC end in a C that a following olor completes.
  const ColorTable table({"FF0000:RED", "ABC:ABC", "00C:C", "F0C:FC", "0000FF:BLUEC", "000000:BLUE",
                          "123456:\xE8\x89\xB2"});
  static const std::vector<std::string> kValues = {
      "#ff0000", "ff0000", "\"ff0000", "\"#FF0000", "abc",          "\"ABC",  "c",
      "fc",      "bluec",  "blue",     "red",       "\xE8\x89\xB2", "0000fc", "#00000c"};
  // c followed by olor= already reads color= before any press, while lor= completes no word after
  // a value ending in C, since the o is missing.
  static const std::vector<std::string> kAfter = {"olor=", "OLOR=\"#", "olor",   "lor=", "",
                                                  " ",     "c",        "Color=", "\"",   ">"};
  static const std::vector<std::string> kCodes = {"ABCDEC", "00000C", "CCCCCC", "00FF00",
                                                  "FFFFFF", "ABCDEF", "C0000C"};
  Coverage coverage;
  for (int n = 0; n < 3000; ++n) {
    // A few kinds of value per document, so that equal values recur.
    const std::size_t kinds[] = {docs.Uniform(0, kValues.size() - 1),
                                 docs.Uniform(0, kValues.size() - 1),
                                 docs.Uniform(0, kValues.size() - 1)};
    std::string text = docs.Uniform(0, 1) == 0 ? "color=" : "x bgcolor=";
    for (std::size_t i = docs.Uniform(1, 6); i > 0; --i) {
      text += kValues[kinds[docs.Uniform(0, 2)]];
      text += kAfter[docs.Uniform(0, kAfter.size() - 1)];
    }
    const std::vector<std::string> values = ValuesOf(text, table);
    std::vector<Press> presses;
    for (std::size_t i = docs.Uniform(1, 3); i > 0; --i) {
      Press p;
      p.kind = docs.Uniform(0, 4) == 0 ? Press::kUndo : Press::kConvertAll;
      p.txtA = kCodes[docs.Uniform(0, kCodes.size() - 1)];
      // Values go in as the document writes them. Without any, a plain code is used, as the index
      // would wrap.
      p.txtB = values.empty() ? "FF0000" : values[docs.Uniform(0, values.size() - 1)];
      presses.push_back(std::move(p));
    }
    RunBoth(text, table, {0, 0}, presses, coverage);
    if (HasFailure()) {
      FAIL() << "seed " << kJoinSeed << ", case " << n << "\n"
             << Describe(text, table, {0, 0}, presses);
    }
  }
  // Stricter than the fifth asked for in the test above, because txtB here is a value of the
  // document whenever it has one.
  EXPECT_GT(coverage.replacingConvertAlls, coverage.convertAlls / 2);
  EXPECT_GT(coverage.multiReplacingConvertAlls, coverage.convertAlls / 10);
}

}  // namespace
}  // namespace tintel::testing
