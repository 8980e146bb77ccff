// The box's side of its undo record of ReplaceRanges (range_history.h): a change of ranges is
// made outside Scintilla's record, which holds only a marker action in its place, and is made
// back or again as Scintilla's undo and redo step over the marker.
#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "app/source_box/txt_src.h"

namespace tintel {

// Many changes at once are made with only the given notices on (kChangeNotices, or none when
// the caller reports the change itself), and textChanged is raised once afterwards.
template <typename Edit>
void TxtSrc::Unannounced(long notices, Edit&& edit) {
  const long events = Notices();
  SetNotices(notices);
  edit();
  SetNotices(events);
  emit textChanged();
}

void TxtSrc::ReplaceRangeEdits(std::span<const RangeEdit> ranges) {
  if (ranges.empty()) return;
  const ChangeScope scope(notices_);
  const std::size_t length = Length();
  // The change as it is reported: from the first span to the last, with the ranges that
  // change nothing.
  const std::size_t first = ClampedSpan(ranges.front(), 0, length).start;
  std::size_t last = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
  bool changes = false;
  for (const RangeEdit& range : ranges) {
    const ReplacedSpan span = ClampedSpan(range, last, length);
    last = span.end;
    removed += span.end - span.start;
    inserted += range.textLength;
    changes = changes || span.end > span.start || range.textLength > 0;
  }
  const bool alone = !notices_.Gathered();
  std::optional<RangeHistory::Record> record;
  bool mayNeedCuts = false;
  if (changes && Recording()) {
    // Room is made before the new record is.
    history_.DropUndone();
    record = history_.Make(ranges, removed, inserted);
  }
  if (record) {
    RangeHistory::Record::Cursor pieces(*record, false);
    SetRecording(false);
    EditSpans(
        record->Pieces().size(), [&](std::size_t i) { return pieces.Span(i); },
        [&](std::size_t i) { return pieces.Text(i); }, record->InPlace());
    SetRecording(true);
    history_.CheckText(*record, true);
    mayNeedCuts = record->MayNeedCuts(false);
    const int token = history_.Keep(std::move(*record));
    SendScintilla(SCI_ADDUNDOACTION, static_cast<unsigned long>(token), 0L);
  } else {
    // Nothing to record, or a range too long for the record: Scintilla records what it does.
    std::vector<ReplacedSpan> spans;
    spans.reserve(ranges.size());
    for (const RangeEdit& range : ranges) {
      spans.push_back(ClampedSpan(range, spans.empty() ? 0 : spans.back().end, length));
    }
    SendScintilla(SCI_BEGINUNDOACTION);
    EditSpans(
        spans.size(), [&](std::size_t i) { return spans[i]; },
        [&](std::size_t i) { return ranges[i].Text(); }, false);
    SendScintilla(SCI_ENDUNDOACTION);
#ifndef QT_NO_DEBUG
    std::ptrdiff_t moved = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(spans[i].start) + moved);
      Q_ASSERT_X(storage_.HoldsAt(at, ranges[i].Text()), "TxtSrc::ReplaceRangeEdits",
                 "the text read back differs from the ranges made");
      moved += static_cast<std::ptrdiff_t>(ranges[i].textLength) -
               static_cast<std::ptrdiff_t>(spans[i].end - spans[i].start);
    }
#endif
  }
  if (removed != 0 || inserted != 0) {
    const std::size_t stretch = last - first;
    notices_.Gather(first, stretch, stretch - removed + inserted);
  }
  if (record) SkipCutsUnlessNeeded(alone, mayNeedCuts);
}

// A change that no line can come out of needing to be cut, made on its own (alone: nothing was
// gathered before it) and restoring no cuts, is not looked through for long lines once it is
// done: for a convert-all that look moved the storage gap across the text and searched it, 5 ms
// on the 20 MB page.
void TxtSrc::SkipCutsUnlessNeeded(bool alone, bool mayNeedCuts) {
  if (alone && !mayNeedCuts && !cuts_.AnyJoined()) notices_.LinesSettled();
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
  Unannounced(0L, [&] {
    WithoutWrapping([&] {
      if (inPlace && rewraps_ > 0 && SendScintilla(SCI_GETREADONLY) == 0 && !Recording()) {
        ScintillaStorage::Sides sides(storage_);
        for (std::size_t i = 0; i < count; ++i) {
          const ReplacedSpan s = span(i);
          const std::string_view bytes = text(i);
          AboutToChange(s.start, bytes.size(), bytes.size());
          sides.WriteSameLines(s.start, bytes);
        }
        return;
      }
      for (std::size_t i = count; i-- > 0;) {
        const ReplacedSpan s = span(i);
        const std::string_view bytes = text(i);
        AboutToChange(s.start, s.end - s.start, bytes.size());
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
  const ChangeScope scope(notices_);
  // Within the one stretch without wrapping: wrapping switched on again wraps every line anew.
  Unannounced(kChangeNotices, [&] {
    WithoutWrapping([&] {
      history_.BeginStep();
      back ? QsciScintilla::undo() : QsciScintilla::redo();
      history_.EndStep();
      Replay();
    });
  });
}

// Scintilla has stepped over a marker of the record (token): its edits are made once the step
// is done, as Scintilla takes no edit while it undoes or redoes.
void TxtSrc::OnRecordedStep(int token, bool back) {
  if (!history_.Stepped(token, back)) return;
  // A step not taken through undo() or redo(): the edits follow at once.
  QMetaObject::invokeMethod(
      this,
      [this] {
        const ChangeScope scope(notices_);
        WithoutWrapping([this] { Replay(); });
      },
      Qt::QueuedConnection);
}

void TxtSrc::Replay() {
  const std::optional<RangeHistory::Replay> replay = history_.TakeReplay();
  if (!replay) return;
  const RangeHistory::Record& record = replay->record;
  const bool back = replay->back;
  history_.CheckText(record, back);
  RangeHistory::Record::Cursor pieces(record, back);
  const std::size_t count = record.Pieces().size();
  const bool alone = !notices_.Gathered();
  const bool collecting = Recording();
  SetRecording(false);
  EditSpans(
      count, [&](std::size_t i) { return pieces.Span(i); },
      [&](std::size_t i) { return pieces.Text(i); }, record.InPlace());
  SetRecording(collecting);
  history_.CheckText(record, !back);
  const std::optional<TextChange> change = record.Change(back);
  if (!change) return;
  notices_.Gather(change->position, change->removed, change->inserted);
  SkipCutsUnlessNeeded(alone, record.MayNeedCuts(back));
  // The caret where Scintilla's own undo and redo of those edits leaves it, brought into view as
  // Scintilla does, while the lines are not wrapped: moved once they wrap, the view waited for
  // 0.2 s of wrapping on the 20 MB page.
  GoTo(record.Caret(back));
}

}  // namespace tintel
