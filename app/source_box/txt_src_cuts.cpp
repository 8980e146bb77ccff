// The source box's long lines: a line longer than kLongLine is held by Scintilla as lines cut at
// some of its blanks.

#include "app/source_box/txt_src.h"

#include <QKeyEvent>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/source_box/line_cuts.h"

namespace tintel {

namespace {

// Scintilla lays out a line as a whole whenever it changes or is shown: a key typed on a
// one-line page of 16 MB took 3 s with every run's width from the cache, and the layout held
// about ten bytes per byte of the line. So a line longer than kLongLine is cut for Scintilla into
// lines of kCutEvery bytes or a little more, each ended at the first space or tab past that
// length (app/line_cuts.h). A line wrapped at a space looks as a line cut there, so all a person
// sees is a row, every sixty or so on a narrow box, that ends short of the right edge. A stretch
// with no space or tab stays whole, and the byte before a line end is never cut, which would show
// an empty row.
//
// Scintilla keeps the text as it is, blanks and all, and the cut lines beside it: it finds where
// lines start by looking for line ends in the bytes it inserts or deletes, and after that reads
// the byte that ends a line only to tell CR LF from a single line end. So a cut is made by a
// line end that Scintilla inserts in place of the blank, which is then written back over it in
// Scintilla's storage; before Scintilla deletes a cut, the line end is written there again, so
// that the line goes with it (EndLinesOfCuts). The text needs no copy beside Scintilla's (a 16 MB
// one-line page held 3.3 bytes per byte of it with one), and an indicator marks the cuts.
// More cuts than this at once are made with wrapping off (see WithoutWrapping).
constexpr std::size_t kManyCuts = 64;

}  // namespace

// Runs edit quietly, with wrapping off when it changes as many lines as count cuts do.
template <typename Edit>
void TxtSrc::QuietlyOver(std::size_t count, Edit&& edit) {
  if (count > kManyCuts) {
    WithoutWrapping([&] { Quietly(edit); });
  } else {
    Quietly(edit);
  }
}

// A loaded text handed over with its cuts as line ends (cutting afterwards took 30 ms for a 16 MB
// line): their blanks are written back.
void TxtSrc::TakeCuts(const std::vector<Cut>& cuts) {
  Quietly([&] {
    for (const auto& [at, byte] : cuts) {
      storage_.CutLoaded(at, byte);
      cuts_.Mark(at);
    }
  });
}

void TxtSrc::EndLinesOfCuts(std::size_t from, std::size_t to) {
  for (const std::size_t at : cuts_.Between(from, to)) storage_.EndLineForDeletion(at);
}

// Cut and restored lines are changes of what Scintilla holds, not of the text: made without
// notices, outside the box's undo, with the selection kept where it was.
template <typename Edit>
void TxtSrc::Quietly(Edit&& edit) {
  const long events = Notices();
  const bool collecting = Recording();
  const std::size_t anchor = Anchor();
  const std::size_t caret = Caret();
  const long indicator = SendScintilla(SCI_GETINDICATORCURRENT);
  const long value = SendScintilla(SCI_GETINDICATORVALUE);
  SetNotices(0L);
  SetRecording(false);
  SendScintilla(SCI_SETINDICATORCURRENT, static_cast<long>(CutMarks::kIndicator));
  edit();
  SendScintilla(SCI_SETINDICATORCURRENT, indicator);
  SendScintilla(SCI_SETINDICATORVALUE, value);
  if (Anchor() != anchor || Caret() != caret) {
    SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, static_cast<long>(anchor));
    SendScintilla(SCI_SETSELECTIONNCARET, 0UL, static_cast<long>(caret));
  }
  SetRecording(collecting);
  SetNotices(events);
}

// Cuts the long lines among those from the line of from to the line of to (see kLongLine).
// Scintilla's lines there may end at cuts already: each stretch between two line starts is cut
// on its own, so that a blank that is a cut is never cut again (which left Scintilla two line
// starts at one place) and the rows already cut stay as they are.
void TxtSrc::CutLongLines(std::size_t from, std::size_t to) {
  const long first = storage_.LineOf(Clamp(from));
  const long last = storage_.LineOf(Clamp(to));
  const std::size_t start = storage_.LineStart(first);
  const std::size_t end = storage_.LineEnd(last);
  if (end <= start || end - start <= kLongLine) return;
  const std::string_view bytes = storage_.Read(start, end - start);
  if (bytes.size() != end - start) return;
  std::vector<Cut> cuts;
  std::size_t stretch = start;
  const auto cutStretch = [&](std::size_t stretchEnd) {
    if (stretchEnd - stretch > kLongLine) {
      const std::vector<Cut> more =
          LongLineCuts(bytes.substr(stretch - start, stretchEnd - stretch), stretch);
      cuts.insert(cuts.end(), more.begin(), more.end());
    }
  };
  for (const std::size_t cut : cuts_.Between(start, end)) {
    cutStretch(cut);
    stretch = cut + 1;
  }
  cutStretch(end);
  if (cuts.empty()) return;
  QuietlyOver(cuts.size(), [&] {
    for (const auto& [at, byte] : cuts) {
      (void)byte;
      storage_.Cut(at);
      cuts_.Mark(at);
    }
  });
}

// Joins the lines cut in [from, to) again, so that an edit the box records there deletes the
// text as it is, never a line end written in place of a blank.
void TxtSrc::RestoreCuts(std::size_t from, std::size_t to) {
  if (!cuts_.Any()) return;
  to = Clamp(to);
  const std::vector<std::size_t> cuts = cuts_.Between(from, to);
  if (cuts.empty()) return;
  QuietlyOver(cuts.size(), [&] {
    for (const std::size_t at : cuts) {
      // No notice comes before a quiet edit: Join writes the line end itself.
      storage_.Join(at);
      cuts_.Clear(at);
    }
  });
  cuts_.Joined(from, to);
}

void TxtSrc::RestoreCutsAroundSelection() {
  if (!cuts_.Any()) return;
  const long lines = storage_.LineCount();
  const std::size_t start = SelStart();
  const std::size_t end = start + SelLength();
  const long first = std::max(0L, storage_.LineOf(start) - 1);
  const long last = std::min(lines - 1, storage_.LineOf(end) + 1);
  const std::size_t from = storage_.LineStart(first);
  const std::size_t to = storage_.LineEnd(last) + 1;
  RestoreCuts(from, to);
}

// The keys that remove at most the selection or the character beside the caret (atCaret:
// typing, Return, Backspace, Delete), and a cut is one byte: only the cuts there are restored,
// which keeps typing free of them. Any other key that edits (word deletes, case changes, the
// clipboard) restores the lines around the selection.
void TxtSrc::RestoreCutsFor(const QKeyEvent& key, bool atCaret) {
  if (!cuts_.Any()) return;
  const std::size_t start = SelStart();
  const std::size_t end = start + SelLength();
  if (!atCaret) {
    RestoreCutsAroundSelection();
  } else if (end > start) {
    RestoreCuts(start, end);
  } else if (key.key() == Qt::Key_Backspace) {
    if (start > 0) RestoreCuts(start - 1, start);
  } else if (key.key() == Qt::Key_Delete) {
    RestoreCuts(start, start + 1);
  } else if (key.text().isEmpty() && key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) {
    // A command bound anew to another key.
    RestoreCutsAroundSelection();
  }
}

}  // namespace tintel
