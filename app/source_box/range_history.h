#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/source_box/change_notices.h"
#include "colour/source_view.h"

namespace tintel {

class ScintillaStorage;

// The source box's own undo record of its changes of ranges (ReplaceRanges).
//
// Scintilla records each of its edits with a copy of the bytes and an action of its own, about
// 150 bytes for each value of a convert-all: 0.15 bytes per byte of the 20 MB page, which took
// the peak through the windows to 2.63 bytes per byte at a convert-all and 2.76 at its undo by
// 変更前に戻す. A change of ranges is therefore made outside Scintilla's record and kept here, as
// its positions and the bytes each range held before and after (28 bytes a value). The peaks are
// now 2.49-2.52 and 2.48-2.52.
//
// The rules the box and this record keep between them:
//  1. Each record stands for one marker action in Scintilla's undo (SCI_ADDUNDOACTION with the
//     record's token, Keep). Scintilla's undo and redo step over a marker as one step and tell
//     of it (SC_MOD_CONTAINER, Stepped); the box makes the record's edits back or again once
//     Scintilla's step is done (TakeReplay), as Scintilla takes no edit while it undoes or redoes.
//  2. The record's edits, made and replayed, are made with Scintilla recording nothing, so that
//     no edit is in both records.
//  3. A record is either done or undone, and is replayed only from that state (a marker stepped
//     over in the other direction is ignored): the text at its pieces then holds the bytes the
//     record says it holds before the replay (ExpectedBefore), which the box checks in Debug
//     builds.
//  4. Scintilla drops the steps undone as a new step comes; DropUndone drops their records, and
//     Forget drops every record as Scintilla's undo buffer is emptied (a load).
//  5. A change with a range of 4 GiB or more is not recorded here (Make gives nothing): the box
//     has Scintilla record it instead.
class RangeHistory {
 public:
  // A range: at position of the text before the change, before bytes became after bytes.
  struct Piece {
    std::size_t position = 0;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
  };
  // One change of ranges, as Scintilla's marker action token stands for it.
  class Record {
   public:
    const std::vector<Piece>& Pieces() const { return pieces_; }
    // Every piece keeps its length and has no line end before or after: the change and its undo
    // may write the pieces over in place.
    bool InPlace() const { return inPlace_; }
    // Whether a line may need cutting after the change is made again (back false) or undone.
    bool MayNeedCuts(bool back) const { return back ? cutsUndone_ : cutsMade_; }
    // The change the replay makes, as Scintilla reports its own undo and redo of those edits:
    // one stretch, from the first piece to the end of the last. Nothing for a record of no piece.
    std::optional<TextChange> Change(bool back) const;
    // Where Scintilla's own undo and redo of those edits would leave the caret: after the last
    // range put back, or after the first range made again.
    std::size_t Caret(bool back) const;

   private:
    friend class RangeHistory;
    int token_ = 0;
    bool undone_ = false;
    bool inPlace_ = true;
    bool cutsMade_ = false;
    bool cutsUndone_ = false;
    std::vector<Piece> pieces_;
    std::string before_;  // the bytes of every piece before the change, one after the other
    std::string after_;   // and after it

   public:
    // Reads the pieces as spans of the text as it stands and the bytes each is to hold, from
    // running sums, one piece after the next or the one before: nothing is held per piece.
    class Cursor;
  };

  explicit RangeHistory(const ScintillaStorage& storage) : storage_(storage) {}

  // The record of ranges (taken as ClampedSpan says) about to be made, removing and inserting
  // that many bytes in all, read from the text as it is; nothing if a range is too long (rule 5).
  std::optional<Record> Make(std::span<const RangeEdit> ranges, std::size_t removed,
                             std::size_t inserted) const;
  // Rule 4, before a new record is made.
  void DropUndone();
  void Forget();
  // The record's edits are made: it is kept, under the token returned for its marker (rule 1).
  int Keep(Record&& record);

  // Within the box's own undo() or redo(), which replay at their end.
  void BeginStep() { stepping_ = true; }
  void EndStep() { stepping_ = false; }
  // Scintilla has stepped over the marker token. True when the replay is to be made from the
  // event loop, the step not being one of the box's undo() or redo().
  bool Stepped(int token, bool back);
  // The record to replay now, with its direction (back: undone), and which is then taken to be
  // in that state; nothing when no marker was stepped over or rule 3 says not to replay.
  struct Replay {
    const Record& record;
    bool back;
  };
  std::optional<Replay> TakeReplay();

  // Rule 3, in Debug builds (nothing in others): the text at the pieces holds the bytes the
  // record says, those after its change (holdsAfter) or those before.
  void CheckText(const Record& record, bool holdsAfter) const;

 private:
  const ScintillaStorage& storage_;
  std::vector<Record> kept_;
  int lastToken_ = 0;
  bool stepping_ = false;
  struct Stepped {
    int token;
    bool back;
  };
  std::optional<struct Stepped> replay_;
};

class RangeHistory::Record::Cursor {
 public:
  // back: the record is undone (the text holds its after bytes), else made (its before bytes).
  Cursor(const Record& record, bool back)
      : pieces_(record.pieces_), bytes_(back ? record.before_ : record.after_), back_(back) {}

  ReplacedSpan Span(std::size_t i) {
    MoveTo(i);
    const Piece& piece = pieces_[i];
    const auto start =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.position) + moved_);
    return {start, start + (back_ ? piece.after : piece.before)};
  }
  // The bytes the span is to hold.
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

  const std::vector<Piece>& pieces_;
  std::string_view bytes_;
  bool back_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
  std::ptrdiff_t moved_ = 0;
};

}  // namespace tintel
