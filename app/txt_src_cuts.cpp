// The source box's long lines: a line longer than kLongLine is handed to Scintilla cut at some
// of its blanks, and the box keeps the text as it is beside it.

#include "app/txt_src.h"

#include <QKeyEvent>
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_cuts.h"

namespace tintel {

namespace {

// Scintilla lays out a line as a whole whenever it changes or is shown: a key typed on a
// one-line page of 16 MB took 3 s with every run's width from the cache, and the layout held
// about ten bytes per byte of the line. So a line longer than kLongLine is handed to Scintilla
// cut into lines of kCutEvery bytes or a little more, each ended at the first space or tab past
// that length (app/line_cuts.h): Scintilla holds a line end in its place, and an indicator keeps
// the byte. A line
// wrapped at a space looks as a line cut there, so all a person sees is a row, every sixty or
// so on a narrow box, that ends short of the right edge. A stretch with no space or tab stays
// whole, and the byte before a line end is never cut, which would show an empty row.
constexpr int kCutIndicator = QsciScintillaBase::INDIC_CONTAINER + 23;
// More cuts than this at once are made with wrapping off (see WithoutWrapping).
constexpr std::size_t kManyCuts = 64;

// The copy of the text follows this many insertions and deletions of one change; a change of
// more (a convert-all's undo has 40,000) makes the copy again from Scintilla's when next read.
constexpr int kFollowedEdits = 16;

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

// The copy of the text is kept with room for typing (see RoomFor).
void TxtSrc::AssignWithRoom(std::string& text, std::string_view bytes) {
  std::string().swap(text);
  text.reserve(RoomFor(bytes.size()));
  text.assign(bytes);
}

void TxtSrc::MakeRoom(std::string& text, std::size_t size) {
  if (size <= text.capacity()) return;
  std::string grown;
  grown.reserve(RoomFor(size));
  grown.append(text);
  text.swap(grown);
}

void TxtSrc::MarkCut(std::size_t at, char byte) {
  SendScintilla(SCI_SETINDICATORVALUE, static_cast<long>(static_cast<unsigned char>(byte)));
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

// A loaded text handed over already cut (cutting afterwards took 30 ms for a 16 MB line): text is
// the text as it is, Scintilla holds the cuts' line ends.
void TxtSrc::TakeCuts(std::string&& text, const std::vector<Cut>& cuts) {
  text_ = std::move(text);
  cut_ = true;
  Quietly([&] {
    for (const auto& [at, byte] : cuts) MarkCut(at, byte);
  });
}

// Follows one insertion or deletion in the copy of the text while lines are cut. What Scintilla
// inserts is always the text as it is: no edit it records removes a cut (see RestoreCuts), so
// its undo never brings back a cut's line end. The notice before an insertion does not carry
// the inserted bytes, so room is made for them and they are copied from Scintilla's text once
// it holds them (ResolveInsertion), at the next notice or read.
void TxtSrc::ApplyToText(bool insertion, std::size_t position, std::size_t length) {
  if (!cut_ || textStale_) return;
  ResolveInsertion();
  if (textStale_) return;
  if (++editsInChange_ > kFollowedEdits || position > text_.size() ||
      (!insertion && length > text_.size() - position)) {
    textStale_ = true;
    return;
  }
  if (insertion) {
    MakeRoom(text_, text_.size() + length);
    text_.insert(position, length, '\0');
    insertion_ = Span{position, position + length};
  } else {
    text_.erase(position, length);
  }
}

// The copy of the text after ReplaceRanges: the values are overwritten in place where each keeps
// its length (a convert-all of codes), else the copy is put together anew from its pieces.
void TxtSrc::ApplyRangesToText(std::size_t count,
                               const std::function<ReplacedSpan(std::size_t)>& span,
                               const std::function<std::string_view(std::size_t)>& text) {
  ResolveInsertion();
  if (textStale_) return;
  bool sameLengths = true;
  for (std::size_t i = 0; i < count && sameLengths; ++i) {
    const ReplacedSpan s = span(i);
    sameLengths = s.end - s.start == text(i).size();
  }
  if (sameLengths) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view bytes = text(i);
      std::copy(bytes.begin(), bytes.end(), text_.begin() + span(i).start);
    }
    return;
  }
  std::string rebuilt;
  rebuilt.reserve(RoomFor(Length()));
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ReplacedSpan s = span(i);
    rebuilt.append(text_, kept, s.start - kept);
    rebuilt.append(text(i));
    kept = s.end;
  }
  rebuilt.append(text_, kept);
  text_.swap(rebuilt);
}

void TxtSrc::ResolveInsertion() const {
  if (!insertion_) return;
  const Span span = *insertion_;
  insertion_.reset();
  if (span.end > Length()) {
    textStale_ = true;
    return;
  }
  const auto* characters = reinterpret_cast<const char*>(
      SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(span.begin),
                    static_cast<long>(span.end - span.begin)));
  if (characters == nullptr) {
    textStale_ = true;
    return;
  }
  std::copy(characters, characters + (span.end - span.begin), text_.begin() + span.begin);
  PatchCuts(span.begin, std::span<char>(text_.data() + span.begin, span.end - span.begin));
}

// The cuts in [from, to), from their indicator.
std::vector<TxtSrc::Cut> TxtSrc::CutsBetween(std::size_t from, std::size_t to) const {
  std::vector<Cut> cuts;
  for (std::size_t at = from; at < to;) {
    const long value = SendScintilla(
        SCI_INDICATORVALUEAT, static_cast<unsigned long>(kCutIndicator), static_cast<long>(at));
    const auto end = static_cast<std::size_t>(SendScintilla(
        SCI_INDICATOREND, static_cast<unsigned long>(kCutIndicator), static_cast<long>(at)));
    if (end <= at) break;
    if (value != 0) {
      for (std::size_t p = at; p < std::min(end, to); ++p) {
        cuts.emplace_back(p, static_cast<char>(value));
      }
    }
    at = end;
  }
  return cuts;
}

// Writes the bytes of the cuts in [from, from + bytes.size()) into bytes, Scintilla's text there.
void TxtSrc::PatchCuts(std::size_t from, std::span<char> bytes) const {
  for (const auto& [at, byte] : CutsBetween(from, from + bytes.size())) bytes[at - from] = byte;
}

void TxtSrc::RebuildText() const {
  const auto* characters =
      static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  const std::size_t length = characters != nullptr ? Length() : 0;
  insertion_.reset();
  AssignWithRoom(text_, std::string_view(characters != nullptr ? characters : "", length));
  PatchCuts(0, std::span<char>(text_.data(), text_.size()));
  textStale_ = false;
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
  if (!cut_) {
    // The text as it is, before the first cut makes Scintilla's differ from it.
    AssignWithRoom(text_, Text());
    cut_ = true;
    textStale_ = false;
  }
  QuietlyOver(cuts.size(), [&] {
    for (const auto& [at, byte] : cuts) {
      ReplaceSpan(at, at + 1, "\n");
      MarkCut(at, byte);
    }
  });
}

// Gives back the bytes of the cuts in [from, to), so that an edit the box records there
// removes the text as it is.
void TxtSrc::RestoreCuts(std::size_t from, std::size_t to) {
  if (!cut_) return;
  to = Clamp(to);
  const std::vector<Cut> cuts = CutsBetween(from, to);
  if (cuts.empty()) return;
  QuietlyOver(cuts.size(), [&] {
    for (const auto& [at, byte] : cuts) {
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
