#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QsciScintillaBase;

namespace tintel {

// The source box's way into Scintilla's storage: the only code that reads the text where
// Scintilla keeps it (SCI_GETRANGEPOINTER, SCI_GETCHARACTERPOINTER, SCI_GETGAPPOSITION) or writes
// bytes there behind Scintilla's back.
//
// Scintilla keeps the text in one buffer with a gap at the last edit; reading a stretch in place
// that crosses the gap moves it (a memmove of everything between), and the next edit moves it
// back. Scintilla keeps where its lines start beside the text. Its documentation says the
// pointers it hands out are not to be written to; the box writes through them all the same, on
// these rules, which hold for Scintilla 3 and 5 and which every write here keeps:
//
//  1. Scintilla finds line starts only in the bytes it inserts or deletes: it looks for CR and
//     LF in them, and at the byte before and after only to join CR and LF. Bytes written over
//     in place are never looked at again for line ends, so a write that neither removes nor
//     brings a line end (SameLines) leaves Scintilla's lines right.
//  2. A cut (Cut) is a line that Scintilla holds ended at a blank of the text: a line end is
//     inserted in place of the blank and the blank written back. The text stays the text; only
//     Scintilla's lines differ. Before Scintilla deletes a cut, its line end is written there
//     again (EndLineForDeletion) so that the line goes with it.
//  3. Scintilla copies the bytes of a deletion it records for undo after the notice that comes
//     before it: a cut that an edit Scintilla records deletes would come back from its undo as a
//     line end. Every recorded edit therefore runs on joined lines (see txt_src_cuts.cpp);
//     Debug builds stop at a recorded deletion of a cut (TxtSrc::OnModification).
//  4. Scintilla's layout of a line written over in place is stale until the line is laid out
//     again, which switching the wrap mode does for every line (WithoutWrapping in txt_src.h).
//
// LinesMisfit checks rules 1 and 2 over a stretch: in Debug builds the box checks the lines of
// every change it reports (and that Scintilla holds as many bytes as it was told of), the cuts
// and joins check the line they made, and the tests check the whole text after each step. In
// Debug builds too, a write in place and every edit of the box's own (SetText, SetSelText, a
// change of ranges and its undo and redo) is read back and compared (HoldsAt).
class ScintillaStorage {
 public:
  explicit ScintillaStorage(QsciScintillaBase& sci) : sci_(sci) {}

  std::size_t Length() const;
  std::size_t Gap() const;

  // The whole text, in place: the gap is moved to the end.
  std::string_view Text() const;
  // The bytes [from, from + length), clamped to the text, in place: the gap moves when the
  // stretch crosses it. Valid until the next change.
  std::string_view Read(std::size_t from, std::size_t length) const;
  // The same bytes without ever moving the gap: a stretch that crosses it is copied into
  // scratch. For what repaints and marks, which must not cost a memmove of the text behind the
  // caret on every paint.
  std::string_view Peek(std::size_t from, std::size_t length, std::string& scratch) const;
  // Whether text lies in the storage (an edit moves it).
  bool Holds(std::string_view text) const;
  // Whether the text holds bytes from at, read without moving the gap: what the box states of
  // the text after its own edits, in Debug builds.
  bool HoldsAt(std::size_t at, std::string_view bytes) const;

  // Whether bytes removed becoming bytes inserted may be written over in place (rule 1).
  static bool SameLines(std::string_view removed, std::string_view inserted);
  // Writes bytes over the text from at, unnoticed by Scintilla; the bytes there and the new
  // ones must be SameLines (checked in Debug builds).
  void WriteSameLines(std::size_t at, std::string_view bytes);

  // The text where it lies on either side of the gap, found once: many short stretches are read
  // and written through it without a call of Scintilla's each (two calls a value were a fifth of
  // a convert-all of 3 million values), and it never moves the gap. Valid until the next change
  // of the text other than its own writes, and only while nothing moves the gap (which Debug
  // builds check at each write).
  class Sides {
   public:
    explicit Sides(const ScintillaStorage& storage);

    // As ScintillaStorage::Peek.
    std::string_view Peek(std::size_t from, std::size_t length, std::string& scratch) const;
    // As ScintillaStorage::WriteSameLines, with its checks.
    void WriteSameLines(std::size_t at, std::string_view bytes);
    // Asks for the bytes from `at` to be brought toward the processor, for a read soon after:
    // stretches spread over a large text each wait for memory otherwise.
    void Prefetch(std::size_t at) const;

   private:
    const char* At(std::size_t position) const;

    const ScintillaStorage& storage_;
    std::size_t length_;
    std::size_t gap_;
    char* before_ = nullptr;  // position 0, where the bytes before the gap begin
    char* after_ = nullptr;   // position gap_, where the bytes after it begin
  };

  // Rule 2. Cut needs a blank at `at` that ends no line of Scintilla's yet; Join undoes it.
  // Both are edits Scintilla must neither record nor tell of (the caller turns both off); both
  // may move the selection, which the caller puts back.
  void Cut(std::size_t at);
  void Join(std::size_t at);
  void EndLineForDeletion(std::size_t at);
  // A cut handed to Scintilla as a line end, as a text is loaded: the blank is written back.
  void CutLoaded(std::size_t at, char blank);

  // Where Scintilla's lines from the line of `from` to the line of `to` first fail to fit the
  // text, or nothing: a line starts after every line end of the text (CR LF as one) and
  // elsewhere only after a blank (a cut). Never moves the gap.
  std::string LinesMisfit(std::size_t from, std::size_t to) const;
  std::string LinesMisfit() const { return LinesMisfit(0, Length()); }

  // Scintilla's lines, typed.
  long LineCount() const;
  long LineOf(std::size_t position) const;
  std::size_t LineStart(long line) const;
  // Where the line ends, before its line end (a cut's blank, CR, LF or CR LF).
  std::size_t LineEnd(long line) const;

  // bytes in place of [start, end), as Scintilla edits (NUL bytes pass).
  void Replace(std::size_t start, std::size_t end, std::string_view bytes);
  // bytes after the text, as Scintilla edits; false when Scintilla ran out of memory for them
  // (the text is then as it was).
  bool Append(std::string_view bytes);

 private:
  char* Pointer(std::size_t from, std::size_t length) const;
  void ReplaceByte(std::size_t at, char byte);

  QsciScintillaBase& sci_;
};

}  // namespace tintel
