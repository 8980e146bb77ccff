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
constexpr int kCutIndicator = QsciScintillaBase::INDIC_CONTAINER + 23;
// More cuts than this at once are made with wrapping off (see WithoutWrapping).
constexpr std::size_t kManyCuts = 64;

// The keys that only move the caret or select, and so never edit the text.
bool OnlyMoves(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TxtSrc::MarkCut(std::size_t at) {
  SendScintilla(SCI_SETINDICATORVALUE, 1L);
  SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(at), 1L);
}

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
  cut_ = true;
  Quietly([&] {
    for (const auto& [at, byte] : cuts) {
      WriteOver(at, std::string_view(&byte, 1));
      MarkCut(at);
    }
  });
}

void TxtSrc::WriteOver(std::size_t at, std::string_view bytes) {
  // Scintilla's storage is its own, not read-only: the pointer is const only to say that an edit
  // through it goes unnoticed, which is what a cut wants.
  auto* storage = reinterpret_cast<char*>(SendScintilla(
      SCI_GETRANGEPOINTER, static_cast<unsigned long>(at), static_cast<long>(bytes.size())));
  if (storage != nullptr) std::copy(bytes.begin(), bytes.end(), storage);
}

void TxtSrc::EndLinesOfCuts(std::size_t from, std::size_t to) {
  for (const std::size_t at : CutsBetween(from, to)) WriteOver(at, "\n");
}

// The two parts of Scintilla's storage, either side of its gap, are read where they are.
bool TxtSrc::InStorage(std::string_view text) const {
  const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
  const auto gap = static_cast<std::size_t>(SendScintilla(SCI_GETGAPPOSITION));
  const auto within = [&](std::size_t from, std::size_t count) {
    if (count == 0) return false;
    const auto* bytes = reinterpret_cast<const char*>(SendScintilla(
        SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(count)));
    return bytes != nullptr && std::less_equal<>()(bytes, text.data()) &&
           std::less<>()(text.data(), bytes + count);
  };
  return !text.empty() && (within(0, gap) || within(gap, length - gap));
}

// From their indicator.
std::vector<std::size_t> TxtSrc::CutsBetween(std::size_t from, std::size_t to) const {
  std::vector<std::size_t> cuts;
  for (std::size_t at = from; at < to;) {
    const long value = SendScintilla(
        SCI_INDICATORVALUEAT, static_cast<unsigned long>(kCutIndicator), static_cast<long>(at));
    const auto end = static_cast<std::size_t>(SendScintilla(
        SCI_INDICATOREND, static_cast<unsigned long>(kCutIndicator), static_cast<long>(at)));
    if (end <= at) break;
    if (value != 0) {
      for (std::size_t p = at; p < std::min(end, to); ++p) cuts.push_back(p);
    }
    at = end;
  }
  return cuts;
}

// Cut and restored lines are changes of what Scintilla holds, not of the text: made without
// notices, outside the box's undo, with the selection kept where it was.
template <typename Edit>
void TxtSrc::Quietly(Edit&& edit) {
  const long events = SendScintilla(SCI_GETMODEVENTMASK);
  const long collecting = SendScintilla(SCI_GETUNDOCOLLECTION);
  const long anchor = SendScintilla(SCI_GETANCHOR);
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const long indicator = SendScintilla(SCI_GETINDICATORCURRENT);
  const long value = SendScintilla(SCI_GETINDICATORVALUE);
  SendScintilla(SCI_SETMODEVENTMASK, 0L);
  SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
  SendScintilla(SCI_SETINDICATORCURRENT, static_cast<long>(kCutIndicator));
  edit();
  SendScintilla(SCI_SETINDICATORCURRENT, indicator);
  SendScintilla(SCI_SETINDICATORVALUE, value);
  if (SendScintilla(SCI_GETANCHOR) != anchor || SendScintilla(SCI_GETCURRENTPOS) != caret) {
    SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, anchor);
    SendScintilla(SCI_SETSELECTIONNCARET, 0UL, caret);
  }
  SendScintilla(SCI_SETUNDOCOLLECTION, collecting);
  SendScintilla(SCI_SETMODEVENTMASK, events);
}

// Cuts the long lines among those from the line of from to the line of to (see kLongLine).
void TxtSrc::CutLongLines(std::size_t from, std::size_t to) {
  const long first = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(Clamp(from)));
  const long last = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(Clamp(to)));
  const auto start = static_cast<std::size_t>(SendScintilla(SCI_POSITIONFROMLINE, first));
  const auto end = static_cast<std::size_t>(SendScintilla(SCI_GETLINEENDPOSITION, last));
  if (end <= start || end - start <= kLongLine) return;
  const auto* bytes = reinterpret_cast<const char*>(SendScintilla(
      SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(end - start)));
  if (bytes == nullptr) return;
  const std::vector<Cut> cuts = LongLineCuts(std::string_view(bytes, end - start), start);
  if (cuts.empty()) return;
  cut_ = true;
  QuietlyOver(cuts.size(), [&] {
    for (const auto& [at, byte] : cuts) {
      ReplaceSpan(at, at + 1, "\n");
      WriteOver(at, std::string_view(&byte, 1));
      MarkCut(at);
    }
  });
}

// Joins the lines cut in [from, to) again, so that an edit the box records there deletes the
// text as it is, never a line end written in place of a blank.
void TxtSrc::RestoreCuts(std::size_t from, std::size_t to) {
  if (!cut_) return;
  to = Clamp(to);
  const std::vector<std::size_t> cuts = CutsBetween(from, to);
  if (cuts.empty()) return;
  QuietlyOver(cuts.size(), [&] {
    for (const std::size_t at : cuts) {
      const char byte = TextAt(at, 1).front();
      // No notice comes before a quiet edit: the line end is written here.
      WriteOver(at, "\n");
      ReplaceSpan(at, at + 1, std::string_view(&byte, 1));
      SendScintilla(SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(at), 1L);
    }
  });
  restored_ = restored_
                  ? std::pair{std::min(restored_->first, from), std::max(restored_->second, to)}
                  : std::pair{from, to};
}

void TxtSrc::RestoreCutsAroundSelection() {
  if (!cut_) return;
  const long lines = SendScintilla(SCI_GETLINECOUNT);
  const std::size_t start = SelStart();
  const std::size_t end = start + SelLength();
  const long first =
      std::max(0L, SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)) - 1);
  const long last =
      std::min(lines - 1, SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)) + 1);
  const auto from = static_cast<std::size_t>(SendScintilla(SCI_POSITIONFROMLINE, first));
  const auto to = static_cast<std::size_t>(SendScintilla(SCI_GETLINEENDPOSITION, last)) + 1;
  RestoreCuts(from, to);
}

// The common keys remove at most the selection or the character beside the caret, and a cut is
// one byte: only the cuts there are restored, which keeps typing free of them. Any other key
// (word and line commands, the clipboard, overtyping) restores the lines around the selection.
void TxtSrc::RestoreCutsFor(const QKeyEvent& key) {
  if (!cut_ || OnlyMoves(key)) return;
  const std::size_t start = SelStart();
  const std::size_t end = start + SelLength();
  const bool plain = (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
  const bool overtype = SendScintilla(SCI_GETOVERTYPE) != 0;
  if (plain && !overtype &&
      (!key.text().isEmpty() || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
       key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)) {
    if (end > start) {
      RestoreCuts(start, end);
    } else if (key.key() == Qt::Key_Backspace) {
      if (start > 0) RestoreCuts(start - 1, start);
    } else if (key.key() == Qt::Key_Delete) {
      RestoreCuts(start, start + 1);
    }
    return;
  }
  RestoreCutsAroundSelection();
}

}  // namespace tintel
