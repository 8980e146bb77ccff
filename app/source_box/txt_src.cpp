#include "app/source_box/txt_src.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/source_box/background_wrap.h"

namespace tintel {

namespace {

// Laying out a line measures it with Qt's text shaping, about a microsecond a byte, and
// Scintilla lays out a changed line as a whole: a key typed on a long line, or the wrapping
// of a whole page, took seconds. Scintilla keeps the widths of runs shorter than 30 bytes in
// a cache, but a run is everything in one style, up to a hundred bytes. So the text is given
// two styles that look the same, alternating run by run, with runs cut after spaces and
// markup and at most kRunBytes long: most runs are then words and tags seen before, whose
// widths come from the cache.
constexpr int kRunBytes = 24;
// Styles are handed to Scintilla this many at a time.
constexpr std::size_t kStyleChunk = 64 * 1024;
// Styling asked for further ahead than this is done for its last half only, at once (see
// OnStyleNeeded); the rest a slice of kStyleSlice bytes at a time, about 8 ms each.
constexpr std::size_t kStyleAhead = 1 << 20;
constexpr std::size_t kStyleSlice = 1 << 20;
// Runs whose widths Scintilla keeps; each keeps at most 30 widths, about 150 bytes with its
// text. 65,536 held 0.09 bytes per byte more of the 20 MB page than 16,384 once it was wrapped,
// with the same time to wrap it and the same keys.
constexpr long kMeasuredRuns = 1 << 14;

// An insertion of at most this many bytes is left in style 0 (see KeepStyling): a run that it
// joins stays short enough for Scintilla's cache of measured runs most of the time.
constexpr std::size_t kUnstyledInsertion = 64;

bool EndsRun(unsigned char c) {
  return c == ' ' || c == '>' || c == '"' || c == '=' || c == ';' || c == ',' || c == '\n' ||
         c == '\t';
}

bool StartsCharacter(unsigned char c) { return (c & 0xC0) != 0x80; }

// QScintilla's accessible view of the box follows the caret on every repaint by counting the
// characters from the start of the text up to it: 80 ms a repaint in the middle of a 20 MB
// page, twice for each typed key. Qt makes accessible views of widgets also while no assistive
// client is active (whenever a widget raises an accessibility event), so while none is, the box
// is given a plain one that tracks nothing; QScintilla's is made again once a client listens.
// clientListens is what the activation observers were last told.
bool clientListens = false;

QAccessibleInterface* PlainWhileInactive(const QString&, QObject* object) {
  auto* box = qobject_cast<TxtSrc*>(object);
  if (clientListens || box == nullptr) return nullptr;
  return new QAccessibleWidget(box, QAccessible::EditableText);
}

// Forgets the box's accessible view, so that the next one is made for the present state.
void ForgetAccessibleView(QObject* box) {
  if (QAccessibleInterface* view = QAccessible::queryAccessibleInterface(box))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
}

// glibc serves a block of memory from its heap rather than mapping it on its own once a block of
// that size has been freed, and a freed heap block stays in the process: a convert-all's lists of
// the 20,000 values of the 20 MB page, freed, were still held at the next one, whose peak was
// 2.55 bytes per byte of the page instead of 2.48. Large blocks are always mapped, and given
// back as they are freed. glibc also gives each thread that allocates a heap of its own, which
// keeps what it held: the threads of a convert-all's walk, one per core, took the peak of the
// 20 MB page from 2.43 to 2.48. Every thread allocates from the one heap; they allocate little.
bool ReturnLargeBlocksAtOnce() {
#if defined(__GLIBC__)
  return mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1 && mallopt(M_ARENA_MAX, 1) == 1;
#else
  return false;
#endif
}

}  // namespace

TxtSrc::TxtSrc(QWidget* parent) : QsciScintilla(parent) {
  SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
  setLexer(nullptr);

  // A plain text box: no margins, no folding, long lines wrapped at the right edge, so only
  // the vertical scroll bar is ever needed.
  for (int margin = 0; margin < 5; ++margin) SendScintilla(SCI_SETMARGINWIDTHN, margin, 0L);
  wrap_ = new BackgroundWrap(*this);
  SendScintilla(SCI_SETHSCROLLBAR, 0L);
  SendScintilla(SCI_SETVSCROLLBAR, 1L);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The box shows no annotations. QScintilla shows them by default, and Scintilla then works
  // out the rows of the lines around every edit again, laying them out where lines wrap: 15-20 %
  // of the time of the 20,000 replacements of a convert-all of the 20 MB page.
  setAnnotationDisplay(AnnotationHidden);
  KeysKeepToTheRowShown();

  // The selection keeps the palette's highlight also while another window has the focus,
  // so a value found from the palette shows selected here.
  const QPalette pal = palette();
  SendScintilla(SCI_SETSELFORE, 1L, pal.color(QPalette::Active, QPalette::HighlightedText));
  SendScintilla(SCI_SETSELBACK, 1L, pal.color(QPalette::Active, QPalette::Highlight));

  // Right presses show no menu; the program handles every drop itself.
  SendScintilla(SCI_USEPOPUP, 0L);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(true);

  SendScintilla(SCI_SETEOLMODE, SC_EOL_LF);

  // Style 1 looks as style 0 does; see kRunBytes.
  SendScintilla(SCI_STYLECLEARALL);
  SendScintilla(SCI_SETPOSITIONCACHE, kMeasuredRuns);
  connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, &TxtSrc::OnStyleNeeded);

  connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TxtSrc::OnModification);
  FollowEndOfScrollBar();
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(PlainWhileInactive);
    return true;
  }();
  (void)factoryInstalled;
  // For the whole process, wherever a box holds a page: the program, and the tests and
  // benchmarks that measure it.
  static const bool blocksReturned = ReturnLargeBlocksAtOnce();
  (void)blocksReturned;
  QAccessible::installActivationObserver(this);
  accessibilityActiveChanged(QAccessible::isActive());
}

TxtSrc::~TxtSrc() { QAccessible::removeActivationObserver(this); }

// Home and End, with Shift too, go to the start and end of the row shown, as in a multi-line text
// box whose lines wrap, rather than of the whole line (QScintilla's choice, kept on Alt+Home and
// Alt+End): on a minified page the whole line would be the piece of it that Scintilla holds.
void TxtSrc::KeysKeepToTheRowShown() {
  QsciCommandSet& commands = *standardCommands();
  const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    return QKeyCombination(modifiers, key).toCombined();
  };
  const std::pair<QsciCommand::Command, int> bindings[] = {
      {QsciCommand::HomeDisplay, key(Qt::Key_Home, Qt::NoModifier)},
      {QsciCommand::HomeDisplayExtend, key(Qt::Key_Home, Qt::ShiftModifier)},
      {QsciCommand::LineEndDisplay, key(Qt::Key_End, Qt::NoModifier)},
      {QsciCommand::LineEndDisplayExtend, key(Qt::Key_End, Qt::ShiftModifier)},
      {QsciCommand::VCHome, key(Qt::Key_Home, Qt::AltModifier)},
      {QsciCommand::LineEnd, key(Qt::Key_End, Qt::AltModifier)},
      {QsciCommand::VCHomeExtend, 0},
      {QsciCommand::LineEndExtend, 0},
  };
  // All are unbound first: a key bound anew takes Scintilla's binding from the command before.
  for (const auto& [command, bound] : bindings) commands.find(command)->setKey(0);
  for (const auto& [command, bound] : bindings) commands.find(command)->setKey(bound);
}

// The notices that reach accessibility are sent only while an assistive client is active (see
// kChangeNotices); changed() needs only the others.
void TxtSrc::accessibilityActiveChanged(bool active) {
  SendScintilla(SCI_SETMODEVENTMASK,
                active ? static_cast<long>(SC_MODEVENTMASKALL) : kChangeNotices);
  clientListens = active;
  ForgetAccessibleView(this);
}

void TxtSrc::OnModification(int position, int type, const char*, int length, int, int, int, int,
                            int token, int) {
  const auto at = static_cast<std::size_t>(position);
  const auto bytes = static_cast<std::size_t>(length);
  if ((type & SC_MOD_CONTAINER) != 0) {
    OnRecordedStep(token, (type & SC_PERFORMED_UNDO) != 0);
  } else if ((type & SC_MOD_BEFOREINSERT) != 0) {
    largestInsertion_ = std::max(largestInsertion_, bytes);
    emit aboutToChange(at, 0, bytes);
    Gather(at, 0, bytes);
  } else if ((type & SC_MOD_BEFOREDELETE) != 0) {
    emit aboutToChange(at, bytes, 0);
    // Once what listens has read the bytes: an undo of a text inserted before it was cut
    // deletes its cuts.
    if (cut_) EndLinesOfCuts(at, at + bytes);
    Gather(at, bytes, 0);
  }
}

// Styles from where styling stopped to position, run by run (see kRunBytes). Scintilla styles in
// order, so showing a place far past where styling had reached (▲前の色 right after an open,
// Ctrl+End while a large page is still being wrapped) styled all the text up to it: 190 ms for
// 20 MB, most of it Scintilla setting the style bytes. Past kStyleAhead, only the last stretch is
// styled at once; the text skipped is styled from a timer, a slice at a time, ahead of the
// background wrap that lays it out. Until then it keeps its styles, which look the same.
void TxtSrc::OnStyleNeeded(int position) {
  const std::size_t end = std::min(static_cast<std::size_t>(position), Length());
  const std::size_t stopped = StyledEnd();
  if (stopped >= end) return;
  if (end - stopped <= kStyleAhead) {
    StyleRuns(stopped, end);
    return;
  }
  const std::size_t skipFrom = stopped;
  const std::size_t skipTo = end - kStyleAhead / 2;
  unstyled_ = unstyled_
                  ? Span{std::min(unstyled_->begin, skipFrom), std::max(unstyled_->end, skipTo)}
                  : Span{skipFrom, skipTo};
  StyleRuns(skipTo, end);
  if (!styling_) {
    styling_ = true;
    QTimer::singleShot(0, this, &TxtSrc::StyleSkipped);
  }
}

// A slice of the text skipped by OnStyleNeeded, then the next, once control is back in the event
// loop; styling already done past it stays done.
void TxtSrc::StyleSkipped() {
  styling_ = false;
  if (!unstyled_) return;
  Span& skipped = *unstyled_;
  skipped.end = std::min(skipped.end, Length());
  if (skipped.begin >= skipped.end) {
    unstyled_.reset();
    return;
  }
  const std::size_t reached = StyledEnd();
  const std::size_t sliceEnd = std::min(skipped.end, skipped.begin + kStyleSlice);
  StyleRuns(skipped.begin, sliceEnd);
  SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(std::max(reached, sliceEnd)));
  skipped.begin = sliceEnd;
  if (skipped.begin >= skipped.end) {
    unstyled_.reset();
    return;
  }
  styling_ = true;
  QTimer::singleShot(0, this, &TxtSrc::StyleSkipped);
}

// Styles [stopped, end) run by run, from the start of the run stopped falls in.
void TxtSrc::StyleRuns(std::size_t stopped, std::size_t end) {
  // Back to where a run began, so that the runs after a change are cut as they were; the
  // text is read in place, without moving Scintilla's gap.
  const std::size_t from = stopped > 2 * kRunBytes ? stopped - 2 * kRunBytes : 0;
  const auto* text = reinterpret_cast<const unsigned char*>(SendScintilla(
      SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(end - from)));
  if (text == nullptr) return;
  std::size_t start = stopped;
  while (start > from && !EndsRun(text[start - 1 - from])) --start;
  if (start == from && from > 0) {
    start = stopped;
    while (start > from && !StartsCharacter(text[start - from])) --start;
  }
  char style = 0;
  if (start > 0) {
    style = SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(start - 1)) == 0 ? 1 : 0;
  }
  SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(start));
  std::string styles;
  std::size_t run = 0;
  for (std::size_t at = start; at < end;) {
    const std::size_t chunkEnd = std::min(end, at + kStyleChunk);
    styles.resize(chunkEnd - at);
    for (std::size_t i = at; i < chunkEnd; ++i) {
      const unsigned char c = text[i - from];
      if (run >= kRunBytes && StartsCharacter(c)) {
        style = static_cast<char>(1 - style);
        run = 0;
      }
      styles[i - at] = style;
      ++run;
      if (EndsRun(c)) {
        style = static_cast<char>(1 - style);
        run = 0;
      }
    }
    SendScintilla(SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.data());
    at = chunkEnd;
  }
}

// Adds one insertion or deletion, in positions of the text as it is now, to what is gathered.
void TxtSrc::Gather(std::size_t position, std::size_t removed, std::size_t inserted) {
  // Whatever was said of the lines of the change so far, these may need cutting.
  linesChecked_ = false;
  if (!gathered_) {
    gathered_ = Change{position, removed, inserted};
  } else {
    // The stretch grows to cover both; what lies past its end in the text as it is now lay
    // (inserted - removed) bytes earlier in the text as it was.
    Change& g = *gathered_;
    const std::size_t start = std::min(g.position, position);
    const std::size_t end = std::max(g.position + g.inserted, position + removed);
    const std::size_t endBefore = end - g.inserted + g.removed;
    g = Change{start, endBefore - start, end - start - removed + inserted};
  }
  // A change made from outside any scope of the box is whole once control is back in the
  // event loop.
  if (changeScopes_ == 0 && !emitQueued_) {
    emitQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          emitQueued_ = false;
          if (changeScopes_ == 0) FinishChange();
        },
        Qt::QueuedConnection);
  }
}

void TxtSrc::FinishChange() {
  std::optional<std::pair<std::size_t, std::size_t>> touched = restored_;
  restored_.reset();
  if (gathered_) {
    const std::size_t from = gathered_->position;
    const std::size_t to = gathered_->position + gathered_->inserted;
    touched = touched ? std::pair{std::min(touched->first, from), std::max(touched->second, to)}
                      : std::pair{from, to};
  }
  // A whole text set anew has had its lines cut already.
  if (touched && !linesChecked_) CutLongLines(touched->first, touched->second);
  linesChecked_ = false;
  if (unstyled_ && gathered_) FollowChange(*unstyled_, *gathered_);
  if (largestInsertion_ <= kUnstyledInsertion) KeepStyling(styledAtStart_);
  largestInsertion_ = 0;
  EmitGathered();
}

// A stretch of the text as it was, in positions of the text as it is after change: moved with
// the text after the change, or grown to cover the change where the two meet.
void TxtSrc::FollowChange(Span& stretch, const Change& change) {
  const std::size_t changeEnd = change.position + change.removed;
  if (changeEnd <= stretch.begin) {
    stretch.begin = stretch.begin - change.removed + change.inserted;
    stretch.end = stretch.end - change.removed + change.inserted;
  } else if (change.position < stretch.end) {
    const std::size_t end = stretch.end > changeEnd ? stretch.end - change.removed + change.inserted
                                                    : change.position + change.inserted;
    stretch.begin = std::min(stretch.begin, change.position);
    stretch.end = std::max(end, change.position + change.inserted);
  }
}

void TxtSrc::EmitGathered() {
  if (!gathered_) return;
  const Change change = *gathered_;
  gathered_.reset();
  emit changed(change.position, change.removed, change.inserted);
}

// Every event that may change the text (keys, the input method, the mouse) is one change.
bool TxtSrc::event(QEvent* event) {
  ChangeScope scope(*this);
  return QsciScintilla::event(event);
}

bool TxtSrc::viewportEvent(QEvent* event) {
  ChangeScope scope(*this);
  if (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress) {
    followEnd_ = false;
  }
  return QsciScintilla::viewportEvent(event);
}

// Room for size bytes and some typing, at least 64 KiB more, for the box's storage after a load.
std::size_t TxtSrc::RoomFor(std::size_t size) {
  return size + std::max<std::size_t>(64 * 1024, size / 32);
}

bool TxtSrc::LoadDocumentText(std::string_view text) {
  Loading loading(*this, text.size());
  return loading.Add(text) && LoadDocument(loading);
}

bool TxtSrc::LoadDocument(Loading& loading) {
  if (!loading.Finish()) return false;
  // A new document is no insertion Scintilla tells of: an assistive client is told here.
  const auto whole = [this] {
    const std::string_view text = Text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  };
  const QString before = clientListens ? whole() : QString();
  Load([&] { Show(loading); });
  if (clientListens) {
    QAccessibleTextUpdateEvent event(this, 0, before, whole());
    QAccessible::updateAccessibility(&event);
  }
  return true;
}

template <typename Fill>
void TxtSrc::Load(Fill&& fill) {
  const ChangeScope scope(*this);
  // The lines of the text before are all replaced, cuts and all.
  cut_ = false;
  unstyled_.reset();
  // A load is no edit the user could undo.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
  // fill cuts the long lines, before the caret is placed: placing it lays out its line.
  WithoutWrapping([&] { fill(); });
  linesChecked_ = true;
  SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  recorded_.clear();
  replay_.reset();
  SendScintilla(SCI_SETSAVEPOINT);
  SendScintilla(SCI_GOTOPOS, 0L);
  wrap_->Restart();
}

std::string_view TxtSrc::Text() const {
  const auto* characters =
      static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  const std::size_t length = Length();
  if (characters == nullptr || length == 0) return {};
  return std::string_view(characters, length);
}

std::string_view TxtSrc::TextAt(std::size_t from, std::size_t length) const {
  const std::size_t size = Length();
  from = std::min(from, size);
  length = std::min(length, size - from);
  if (length == 0) return {};
  const auto* characters = reinterpret_cast<const char*>(SendScintilla(
      SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(length)));
  if (characters == nullptr) return {};
  return std::string_view(characters, length);
}

void TxtSrc::SetText(std::string_view text) {
  const ChangeScope scope(*this);
  // A text read from the box (Text(), TextAt()) lies in the storage the replacement below edits.
  std::string own;
  if (InStorage(text)) {
    own.assign(text);
    text = own;
  }
  WithoutWrapping([&] {
    RestoreCuts(0, Length());
    SendScintilla(SCI_BEGINUNDOACTION);
    ReplaceSpan(0, Length(), text);
    SendScintilla(SCI_ENDUNDOACTION);
    CutLongLines(0, Length());
  });
  linesChecked_ = true;
  SendScintilla(SCI_GOTOPOS, 0L);
}

std::size_t TxtSrc::SelStart() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONSTART));
}

std::size_t TxtSrc::SelLength() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONEND) -
                                  SendScintilla(SCI_GETSELECTIONSTART));
}

void TxtSrc::SetSelStart(std::size_t start) { Select(Clamp(start), Clamp(start)); }

void TxtSrc::SetSelLength(std::size_t length) {
  const std::size_t start = SelStart();
  // The caret at the end, as a text box has it.
  Select(start, Clamp(start + std::min(length, Length())));
}

// Read in place: Text() would move the box's storage gap to the end, 2 ms a call on a 20 MB page
// after a convert-all has left it near the start.
std::string TxtSrc::SelText() const { return std::string(TextAt(SelStart(), SelLength())); }

void TxtSrc::SetSelText(std::string_view text) {
  const ChangeScope scope(*this);
  const std::size_t start = SelStart();
  const std::size_t end = start + SelLength();
  std::string own;
  if (InStorage(text)) {
    own.assign(text);
    text = own;
  }
  RestoreCuts(start, end);
  SendScintilla(SCI_BEGINUNDOACTION);
  ReplaceSpan(start, end, text);
  SendScintilla(SCI_ENDUNDOACTION);
  CutLongLines(start, start + text.size());
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + text.size()));
}

std::size_t TxtSrc::StyledEnd() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETENDSTYLED));
}

// Styles only choose where Scintilla cuts the text into the runs it measures (the two look the
// same), so a change of short insertions (keys, values: at most kUnstyledInsertion bytes each)
// leaves the styles of the text after it as they are, with style 0 on what it inserted; a
// longer text inserted (a load, a paste) is styled as Scintilla asks for it. Scintilla would style
// again from the change to wherever the view next goes: 150 ms for the 20 MB page when Ctrl+Z after
// a convert-all shows its end, 320 ms for Ctrl+End after a key in the middle of a 100 MB page.
// styledBefore is where styling had reached before.
void TxtSrc::KeepStyling(std::size_t styledBefore) {
  if (!gathered_) return;
  const Change& change = *gathered_;
  if (styledBefore < change.position + change.removed) return;
  const std::size_t styled = Clamp(styledBefore - change.removed + change.inserted);
  if (styled > StyledEnd()) SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(styled));
}

void TxtSrc::keyPressEvent(QKeyEvent* event) {
  followEnd_ = false;
  RestoreCutsFor(*event);
  // The keys Scintilla binds to undo and redo go through undo() and redo() above.
  const bool altBackspace =
      event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier;
  if (event->matches(QKeySequence::Undo) || altBackspace) {
    undo();
  } else if (event->matches(QKeySequence::Redo) ||
             (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
    redo();
  } else if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
             (event->modifiers() & ~Qt::ShiftModifier) == Qt::ControlModifier) {
    JumpTo(event->key() == Qt::Key_Home ? 0 : Length(),
           (event->modifiers() & Qt::ShiftModifier) != 0);
  } else {
    QsciScintilla::keyPressEvent(event);
    return;
  }
  event->accept();
}

// While Scintilla wraps the lines in the background, after an open or a convert-all, the rows
// they take add up and the scroll bar grows: a thumb dragged to the bottom was left about 25
// lines above the end of the 20 MB page. A thumb taken to the bottom keeps the view at the end
// as the bar grows, until the view is scrolled or clicked or a key is pressed. The bar is set
// once control is back in the event loop, not from within Scintilla's wrapping, which puts
// back its own top line after it has set the bar's range.
void TxtSrc::FollowEndOfScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QAbstractSlider::actionTriggered, this,
          [this, bar] { followEnd_ = bar->sliderPosition() >= bar->maximum(); });
  connect(bar, &QAbstractSlider::rangeChanged, this, [this, bar] {
    if (!followEnd_) return;
    QMetaObject::invokeMethod(
        this,
        [this, bar] {
          if (followEnd_) bar->setValue(bar->maximum());
        },
        Qt::QueuedConnection);
  });
}

// Scintilla wraps every line still waiting to be wrapped above the caret whenever it moves the
// caret and the view with it, so that the caret's row is known exactly: Ctrl+End right after a
// convert-all, while the 20 MB page waited to be wrapped again, took 0.4 to 0.6 s, and ▲前の色
// right after an open 0.18 s (0.9 s on 100 MB), leaving the value found below the view as the
// rows shown were wrapped after it. Here the caret is put there without that; when it is out of
// view, the view is first moved to the row the lines wrapped so far give, and once a paint has
// wrapped the rows shown the caret is scrolled fully into view.
void TxtSrc::Select(std::size_t anchor, std::size_t caret) {
  SendScintilla(SCI_SETANCHOR, static_cast<unsigned long>(anchor));
  SendScintilla(SCI_SETCURRENTPOS, static_cast<unsigned long>(caret));
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
  const long row = SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
  const long top = SendScintilla(SCI_GETFIRSTVISIBLELINE);
  const long rows = SendScintilla(SCI_LINESONSCREEN);
  if (row < top || row >= top + rows) {
    // Where Scintilla's smallest move would put it: on the last row going down, the first going
    // up.
    SendScintilla(SCI_SETFIRSTVISIBLELINE,
                  static_cast<unsigned long>(std::max(0L, row < top ? row : row - rows + 1)));
    viewport()->repaint();
  }
  SendScintilla(SCI_SCROLLCARET);
  SendScintilla(SCI_CHOOSECARETX);
}

void TxtSrc::JumpTo(std::size_t position, bool extend) {
  const std::size_t caret = Clamp(position);
  Select(extend ? static_cast<std::size_t>(SendScintilla(SCI_GETANCHOR)) : caret, caret);
}

void TxtSrc::inputMethodEvent(QInputMethodEvent* event) {
  RestoreCutsAroundSelection();
  QsciScintilla::inputMethodEvent(event);
}

std::string_view TxtSrc::LineEnd() const {
  switch (SendScintilla(SCI_GETEOLMODE)) {
    case SC_EOL_CRLF:
      return "\r\n";
    case SC_EOL_CR:
      return "\r";
    default:
      return "\n";
  }
}

void TxtSrc::dragEnterEvent(QDragEnterEvent* event) {
  // Take every drag so that its drop comes to the program, which decides what to use.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TxtSrc::dragMoveEvent(QDragMoveEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TxtSrc::dragLeaveEvent(QDragLeaveEvent* event) { event->accept(); }

void TxtSrc::dropEvent(QDropEvent* event) {
  // Copy, never move: a text dragged out of this very box must not be deleted afterwards.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit dropped(event->mimeData());
}

void TxtSrc::mousePressEvent(QMouseEvent* event) {
  QsciScintilla::mousePressEvent(event);
  emit mousePressed(event->button());
}

void TxtSrc::mouseDoubleClickEvent(QMouseEvent* event) {
  QsciScintilla::mouseDoubleClickEvent(event);
  emit doubleClicked();
}

std::size_t TxtSrc::Length() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
}

std::size_t TxtSrc::Clamp(std::size_t position) const { return std::min(position, Length()); }

void TxtSrc::ReplaceSpan(std::size_t start, std::size_t end, std::string_view text) {
  // The target calls take a length, so NUL bytes pass through.
  SendScintilla(SCI_SETTARGETSTART, static_cast<unsigned long>(start));
  SendScintilla(SCI_SETTARGETEND, static_cast<unsigned long>(end));
  SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()),
                text.empty() ? "" : text.data());
}

}  // namespace tintel
