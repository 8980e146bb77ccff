// The undo snapshot kept as replaced ranges, with the view's later edits told to it, against the
// literal snapshot that copies the whole text.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/conversion.h"
#include "colour/memory_source_view.h"
#include "tests/colour/reference/convert_reference.h"
#include "tests/colour/reference/random_documents.h"

namespace tintel::testing {
namespace {

Selection SelectionOf(const SourceView& view) { return {view.SelStart(), view.SelLength()}; }

// A memory view that tells a conversion of every change before making it, as the source box
// does: a replacement either as one change or, where split, as a deletion and an insertion.
class ReportingView : public MemorySourceView {
 public:
  ReportingView(std::string text, Selection selection, Conversion& conversion, bool split)
      : MemorySourceView(std::move(text), selection.start, selection.length),
        conversion_(conversion),
        split_(split) {}

  void SetText(std::string_view text) override {
    Report(0, Text().size(), text.size());
    MemorySourceView::SetText(text);
  }
  void SetSelText(std::string_view text) override {
    Report(SelStart(), SelLength(), text.size());
    MemorySourceView::SetSelText(text);
  }
  void ReplaceRangeEdits(std::span<const RangeEdit> ranges) override {
    // From the last range, as the box makes them, each in the text as it then is.
    std::vector<ReplacedSpan> spans;
    for (const RangeEdit& r : ranges) {
      spans.push_back(ClampedSpan(r, spans.empty() ? 0 : spans.back().end, Text().size()));
    }
    std::string text(Text());
    for (std::size_t i = ranges.size(); i-- > 0;) {
      Report(spans[i].start, spans[i].end - spans[i].start, ranges[i].textLength, text);
      text.replace(spans[i].start, spans[i].end - spans[i].start, ranges[i].Text());
    }
    MemorySourceView::ReplaceRangeEdits(ranges);
  }

 private:
  void Report(std::size_t at, std::size_t removed, std::size_t inserted) {
    Report(at, removed, inserted, std::string(Text()));
  }
  void Report(std::size_t at, std::size_t removed, std::size_t inserted, const std::string& text) {
    const std::string_view gone = std::string_view(text).substr(at, removed);
    if (split_ && removed > 0 && inserted > 0) {
      conversion_.BeforeEdit(at, gone, 0);
      conversion_.BeforeEdit(at, {}, inserted);
    } else {
      conversion_.BeforeEdit(at, gone, inserted);
    }
  }

  Conversion& conversion_;
  bool split_;
};

ColorTable OrdinaryTable() {
  return ColorTable({"FF0000:RED", "000080:NAVY", "C0C0C0:SILVER", "0000FF:BLUE", "00FF00:LIME"});
}

// A convert-all, then keys typed and erased around and across the replaced values: undo gives
// back the text of the press, and its first value is selected again.
TEST(ConversionSnapshot, EditsAfterAConvertAllAreTakenBackByUndo) {
  const ColorTable table = OrdinaryTable();
  const std::string page = "<a color=#ff0000>x</a> <b bgcolor=\"FF0000\">y</b> color=red";
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "replacements split" : "replacements whole");
    Conversion conversion;
    ReportingView view(page, {0, 0}, conversion, split);
    conversion.FollowEdits(view);
    conversion.Convert(view, "00ff00", "FF0000", true, Reach::Color(table));
    ASSERT_EQ(view.Text(), "<a color=#00FF00>x</a> <b bgcolor=\"00FF00\">y</b> color=red");
    // Into a replaced value, across the end of one, and at the very start and end.
    view.SetSelStart(12);
    view.SetSelText("Q");
    view.SetSelStart(14);
    view.SetSelLength(10);
    view.SetSelText("");
    view.SetSelStart(0);
    view.SetSelText("<<");
    view.SetSelStart(view.Text().size());
    view.SetSelText(">>");
    view.SetSelStart(5);
    view.SetSelLength(3);
    view.SetSelText("");
    EXPECT_EQ(conversion.UndoText(), page);

    const PaletteEffects undone = conversion.Undo(view, Reach::Color(table));
    EXPECT_EQ(view.Text(), page);
    EXPECT_EQ(SelectionOf(view), (Selection{10, 6}));
    EXPECT_EQ(undone.beforeText, "FF0000");
    EXPECT_EQ(conversion.UndoText(), "");
  }
}

// Edits that remove more than the snapshot holds make it a copy, which stays exact.
TEST(ConversionSnapshot, RemovingTheWholeTextKeepsTheSnapshot) {
  const ColorTable table = OrdinaryTable();
  std::string page;
  for (int i = 0; i < 4000; ++i) page += "<td bgcolor=#ff0000>" + std::to_string(i) + "</td>\n";
  Conversion conversion;
  ReportingView view(page, {0, 0}, conversion, false);
  conversion.FollowEdits(view);
  conversion.Convert(view, "0000FF", "FF0000", true, Reach::Color(table));
  view.SetText("typed over");
  view.SetSelStart(5);
  view.SetSelText("x");
  EXPECT_EQ(conversion.UndoText(), page);
  conversion.Undo(view, Reach::Color(table));
  EXPECT_EQ(view.Text(), page);
  EXPECT_EQ(SelectionOf(view), (Selection{13, 6}));
}

// Random documents, presses and edits in between, on a followed view and on the literal
// snapshot: the same text, selection, effects and snapshot after every step.
TEST(ConversionSnapshot, RandomEditsBetweenPressesMatchTheLiteralSnapshot) {
  constexpr std::uint32_t kSeed = 0x5a4b11u;
  RandomDocuments docs(kSeed);
  std::size_t undoneAfterEdits = 0;
  for (int n = 0; n < 3000; ++n) {
    RandomCase c = docs.Next();
    if (docs.Uniform(0, 1) == 0) c.text += " color=" + c.text + " bgcolor=" + c.text;
    const bool split = docs.Uniform(0, 1) == 0;
    const Selection start = docs.RandomSelection(c.text);
    Conversion fast;
    ReportingView fastView(c.text, start, fast, split);
    fast.FollowEdits(fastView);
    RefConversion ref;
    MemorySourceView refView(c.text, start.start, start.length);
    bool edited = false;
    std::string log;
    for (std::size_t step = docs.Uniform(2, 12); step > 0; --step) {
      const std::size_t kind = docs.Uniform(0, 9);
      const Selection at = docs.RandomSelection(std::string(refView.Text()));
      for (SourceView* v :
           {static_cast<SourceView*>(&fastView), static_cast<SourceView*>(&refView)}) {
        v->SetSelStart(at.start);
        v->SetSelLength(at.length);
      }
      PaletteEffects got;
      PaletteEffects want;
      if (kind < 3) {
        const bool all = kind < 2;
        const std::string txtA = docs.Uniform(0, 4) == 0 ? "12345" : "00ff0c";
        const std::string txtB =
            docs.Uniform(0, 3) == 0 ? std::string(refView.SelText()) : "FF0000";
        log += (all ? " convert-all" : " convert");
        got = fast.Convert(fastView, txtA, txtB, all, Reach::Color(c.table));
        want = ref.Convert(refView, txtA, txtB, all, c.table);
        edited = false;
      } else if (kind < 5) {
        log += " undo";
        undoneAfterEdits += edited && !ref.UndoText.empty() ? 1 : 0;
        got = fast.Undo(fastView, Reach::Color(c.table));
        want = ref.Undo(refView, c.table);
      } else if (kind < 9) {
        // A key typed or erased, a paste, a cut.
        static const std::vector<std::string> kTyped = {
            "", "x", "#", "\xE8\x89\xB2", "ab cd", "color=#FF0000"};
        const std::string& typed = kTyped[docs.Uniform(0, kTyped.size() - 1)];
        log += " type@" + std::to_string(at.start) + "+" + std::to_string(at.length);
        fastView.SetSelText(typed);
        refView.SetSelText(typed);
        edited = true;
      } else {
        const std::vector<Replacement> ranges = {{at.start / 2, 1, "zz"},
                                                 {at.start, at.length, ""}};
        log += " ranges";
        fastView.ReplaceRanges(ranges);
        refView.ReplaceRanges(ranges);
        edited = true;
      }
      ASSERT_EQ(got.undoEnabled, want.undoEnabled) << log;
      ASSERT_EQ(got.beforeText, want.beforeText) << log;
      ASSERT_EQ(got.replaced, want.replaced) << log;
      ASSERT_EQ(fastView.Text(), refView.Text()) << "case " << n << log;
      ASSERT_EQ(SelectionOf(fastView), SelectionOf(refView)) << "case " << n << log;
      ASSERT_EQ(fast.UndoText(), ref.UndoText) << "case " << n << log;
      ASSERT_EQ(fast.UndoSelStart(), ref.UndoSelStart) << log;
      ASSERT_EQ(fast.UndoSelLength(), ref.UndoSelLength) << log;
    }
  }
  EXPECT_GT(undoneAfterEdits, 300u);
}

}  // namespace
}  // namespace tintel::testing
