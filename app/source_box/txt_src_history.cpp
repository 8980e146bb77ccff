// The box's own undo record of ReplaceRanges.
//
// Scintilla records each of its edits with a copy of the bytes and an action of its own, about
// 150 bytes for each value of a convert-all: 0.15 bytes per byte of the 20 MB page, which took
// the peak through the windows to 2.63 bytes per byte at a convert-all and 2.76 at its undo by
// 変更前に戻す. A change of ranges is therefore made outside Scintilla's record and kept here, as
// its positions and the bytes each range held before and after (28 bytes a value); Scintilla
// records only a marker action in its place, which its undo and redo step over as one step,
// telling the box to make the edits back or again once the step is done. The peaks are now
// 2.49-2.52 and 2.48-2.52.
#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "app/source_box/line_cuts.h"
#include "app/source_box/line_ends.h"
#include "app/source_box/txt_src.h"

namespace tintel {

namespace {

// Many changes at once are made with only the given notices on (kChangeNotices, or none when
// the caller reports the change itself), and textChanged is raised once afterwards.
template <typename Edit>
void Unannounced(TxtSrc& box, long notices, Edit&& edit) {
  const long events = box.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
  box.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, notices);
  edit();
  box.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, events);
  emit box.textChanged();
}

}  // namespace

// Reads a record's pieces as the spans of the text as it stands and the bytes each is to hold,
// from running sums, one piece after the next or the one before, as EditSpans reads them:
// nothing is held per piece.
class TxtSrc::PieceCursor {
 public:
  // back: the record is undone (the text holds its after bytes), else made (its before bytes).
  PieceCursor(const RecordedRanges& record, bool back)
      : pieces_(record.pieces), bytes_(back ? record.before : record.after), back_(back) {}

  ReplacedSpan Span(std::size_t i) {
    MoveTo(i);
    const RecordedRanges::Piece& piece = pieces_[i];
    const auto start =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.position) + moved_);
    return {start, start + (back_ ? piece.after : piece.before)};
  }
  std::string_view Text(std::size_t i) {
    MoveTo(i);
    return bytes_.substr(offset_, Then(i));
  }

 private:
  std::size_t Then(std::size_t i) const { return back_ ? pieces_[i].before : pieces_[i].after; }
  // How far the piece moves the text after it, in the text as it stands.
  std::ptrdiff_t Shift(std::size_t i) const {
    return back_ ? static_cast<std::ptrdiff_t>(pieces_[i].after) - pieces_[i].before : 0;
  }
  void MoveTo(std::size_t i) {
    for (; index_ < i; ++index_) {
      offset_ += Then(index_);
      moved_ += Shift(index_);
    }
    while (index_ > i) {
      --index_;
      offset_ -= Then(index_);
      moved_ -= Shift(index_);
    }
  }

  const std::vector<RecordedRanges::Piece>& pieces_;
  std::string_view bytes_;
  bool back_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
  std::ptrdiff_t moved_ = 0;
};

void TxtSrc::ReplaceRanges(const std::vector<Replacement>& ranges) {
  if (ranges.empty()) return;
  const ChangeScope scope(*this);
  const std::size_t length = Length();
  // The change as it is reported: from the first span to the last, with the ranges that
  // change nothing.
  const std::size_t first = ClampedSpan(ranges.front(), 0, length).start;
  std::size_t last = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
  bool changes = false;
  for (const Replacement& range : ranges) {
    const ReplacedSpan span = ClampedSpan(range, last, length);
    last = span.end;
    removed += span.end - span.start;
    inserted += range.text.size();
    changes = changes || span.end > span.start || !range.text.empty();
  }
  const bool alone = !gathered_;
  std::optional<RecordedRanges> record;
  if (changes && Recording()) {
    // Steps undone are dropped by Scintilla as a new one comes, and with them their records:
    // room is made before the new record is.
    std::erase_if(records_.kept, [](const RecordedRanges& r) { return r.undone; });
    record = Record(ranges, removed, inserted);
  }
  if (record) {
    PieceCursor pieces(*record, false);
    SetRecording(false);
    EditSpans(
        record->pieces.size(), [&](std::size_t i) { return pieces.Span(i); },
        [&](std::size_t i) { return pieces.Text(i); }, record->inPlace);
    SetRecording(true);
    record->token = ++records_.lastToken;
    SendScintilla(SCI_ADDUNDOACTION, static_cast<unsigned long>(records_.lastToken), 0L);
  } else {
    // Nothing to record, or a range too long for the record: Scintilla records what it does.
    std::vector<ReplacedSpan> spans;
    spans.reserve(ranges.size());
    for (const Replacement& range : ranges) {
      spans.push_back(ClampedSpan(range, spans.empty() ? 0 : spans.back().end, length));
    }
    SendScintilla(SCI_BEGINUNDOACTION);
    EditSpans(
        spans.size(), [&](std::size_t i) { return spans[i]; },
        [&](std::size_t i) { return std::string_view(ranges[i].text); }, false);
    SendScintilla(SCI_ENDUNDOACTION);
  }
  if (removed != 0 || inserted != 0) {
    const std::size_t stretch = last - first;
    Gather(first, stretch, stretch - removed + inserted);
  }
  if (record) {
    SkipCutsUnlessNeeded(alone, record->cutsMade);
    records_.kept.push_back(std::move(*record));
  }
}

// A change that no line can come out of needing to be cut, made on its own (alone: nothing was
// gathered before it) and restoring no cuts, is not looked through for long lines once it is
// done: for a convert-all that look moved the storage gap across the text and searched it, 5 ms
// on the 20 MB page.
void TxtSrc::SkipCutsUnlessNeeded(bool alone, bool mayNeedCuts) {
  if (alone && !mayNeedCuts && !cuts_.AnyJoined()) linesChecked_ = true;
}

// The record of ranges (taken as ClampedSpan says) about to be made, removing and inserting
// that many bytes in all; nothing if one is too long for it.
std::optional<TxtSrc::RecordedRanges> TxtSrc::Record(const std::vector<Replacement>& ranges,
                                                     std::size_t removed, std::size_t inserted) {
  constexpr std::size_t kLongest = std::numeric_limits<std::uint32_t>::max();
  RecordedRanges record;
  record.pieces.reserve(ranges.size());
  record.before.reserve(removed);
  record.after.reserve(inserted);
  const std::size_t length = Length();
  std::size_t end = 0;
  for (const Replacement& range : ranges) {
    const ReplacedSpan span = ClampedSpan(range, end, length);
    end = span.end;
    const std::size_t bytes = span.end - span.start;
    if (bytes > kLongest || range.text.size() > kLongest) return std::nullopt;
    // Scintilla records nothing of a range that changes nothing, so its undo tells of none.
    if (bytes == 0 && range.text.empty()) continue;
    record.pieces.push_back({span.start, static_cast<std::uint32_t>(bytes),
                             static_cast<std::uint32_t>(range.text.size())});
    const std::string_view removed = TextAt(span.start, bytes);
    record.cutsMade = record.cutsMade || line_cuts::MayNeedCuts(removed, range.text);
    record.cutsUndone = record.cutsUndone || line_cuts::MayNeedCuts(range.text, removed);
    record.inPlace = record.inPlace && ScintillaStorage::SameLines(removed, range.text);
    record.before.append(removed);
    record.after.append(range.text);
  }
  return record;
}

// count spans (sorted, not overlapping) of the text as it is, span(i), become text(i), from the
// last, so that no position moves before it is used. Only the replaced bytes move, never the
// lines between them, which a replacement of the whole stretch would delete and insert again.
// No notice is asked for: two per range would cost a tenth of a convert-all, and the caller
// reports the change from the spans.
//
// inPlace: every span keeps its length and no line end goes or comes, as in a convert-all of
// codes and its undo, and Scintilla records none of it. The spans' bytes are then written over
// in Scintilla's storage, as a cut's are (see txt_src_cuts.cpp): its lines stay as they are, and
// its layouts are dropped as wrapping is switched on again. Deleted and inserted, each value
// moved Scintilla's gap, and so the text and its styles, across the stretch before it, and
// Scintilla found its rows twice: more than half of a convert-all of the 16 MB one-line page.
template <typename Spans, typename Texts>
void TxtSrc::EditSpans(std::size_t count, Spans&& span, Texts&& text, bool inPlace) {
  if (count == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    runs_.Inserted(text(i).size());
    // A cut inside a replaced range is given back first; values hold no blanks, so seldom.
    const ReplacedSpan s = span(i);
    if (cuts_.Any() && s.end > s.start) RestoreCuts(s.start, s.end);
  }
  Unannounced(*this, 0L, [&] {
    WithoutWrapping([&] {
      if (inPlace && rewraps_ > 0 && SendScintilla(SCI_GETREADONLY) == 0 && !Recording()) {
        for (std::size_t i = 0; i < count; ++i) {
          const ReplacedSpan s = span(i);
          const std::string_view bytes = text(i);
          emit aboutToChange(s.start, bytes.size(), bytes.size());
          storage_.WriteSameLines(s.start, bytes);
        }
        return;
      }
      for (std::size_t i = count; i-- > 0;) {
        const ReplacedSpan s = span(i);
        const std::string_view bytes = text(i);
        emit aboutToChange(s.start, s.end - s.start, bytes.size());
        ReplaceSpan(s.start, s.end, bytes);
      }
    });
  });
}

// A convert-all is undone and redone as one step of many small changes: unannounced, as it
// was made.
void TxtSrc::undo() { StepHistory(true); }
void TxtSrc::redo() { StepHistory(false); }

void TxtSrc::StepHistory(bool back) {
  const ChangeScope scope(*this);
  // Within the one stretch without wrapping: wrapping switched on again wraps every line anew.
  Unannounced(*this, kChangeNotices, [&] {
    WithoutWrapping([&] {
      records_.stepping = true;
      back ? QsciScintilla::undo() : QsciScintilla::redo();
      records_.stepping = false;
      Replay();
    });
  });
}

// Scintilla has stepped over a marker of the record (token): its edits are made once the step
// is done, as Scintilla takes no edit while it undoes or redoes.
void TxtSrc::OnRecordedStep(int token, bool back) {
  records_.replay = std::pair{token, back};
  if (records_.stepping) return;
  // A step not taken through undo() or redo(): the edits follow at once.
  QMetaObject::invokeMethod(
      this,
      [this] {
        const ChangeScope scope(*this);
        WithoutWrapping([this] { Replay(); });
      },
      Qt::QueuedConnection);
}

void TxtSrc::Replay() {
  if (!records_.replay) return;
  const auto [token, back] = *records_.replay;
  records_.replay.reset();
  const auto found = std::find_if(records_.kept.begin(), records_.kept.end(),
                                  [token](const RecordedRanges& r) { return r.token == token; });
  if (found == records_.kept.end() || found->undone != !back) return;
  RecordedRanges& record = *found;
  PieceCursor pieces(record, back);
  const std::size_t count = record.pieces.size();
  const bool alone = !gathered_;
  const bool collecting = Recording();
  SetRecording(false);
  EditSpans(
      count, [&](std::size_t i) { return pieces.Span(i); },
      [&](std::size_t i) { return pieces.Text(i); }, record.inPlace);
  SetRecording(collecting);
  record.undone = back;
  if (count == 0) return;
  // Reported as Scintilla reports its own undo and redo of those edits: one stretch, from the
  // first piece to the end of the last.
  const std::size_t first = record.pieces.front().position;
  const RecordedRanges::Piece& last = record.pieces.back();
  const std::size_t beforeStretch = last.position + last.before - first;
  const std::size_t afterStretch = beforeStretch - record.before.size() + record.after.size();
  if (back) {
    Gather(first, afterStretch, beforeStretch);
  } else {
    Gather(first, beforeStretch, afterStretch);
  }
  SkipCutsUnlessNeeded(alone, back ? record.cutsUndone : record.cutsMade);
  // The caret where Scintilla's own undo and redo of those edits leaves it, after the last range
  // put back or the first range made again, and brought into view as Scintilla does, while the
  // lines are not wrapped: moved once they wrap, the view waited for 0.2 s of wrapping on the
  // 20 MB page.
  const std::size_t caret =
      back ? last.position + last.before : first + record.pieces.front().after;
  GoTo(caret);
}

}  // namespace tintel
