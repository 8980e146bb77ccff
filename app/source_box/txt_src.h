#pragma once

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QMimeData>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/source_box/change_notices.h"
#include "app/source_box/cut_marks.h"
#include "app/source_box/line_cuts.h"
#include "app/source_box/range_history.h"
#include "app/source_box/run_styling.h"
#include "app/source_box/scintilla_loader.h"
#include "app/source_box/storage.h"
#include "colour/source_view.h"

namespace tintel {

class BackgroundWrap;

// The source text box txtSRC: a plain-text Scintilla view holding the document as UTF-8,
// byte for byte (NUL bytes and every line end kept). Positions are byte offsets.
//
// Drops are handed to the program (dropped) and never inserted by the box; mouse presses
// are reported after the box has moved its caret, so SelStart is the clicked place.
//
// The text is drawn in styles 0 and 1, which look the same (see the .cpp): a change of the
// box's font or colours is made to both, never with QScintilla's setFont, setColor or
// setPaper, which change style 0 alone.
//
// Every change of the text is reported by changed(), once per change; listen to that, not to
// QScintilla's textChanged, which the box raises only for some changes.
//
// A line longer than a few kilobytes (a minified page is one line of megabytes) is held by
// Scintilla as shorter lines, cut at some of its spaces and tabs, which are shown as line ends;
// see txt_src_cuts.cpp. Scintilla's text is still the text as it is, byte for byte: only its lines
// differ, so ask the box, not Scintilla, where a line of the text ends.
class TxtSrc : public QsciScintilla, public SourceView, private QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  explicit TxtSrc(QWidget* parent = nullptr);
  ~TxtSrc() override;

  // A loaded document: sets the text, forgets the box's undo history, caret at 0, and makes
  // Enter insert the line end that the text uses first (LF when it has none). False, with the
  // box as it was, when memory runs out.
  bool LoadDocumentText(std::string_view text);

  // A document loaded a piece at a time into a document of its own, which LoadDocument then
  // makes the box's at once: the box is untouched until then, and stays as it was when the
  // loading fails or is dropped. Nothing of the text is held twice on the way but the pieces.
  class Loading;
  // Makes loading's text the box's document as LoadDocumentText does; false, with the box as it
  // was, when memory runs out (or ran out while loading). Called once the bytes have all been
  // given.
  bool LoadDocument(Loading& loading);
  // A large page shows its first screen as soon as it is read (Loading::SplitAfterFirstPart): the
  // first part of the text becomes the box's document at once, the rest is added to it a piece
  // at a time between the windows' events, and LoadDocument then makes it the document as a
  // load does. Scintilla's view keeps a record of each line's rows, made whole as the first
  // line wraps into two rows: 0.2-0.35 s in one call for the 3 million lines of a 300 MiB page,
  // where the lines given a piece at a time cost it a little each. Until LoadDocument the box is
  // not to be edited (the windows drop the user's input meanwhile) and tells of no change; the
  // document before is kept, and comes back, with its selection, undo and cuts, when the loading
  // is dropped before LoadDocument.
  void ShowFirstPart(Loading& loading);
  // Adds what has come of the rest of the text until `until` has gone by or nothing is waiting;
  // false when memory ran out.
  bool Grow(Loading& loading, std::chrono::steady_clock::time_point until);

  std::string_view Text() const override;
  // The bytes [from, from + length) of Text(), clamped to it, read in place: the box's storage
  // moves its gap only when the stretch crosses it. Valid until the next change of the box or
  // the next call. Also while a change is under way, as the call before a change (SetBeforeChange)
  // is made.
  std::string_view TextAt(std::size_t from, std::size_t length) const;
  // The same bytes, never moving the gap (copied into scratch where they cross it): for what
  // repaints or marks the text.
  std::string_view Peek(std::size_t from, std::size_t length, std::string& scratch) const;
  // Where the storage's gap is: reading up to it, or from it on, moves nothing.
  std::size_t Gap() const;
  // Where Scintilla's lines fail to fit the text (see ScintillaStorage), or nothing.
  std::string LinesMisfit() const { return storage_.LinesMisfit(); }
  void SetText(std::string_view text) override;
  std::size_t SelStart() const override;
  void SetSelStart(std::size_t start) override;
  std::size_t SelLength() const override;
  void SetSelLength(std::size_t length) override;
  std::string SelText() const override;
  void SetSelText(std::string_view text) override;
  void ReplaceRangeEdits(std::span<const RangeEdit> ranges) override;

  // Called before each single insertion or deletion that a changed() is made of, while the
  // bytes to be removed are still in the text (read them with Peek(), which leaves the gap where
  // it is: a change of ranges writes them through the storage's sides, found once before all of
  // them): from position, `removed` bytes are to become `inserted` ones.
  // In the order the box makes them, positions those of the text at that moment. A plain call,
  // not a signal: a convert-all of the 3 million values of a 300 MiB page makes one for each,
  // and a signal's 25 ns each were a third of its edit.
  using BeforeChange =
      std::function<void(std::size_t position, std::size_t removed, std::size_t inserted)>;
  void SetBeforeChange(BeforeChange beforeChange) { beforeChange_ = std::move(beforeChange); }

  // The line end Enter inserts: "\r\n", "\r" or "\n".
  std::string_view LineEnd() const;

  // The box's own undo and redo (also Ctrl+Z and the other keys bound to them).
  void undo() override;
  void redo() override;

 signals:
  // The text has changed: from byte position on, `removed` bytes of the text as it was have
  // become `inserted` bytes of the text as it is now; the bytes before position and after that
  // stretch are as they were (those after it moved by inserted - removed).
  //
  // Emitted once for every change, after it is complete (Text() holds the new text): a key
  // typed, erased or pasted, an input method's step, a cut, SetText, SetSelText,
  // ReplaceRanges (one signal for all its ranges), LoadDocumentText, and the box's undo and
  // redo. A change made through QScintilla's own calls from outside the box is reported when
  // control is back in the event loop.
  //
  // Cheap on any size of text: it carries positions only, never text, and is raised from
  // Scintilla's notice before each insertion or deletion, which does not take the
  // accessibility update (see the .cpp). Nothing is emitted for a call that changes nothing.
  void changed(std::size_t position, std::size_t removed, std::size_t inserted);

  // Scintilla has painted the viewport: a receiver connected directly may paint over what it
  // painted, with a QPainter on viewport(), within the same paint event.
  void viewportPainted();

  void dropped(const QMimeData* data);
  void mousePressed(Qt::MouseButton button);
  void doubleClicked();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // Changes are announced to assistive technology only while a client listens (see .cpp).
  void accessibilityActiveChanged(bool active) override;

  // QScintilla tells accessibility of every insertion and deletion, with the changed text copied
  // and converted to QString and its position counted in characters from the start of the text:
  // a cost that grows with the position, paid per change (about 200 ms per keystroke at the end
  // of a 20 MB page). Those notices are asked for only while an assistive client is active.
  // The notices sent just before each insertion and deletion do not take that path and carry no
  // text, only position and length, so they are always asked for: changed() is made from them.
  // The notice of a marker of the box's undo record (range_history.h) carries a number.
  static constexpr long kChangeNotices =
      SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER;

  // The box's undo record of its changes of ranges (range_history.h), and the box's side of it:
  // making a change of ranges and replaying a record (txt_src_history.cpp).
  template <typename Spans, typename Texts>
  void EditSpans(std::size_t count, Spans&& span, Texts&& text, bool inPlace);
  template <typename Edit>
  void Unannounced(long notices, Edit&& edit);
  void SkipCutsUnlessNeeded(bool alone, bool mayNeedCuts);
  void StepHistory(bool back);
  void OnRecordedStep(int token, bool back);
  // Makes the edits of the marker stepped over, with wrapping off.
  void Replay();

  // One change of the text, reported once (change_notices.h): every edit of the box's runs in a
  // scope, which a change made from outside the box lacks.
  using ChangeScope = ChangeNotices::Scope;
  void OnModification(int position, int type, const char* text, int length, int linesAdded,
                      int line, int foldNow, int foldBefore, int token, int annotationLines);
  // Ends a change: long lines it made are cut (see CutLongLines), then changed() is raised.
  void FinishChange();
  // The notices the box asks Scintilla for (SCI_SETMODEVENTMASK).
  long Notices() const;
  void SetNotices(long mask);

  // Long lines (see txt_src_cuts.cpp). A cut is a space or tab of the text at which Scintilla's
  // line ends, marked with an indicator.
  void CutLongLines(std::size_t from, std::size_t to);
  void RestoreCuts(std::size_t from, std::size_t to);
  // Restores the cuts on the lines a key or the input method may edit, from the line before
  // the selection to the line after it, so that no edit the box records removes a cut.
  void RestoreCutsAroundSelection();
  // Restores only the cuts a key may remove (see key_commands.h).
  void RestoreCutsFor(const QKeyEvent& key, bool atCaret);
  template <typename Edit>
  void Quietly(Edit&& edit);
  template <typename Edit>
  void QuietlyOver(std::size_t count, Edit&& edit);
  static std::size_t RoomFor(std::size_t size);
  using Cut = LineCut;  // a cut's position and its byte (see line_cuts.h)
  void TakeCuts(const std::vector<Cut>& cuts);
  // Before Scintilla deletes [from, to): its cuts hold line ends, so that the lines go with them.
  void EndLinesOfCuts(std::size_t from, std::size_t to);

  void KeysKeepToTheRowShown();
  std::vector<int> switchedOff_;  // the keys of the commands the box does not support
  template <typename Fill>
  void Load(Fill&& fill);
  // The box's document is replaced at a load behind QScintilla's record of it, which would then
  // name a document that is gone: its document calls are not offered.
  using QsciScintilla::document;
  using QsciScintilla::setDocument;
  // Makes the documents of loadings, which the box's own Scintilla cannot: it resets its view of
  // the document it shows when it makes one. Not a child, and never shown.
  QsciScintillaBase& LoaderHost();
  // Shows the document loading has made, in place of the box's.
  void Show(Loading& loading);
  // The end of a load whose first part was shown early: the rest added, the change told.
  bool FinishGrowing(Loading& loading);
  // The document shown before a loading's first part, back in place of it.
  void PutBack(Loading& loading);
  std::unique_ptr<QsciScintillaBase> loaderHost_;
  // Keeps a scroll bar taken to the bottom there while the lines are wrapped (see the .cpp).
  void FollowEndOfScrollBar();
  // Selects from anchor to caret and shows the caret, also while lines wait to be wrapped (see
  // the .cpp); JumpTo is Ctrl+Home and Ctrl+End, with Shift extending the selection.
  void Select(std::size_t anchor, std::size_t caret);
  void JumpTo(std::size_t position, bool extend);
  std::size_t Length() const;
  std::size_t Clamp(std::size_t position) const;
  // Whether Scintilla records its edits for its undo.
  bool Recording() const;
  void SetRecording(bool recording);
  // The caret there, nothing selected, brought into view.
  void GoTo(std::size_t position);
  std::size_t Anchor() const;
  std::size_t Caret() const;
  void ReplaceSpan(std::size_t start, std::size_t end, std::string_view text);

  // Runs a change that may add or remove many lines with line wrapping off (see below).
  template <typename Edit>
  void WithoutWrapping(Edit&& edit);
  int rewraps_ = 0;  // WithoutWrapping under way that switch wrapping on again as they end

  void AboutToChange(std::size_t position, std::size_t removed, std::size_t inserted) {
    if (beforeChange_) beforeChange_(position, removed, inserted);
  }
  BeforeChange beforeChange_;

  ScintillaStorage storage_{*this};
  // Text is laid out in short runs that Scintilla's cache of measured runs can keep.
  RunStyling runs_{*this, storage_};

  ChangeNotices notices_{[this] { runs_.ChangeBegins(); }, [this] { FinishChange(); }};
  RangeHistory history_{storage_};
  CutMarks cuts_{*this};
  bool followEnd_ = false;          // the scroll bar was taken to the bottom
  BackgroundWrap* wrap_ = nullptr;  // caps Scintilla's wrapping in the background (a child)
};

// Made on the box's thread. Room, Took, Add, Expect and Finish may then be called on another
// thread, one thread at a time, while the box's thread goes on: they touch nothing of the box
// but the document of their own, which is shown (LoadDocument) and dropped on the box's thread.
class TxtSrc::Loading {
 public:
  // size: the length the text is expected to have, for the document's storage (more may come).
  Loading(TxtSrc& box, std::size_t size);
  // The length expected instead, before the first bytes are given.
  void Expect(std::size_t size) { size_ = size; }
  ~Loading();
  Loading(const Loading&) = delete;
  Loading& operator=(const Loading&) = delete;

  // Where the next bytes of the text go, written by the caller, who then says how many it wrote
  // with Took. False once memory has run out: the loading is spent.
  std::span<char> Room();
  bool Took(std::size_t count);
  // The same for bytes held elsewhere.
  bool Add(std::string_view bytes);
  // Makes the document of all the bytes given; false when memory runs out. LoadDocument, which
  // calls it, cannot fail once it has succeeded.
  bool Finish();

  // Asked before the first bytes are given, by a loading on a thread of its own: once about
  // FirstPart() bytes are in, they are made a document the box may show at once
  // (TxtSrc::ShowFirstPart), and what follows is held for the box a few pieces at a time
  // (TxtSrc::Grow; Took waits while the box has not taken them). Pages of at least
  // FirstScreenFrom() bytes are worth it.
  void SplitAfterFirstPart(bool split);
  static std::size_t FirstScreenFrom();
  static void SetFirstScreenFrom(std::size_t bytes);  // for tests
  static constexpr std::size_t FirstPart() { return 256 * 1024; }
  // Whether the first part is ready to be shown (from any thread).
  bool FirstPartReady() const { return firstReady_.load(std::memory_order_acquire); }
  // The box takes nothing more: a Took waiting for it fails at once (from any thread).
  void Drop();

 private:
  friend class TxtSrc;
  bool Hand(bool last);
  void FollowLineEnd(std::string_view bytes, bool last);
  void Release();

  // A piece of the rest of the text, its cuts as line ends (see LongLineCutter).
  struct Piece {
    std::string bytes;
    std::vector<Cut> cuts;
  };
  bool Queue(Piece piece);
  // The next piece waiting, if any; whether every piece has been given and taken.
  bool Take(Piece& piece);
  bool AllTaken();
  // The bytes of a piece the box has added, kept for a piece to come: a block of this size,
  // fresh from the system each time, cost its pages and their return a tenth of the time the
  // box spent adding the pieces.
  void Recycle(std::string bytes);

  // What the box showed before the first part, given back when the loading is dropped.
  struct Before {
    void* document = nullptr;  // one reference of the loading's
    long lineEnd = 0;
    std::size_t length = 0;
    std::size_t anchor = 0;
    std::size_t caret = 0;
    long firstLine = 0;              // the line at the top of the view
    std::optional<std::size_t> cut;  // one of its cuts, when any line of it was cut
  };

  TxtSrc& box_;
  std::size_t size_;
  ScintillaLoader* loader_ = nullptr;  // Scintilla's, until the document is made
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;  // bytes from base_ on: those not yet handed to the loader
  std::size_t base_ = 0;
  std::size_t held_ = 0;
  LongLineCutter cutter_;
  std::vector<Cut> cuts_;
  // The line end Enter is to insert, from the first in the text; CR waits for the next byte.
  long lineEnd_ = -1;
  bool pendingCr_ = false;
  void* document_ = nullptr;  // made by Finish (or of the first part), until shown
  bool whole_ = false;        // Finish has succeeded

  // The first part and the rest: split_ and the cutter are the giving thread's; the pieces are
  // handed over under the mutex; before_ and scope_ are the box's, from ShowFirstPart on.
  bool grows_ = false;
  bool split_ = false;
  long firstLineEnd_ = -1;  // lineEnd_ as the first part was made
  std::atomic<bool> firstReady_{false};
  std::mutex mutex_;
  std::condition_variable taken_;
  std::deque<Piece> pieces_;
  std::vector<std::string> spare_;
  std::size_t waiting_ = 0;  // bytes in pieces_
  bool given_ = false;       // the last piece is in pieces_
  bool dropped_ = false;
  std::optional<Before> before_;
  std::optional<ChangeScope> scope_;  // the load's one change, from ShowFirstPart on
};

// While lines wrap, Scintilla keeps layout data per line and updates it line by line, so a
// change that adds or removes many lines takes seconds on a large page (10 s to load 20 MB).
// Such changes are made with wrapping off; switching it on again lays out lazily, only what
// is shown.
//
// Switched on again, wrapping also drops the layout of every line, so a line's bytes written over
// in place in the meantime are laid out anew (see rewraps_).
template <typename Edit>
void TxtSrc::WithoutWrapping(Edit&& edit) {
  const long mode = SendScintilla(SCI_GETWRAPMODE);
  const bool rewraps = mode != SC_WRAP_NONE;
  SendScintilla(SCI_SETWRAPMODE, static_cast<long>(SC_WRAP_NONE));
  rewraps_ += rewraps ? 1 : 0;
  edit();
  rewraps_ -= rewraps ? 1 : 0;
  SendScintilla(SCI_SETWRAPMODE, mode);
}

}  // namespace tintel
