/*
 * Reads and edits the text in Scintilla's gap buffer by messages to the widget, so positions are
 * byte offsets and the gap never counts. Peek, Holds and Sides split a stretch at the gap before
 * asking for a pointer, where Read and Text let Scintilla move it. Writes go either straight
 * through a pointer, which leaves Scintilla's line table as it was, or through Scintilla's own
 * edits, which update it. Cut and Join use both kinds in turn, so the order of their steps decides
 * which lines Scintilla ends up with.
 */
#include "app/source_box/storage.h"

#include <Qsci/qsciscintillabase.h>

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/source_box/line_ends.h"

namespace tintel {

namespace {

// The bytes a cut may stand on. Cut, CutLoaded and LinesMisfit share this test: a cut made at
// another byte would be reported as a misfit.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::size_t ScintillaStorage::Length() const {
  return static_cast<std::size_t>(sci_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

std::size_t ScintillaStorage::Gap() const {
  return static_cast<std::size_t>(sci_.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION));
}

std::string_view ScintillaStorage::Text() const {
  const auto* characters = static_cast<const char*>(
      sci_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  const std::size_t length = Length();
  if (characters == nullptr || length == 0) return {};
  return {characters, length};
}

// The whole stretch must be contiguous for one pointer to serve, so Scintilla moves the gap if it
// lies inside. Callers that must leave the gap alone split the stretch at Gap() first.
char* ScintillaStorage::Pointer(std::size_t from, std::size_t length) const {
  // Scintilla's storage is its own, not read-only: the pointer is const only to say that an edit
  // through it goes unnoticed.
  return reinterpret_cast<char*>(sci_.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                                    static_cast<unsigned long>(from),
                                                    static_cast<long>(length)));
}

std::string_view ScintillaStorage::Read(std::size_t from, std::size_t length) const {
  const std::size_t size = Length();
  // Clamping from first keeps size - from from wrapping, and from + length is never formed, so a
  // huge length is fine. With 10 bytes, from 8 and length 5 give 2 bytes; from 12 becomes 10 and
  // gives none.
  from = std::min(from, size);
  length = std::min(length, size - from);
  if (length == 0) return {};
  const char* bytes = Pointer(from, length);
  if (bytes == nullptr) return {};
  return {bytes, length};
}

std::string_view ScintillaStorage::Peek(std::size_t from, std::size_t length,
                                        std::string& scratch) const {
  const std::size_t size = Length();
  from = std::min(from, size);
  length = std::min(length, size - from);
  const std::size_t gap = Gap();
  // A stretch that only touches the gap still lies on one side: with the gap at 100, [90, 100) and
  // [100, 110) are read in place, while [95, 105) is copied as 5 + 5 bytes. In that last case the
  // view returned points into scratch and lasts no longer than its contents.
  if (length == 0 || from >= gap || from + length <= gap) return Read(from, length);
  // Each side of the gap is read where it lies.
  const std::string_view before = Read(from, gap - from);
  const std::string_view after = Read(gap, from + length - gap);
  scratch.assign(before);
  scratch.append(after);
  return scratch;
}

bool ScintillaStorage::Holds(std::string_view text) const {
  const std::size_t length = Length();
  const std::size_t gap = Gap();
  const auto within = [&](std::size_t from, std::size_t count) {
    // An empty side, with the gap at either end of the text, has no bytes to ask a pointer for.
    if (count == 0) return false;
    const char* bytes = Pointer(from, count);
    // Only the first byte of text is looked up. std::less and std::less_equal order pointers into
    // unrelated buffers, for which the built-in operators promise no result.
    return bytes != nullptr && std::less_equal<>()(bytes, text.data()) &&
           std::less<>()(text.data(), bytes + count);
  };
  return !text.empty() && (within(0, gap) || within(gap, length - gap));
}

bool ScintillaStorage::HoldsAt(std::size_t at, std::string_view bytes) const {
  // Peek would clamp a stretch that runs past the end; this rejects it first, and testing at
  // before subtracting keeps the difference from wrapping.
  if (at > Length() || bytes.size() > Length() - at) return false;
  std::string scratch;
  return Peek(at, bytes.size(), scratch) == bytes;
}

bool ScintillaStorage::SameLines(std::string_view removed, std::string_view inserted) {
  // Equal sizes keep every later position and line start where it is. A line end on either side
  // refuses the write, even one replaced by itself.
  return removed.size() == inserted.size() && !HasLineEnd(removed) && !HasLineEnd(inserted);
}

void ScintillaStorage::WriteSameLines(std::size_t at, std::string_view bytes) {
  if (bytes.empty()) return;
#ifndef QT_NO_DEBUG
  std::string there;
  Q_ASSERT_X(SameLines(Peek(at, bytes.size(), there), bytes), "ScintillaStorage::WriteSameLines",
             "a line end would go or come unnoticed");
#endif
  // This may move the gap when the stretch crosses it, so bytes must not be a view into the
  // storage in that case.
  char* storage = Pointer(at, bytes.size());
  if (storage != nullptr) std::copy(bytes.begin(), bytes.end(), storage);
  Q_ASSERT_X(HoldsAt(at, bytes), "ScintillaStorage::WriteSameLines",
             "the bytes read back differ from those written");
}

// length_ is declared before gap_ and so is set before gap_ is clamped to it. A side without bytes
// keeps its null pointer.
ScintillaStorage::Sides::Sides(const ScintillaStorage& storage)
    : storage_(storage), length_(storage.Length()), gap_(std::min(storage.Gap(), length_)) {
  // Neither stretch crosses the gap, so neither read moves it.
  if (gap_ > 0) before_ = storage.Pointer(0, gap_);
  if (gap_ < length_) after_ = storage.Pointer(gap_, length_ - gap_);
}

const char* ScintillaStorage::Sides::At(std::size_t position) const {
  // With gap_ at 100, position 130 is after_[30]. The position must be below length_, as nothing
  // here checks it.
  return position < gap_ ? before_ + position : after_ + (position - gap_);
}

std::string_view ScintillaStorage::Sides::Peek(std::size_t from, std::size_t length,
                                               std::string& scratch) const {
  from = std::min(from, length_);
  length = std::min(length, length_ - from);
  if (length == 0) return {};
  // Past this line the stretch has bytes on both sides, so before_ and after_ are both set.
  if (from >= gap_ || from + length <= gap_) return {At(from), length};
  scratch.assign(At(from), gap_ - from);
  scratch.append(after_, from + length - gap_);
  return scratch;
}

void ScintillaStorage::Sides::WriteSameLines(std::size_t at, std::string_view bytes) {
  if (bytes.empty()) return;
  Q_ASSERT_X(storage_.Gap() == gap_ && storage_.Length() == length_ && at <= length_ &&
                 bytes.size() <= length_ - at,
             "ScintillaStorage::Sides::WriteSameLines",
             "the gap has moved since the sides were found");
  // Neither this write nor the split one below shifts the gap or the length, so the same Sides
  // serves for many writes in a row.
  if (at >= gap_ || at + bytes.size() <= gap_) {
#ifndef QT_NO_DEBUG
    std::string there;
    Q_ASSERT_X(SameLines(Peek(at, bytes.size(), there), bytes),
               "ScintillaStorage::Sides::WriteSameLines", "a line end would go or come unnoticed");
#endif
    std::copy(bytes.begin(), bytes.end(), const_cast<char*>(At(at)));
    Q_ASSERT_X(storage_.HoldsAt(at, bytes), "ScintillaStorage::Sides::WriteSameLines",
               "the bytes read back differ from those written");
    return;
  }
  // Across the gap: each side where it lies.
  const std::size_t first = gap_ - at;
#ifndef QT_NO_DEBUG
  std::string there;
  Q_ASSERT_X(SameLines(Peek(at, bytes.size(), there), bytes),
             "ScintillaStorage::Sides::WriteSameLines", "a line end would go or come unnoticed");
#endif
  // With gap_ at 100, ten bytes written at 96 go as 4 to before_ + 96 and 6 to the start of
  // after_.
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first), before_ + at);
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(), after_);
  Q_ASSERT_X(storage_.HoldsAt(at, bytes), "ScintillaStorage::Sides::WriteSameLines",
             "the bytes read back differ from those written");
}

void ScintillaStorage::Sides::Prefetch(std::size_t at) const {
  // Only a hint, through a GCC and Clang builtin. Positions from the end on are skipped, having no
  // byte to point at.
  if (at < length_) __builtin_prefetch(At(at));
}

void ScintillaStorage::Cut(std::size_t at) {
  // Copied out before the edit overwrites it; at must be below Length(), since front() needs a
  // byte.
  const char blank = Read(at, 1).front();
  Q_ASSERT_X(IsBlank(blank) && LineEnd(LineOf(at)) != at, "ScintillaStorage::Cut",
             "a cut needs a blank that ends no line");
  // The inserted LF makes Scintilla start a line at at + 1, and the write after it hides the LF
  // without touching that line. Cutting "ab cd" at 2 gives "ab\ncd" and then "ab cd" again, with
  // lines starting at 0 and 3.
  ReplaceByte(at, '\n');
  *Pointer(at, 1) = blank;
  Q_ASSERT_X(HoldsAt(at, std::string_view(&blank, 1)) && LineEnd(LineOf(at)) == at &&
                 LineStart(LineOf(at) + 1) == at + 1,
             "ScintillaStorage::Cut", "the cut's line does not end at its blank");
}

void ScintillaStorage::Join(std::size_t at) {
  const char blank = Read(at, 1).front();
  // Scintilla drops a line start only when it sees a line end deleted. Without the LF back in
  // place it would delete a plain blank and keep the line.
  EndLineForDeletion(at);
  ReplaceByte(at, blank);
  Q_ASSERT_X(HoldsAt(at, std::string_view(&blank, 1)) && LineEnd(LineOf(at)) != at,
             "ScintillaStorage::Join", "a line still ends at the joined blank");
}

// Not through the target: SCI_REPLACETARGET opens an undo group also while nothing is
// recorded, which ends the group of the keys typed before (a Backspace and a Delete beside a
// cut were undone one by one) and moves Scintilla off its save point.
void ScintillaStorage::ReplaceByte(std::size_t at, char byte) {
  const char bytes[2] = {byte, '\0'};
  // Deleting first lets the insertion land at the same position. SCI_INSERTTEXT reads up to a NUL,
  // hence the terminated array, and a NUL byte could not be put in this way.
  sci_.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), 1L);
  sci_.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes);
}

void ScintillaStorage::CutLoaded(std::size_t at, char blank) {
  Q_ASSERT_X(IsBlank(blank) && Read(at, 1) == "\n", "ScintillaStorage::CutLoaded",
             "a loaded cut is a line end in place of a blank");
  *Pointer(at, 1) = blank;
}

// Until the deletion follows, the text itself holds a LF where its blank was.
void ScintillaStorage::EndLineForDeletion(std::size_t at) { *Pointer(at, 1) = '\n'; }

// Walks the bytes and Scintilla's line starts side by side, with nextStart as the start still
// awaited. For "a b\ncd" cut at 1 the starts are 0, 2 and 4: the blank at 1 accounts for 2 and the
// LF at 3 for 4.
std::string ScintillaStorage::LinesMisfit(std::size_t from, std::size_t to) const {
  const std::size_t size = Length();
  const long first = LineOf(std::min(from, size));
  const long last = LineOf(std::min(to, size));
  const long lines = LineCount();
  const std::size_t begin = LineStart(first);
  // The byte before the first line and the one after the last tell whether they start and end
  // where they should.
  const std::size_t readFrom = begin > 0 ? begin - 1 : 0;
  const std::size_t end = last + 1 < lines ? LineStart(last + 1) : size;
  std::string scratch;
  // One byte past end is read too, so that a CR at end - 1 can be told from the first half of a CR
  // LF.
  const std::string_view text = Peek(readFrom, std::min(size, end + 1) - readFrom, scratch);
  const auto byte = [&](std::size_t at) { return text[at - readFrom]; };
  if (begin > 0) {
    const char c = byte(begin - 1);
    if (c != '\n' && c != '\r' && !IsBlank(c)) {
      return "line " + std::to_string(first) + " starts after byte " + std::to_string(begin - 1) +
             ", neither a line end nor a blank";
    }
  }
  long next = first + 1;
  // size + 1 stands for no further line: at + 1 never reaches it, so a line end left without its
  // line is reported below.
  std::size_t nextStart = next < lines ? LineStart(next) : size + 1;
  for (std::size_t at = begin; at < end; ++at) {
    const char c = byte(at);
    // In CR LF the LF is the line end: with the pair at 4 and 5 the next line must start at 6, and
    // a start at 5 is a misfit.
    const bool lineEnd = c == '\n' || (c == '\r' && (at + 1 == size || byte(at + 1) != '\n'));
    const bool lineStarts = nextStart == at + 1;
    if (lineEnd && !lineStarts) return "no line starts after the line end at " + std::to_string(at);
    if (lineStarts && !lineEnd && !IsBlank(c)) {
      return "a line starts after byte " + std::to_string(at) + ", neither a line end nor a blank";
    }
    // A start that does not lie past the one before would otherwise never be met: if two lines
    // both start at 5, the walk stops at byte 5.
    if (nextStart <= at) {
      return "line " + std::to_string(next) + " starts at " + std::to_string(nextStart) +
             ", out of order";
    }
    if (lineStarts) {
      ++next;
      nextStart = next < lines ? LineStart(next) : size + 1;
    }
  }
  return {};
}

long ScintillaStorage::LineCount() const {
  return sci_.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
}

long ScintillaStorage::LineOf(std::size_t position) const {
  return sci_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                            static_cast<unsigned long>(position));
}

std::size_t ScintillaStorage::LineStart(long line) const {
  return static_cast<std::size_t>(sci_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                     static_cast<unsigned long>(line)));
}

std::size_t ScintillaStorage::LineEnd(long line) const {
  return static_cast<std::size_t>(sci_.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION,
                                                     static_cast<unsigned long>(line)));
}

void ScintillaStorage::Replace(std::size_t start, std::size_t end, std::string_view bytes) {
  // The target calls take a length, so NUL bytes pass through.
  sci_.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
  sci_.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(end));
  // An empty view may have a null data(), so a literal is passed; with length 0 the call just
  // deletes the target.
  sci_.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()),
                     bytes.empty() ? "" : bytes.data());
}

bool ScintillaStorage::Append(std::string_view bytes) {
  const std::size_t before = Length();
  sci_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()),
                     bytes.empty() ? "" : bytes.data());
  // The growth in length shows whether the bytes went in. On failure the error status is cleared,
  // as Scintilla would otherwise keep it set.
  if (Length() == before + bytes.size()) return true;
  sci_.SendScintilla(QsciScintillaBase::SCI_SETSTATUS, 0L);
  return false;
}

}  // namespace tintel
