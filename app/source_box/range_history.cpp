/*
 * Keeps the bytes before and after each edit of many ranges, so that the edit can be described
 * again when it is undone or redone. Make reads the old bytes from the storage, so it has to run
 * before the text changes; Keep then stores the record under a new token. Stepped notes a token
 * and a direction, and TakeReplay turns that note into the record, once. Piece positions are those
 * of the text before the edit.
 */
#include "app/source_box/range_history.h"

#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <utility>

#include "app/source_box/line_cuts.h"
#include "app/source_box/storage.h"

namespace tintel {

// One change from the first piece to the end of the last, the untouched bytes between them
// included. Pieces at 10 (3 bytes become 5) and at 20 (2 become 1) span 12 bytes before and 12 - 5
// + 6 = 13 after.
std::optional<TextChange> RangeHistory::Record::Change(bool back) const {
  if (pieces_.empty()) return std::nullopt;
  const std::size_t first = pieces_.front().position;
  const Piece& last = pieces_.back();
  const std::size_t beforeStretch = last.position + last.before - first;
  const std::size_t afterStretch = beforeStretch - before_.size() + after_.size();
  if (back) return TextChange{first, afterStretch, beforeStretch};
  return TextChange{first, beforeStretch, afterStretch};
}

// Needs at least one piece. Going back it is the end of the last piece's old bytes, going forward
// the end of the first piece's new ones: 22 and 15 for the pieces at 10 and 20 above.
std::size_t RangeHistory::Record::Caret(bool back) const {
  const Piece& last = pieces_.back();
  return back ? last.position + last.before : pieces_.front().position + pieces_.front().after;
}

// removed and inserted only size the buffers. When no range changes anything the record has no
// pieces, and its Change is empty.
std::optional<RangeHistory::Record> RangeHistory::Make(std::span<const RangeEdit> ranges,
                                                       std::size_t removed,
                                                       std::size_t inserted) const {
  constexpr std::size_t kLongest = std::numeric_limits<std::uint32_t>::max();
  Record record;
  record.pieces_.reserve(ranges.size());
  record.before_.reserve(removed);
  record.after_.reserve(inserted);
  const std::size_t length = storage_.Length();
  const ScintillaStorage::Sides sides(storage_);
  std::string scratch;
  // The values a convert-all replaces lie far apart in a large text: each is asked for well
  // before it is read.
  constexpr std::size_t kAhead = 16;
  std::size_t end = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const RangeEdit& range = ranges[i];
    if (i + kAhead < ranges.size()) sides.Prefetch(ranges[i + kAhead].start);
    const ReplacedSpan span = ClampedSpan(range, end, length);
    end = span.end;
    const std::size_t bytes = span.end - span.start;
    // A piece holds its lengths in 32 bits, so one longer range gives up the whole record.
    if (bytes > kLongest) return std::nullopt;
    // Scintilla records nothing of a range that changes nothing, so its undo tells of none.
    if (bytes == 0 && range.textLength == 0) continue;
    record.pieces_.push_back({span.start, static_cast<std::uint32_t>(bytes), range.textLength});
    const std::string_view was = sides.Peek(span.start, bytes, scratch);
    const std::string_view text = range.Text();
    record.cutsMade_ = record.cutsMade_ || line_cuts::MayNeedCuts(was, text);
    // The same test with the sides swapped: "ab" becoming "a" can need no cut, but its undo makes
    // the line grow.
    record.cutsUndone_ = record.cutsUndone_ || line_cuts::MayNeedCuts(text, was);
    record.inPlace_ = record.inPlace_ && ScintillaStorage::SameLines(was, text);
    record.before_.append(was);
    record.after_.append(text);
  }
  return record;
}

void RangeHistory::DropUndone() {
  std::erase_if(kept_, [](const Record& r) { return r.undone_; });
}

// lastToken_ runs on, so a token from before can't match a record kept later.
void RangeHistory::Forget() {
  kept_.clear();
  replay_.reset();
}

int RangeHistory::Keep(Record&& record) {
  record.token_ = ++lastToken_;
  kept_.push_back(std::move(record));
  return lastToken_;
}

// A later step replaces one not yet taken. The note is made even while stepping_ is set, when the
// result is false.
bool RangeHistory::Stepped(int token, bool back) {
  replay_ = {token, back};
  return !stepping_;
}

std::optional<RangeHistory::Replay> RangeHistory::TakeReplay() {
  if (!replay_) return std::nullopt;
  const auto [token, back] = *replay_;
  // Cleared before the search, so a note whose record is gone is not tried again.
  replay_.reset();
  const auto found = std::find_if(kept_.begin(), kept_.end(),
                                  [token](const Record& r) { return r.token_ == token; });
  // An undo needs a record not yet undone, and a redo one that is.
  if (found == kept_.end() || found->undone_ != !back) return std::nullopt;
  found->undone_ = back;
  return Replay{*found, back};
}

void RangeHistory::CheckText([[maybe_unused]] const Record& record,
                             [[maybe_unused]] bool holdsAfter) const {
#ifndef QT_NO_DEBUG
  const std::string_view bytes = holdsAfter ? record.after_ : record.before_;
  std::size_t offset = 0;
  std::ptrdiff_t moved = 0;
  for (const Piece& piece : record.pieces_) {
    const std::size_t length = holdsAfter ? piece.after : piece.before;
    // Pieces before this one have shifted it: in the text after the edit, the piece at 20 stands
    // at 22 once 3 bytes at 10 became 5.
    const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.position) + moved);
    Q_ASSERT_X(storage_.HoldsAt(at, bytes.substr(offset, length)), "RangeHistory::CheckText",
               "the text differs from what the box's undo record says it holds");
    offset += length;
    if (holdsAfter) moved += static_cast<std::ptrdiff_t>(piece.after) - piece.before;
  }
#endif
}

}  // namespace tintel
