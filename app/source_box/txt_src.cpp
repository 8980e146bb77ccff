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

#include "app/source_box/background_wrap.h"
#include "app/source_box/key_commands.h"

namespace tintel {

namespace {

// Runs whose widths Scintilla keeps; each keeps at most 30 widths, about 150 bytes with its
// text. 65,536 held 0.09 bytes per byte more of the 20 MB page than 16,384 once it was wrapped,
// with the same time to wrap it and the same keys.
constexpr long kMeasuredRuns = 1 << 14;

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
  // Only what a text box does (see key_commands.h): one selection, never rectangular, and no
  // overtyping.
  switchedOff_ = SwitchOffUnsupported(*standardCommands());
  SendScintilla(SCI_SETMULTIPLESELECTION, 0L);
  SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0L);
  SendScintilla(SCI_SETOVERTYPE, 0L);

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

  connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TxtSrc::OnModification);
  FollowEndOfScrollBar();
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(PlainWhileInactive);
    return true;
  }();
  (void)factoryInstalled;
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
  SetNotices(active ? static_cast<long>(SC_MODEVENTMASKALL) : kChangeNotices);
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
    runs_.Inserted(bytes);
    AboutToChange(at, 0, bytes);
    notices_.Gather(at, 0, bytes);
  } else if ((type & SC_MOD_BEFOREDELETE) != 0) {
    // Scintilla copies what it deletes for its undo: a cut among it would come back as a line
    // end (see storage.h). Every recorded edit runs on joined lines.
    Q_ASSERT_X(
        (type & SC_PERFORMED_USER) == 0 || !Recording() || cuts_.Between(at, at + bytes).empty(),
        "TxtSrc::OnModification", "an edit Scintilla records deletes a cut");
    AboutToChange(at, bytes, 0);
    // Once what listens has read the bytes: an undo of a text inserted before it was cut
    // deletes its cuts.
    if (cuts_.Any()) EndLinesOfCuts(at, at + bytes);
    notices_.Gather(at, bytes, 0);
  }
}

void TxtSrc::FinishChange() {
  std::optional<std::pair<std::size_t, std::size_t>> touched = cuts_.TakeJoined();
  const std::optional<TextChange>& gathered = notices_.Gathered();
  if (gathered) {
    const std::size_t from = gathered->position;
    const std::size_t to = gathered->position + gathered->inserted;
    touched = touched ? std::pair{std::min(touched->first, from), std::max(touched->second, to)}
                      : std::pair{from, to};
  }
  // A whole text set anew has had its lines cut already.
  if (touched && !notices_.AreLinesSettled()) CutLongLines(touched->first, touched->second);
#ifndef QT_NO_DEBUG
  // Scintilla's lines where the change was, and its length, are what the box takes them to be.
  Q_ASSERT_X(Length() == notices_.Length(), "TxtSrc::FinishChange",
             "Scintilla holds more or fewer bytes than it told of");
  if (touched) {
    // The lines at each end of the stretch, where the change meets the text it left: all of a
    // convert-all would take Debug builds as long as the change itself.
    constexpr std::size_t kChecked = 16 * 1024;
    const auto [from, to] = *touched;
    std::string misfit = storage_.LinesMisfit(from, std::min(to, from + kChecked));
    if (misfit.empty() && to - from > kChecked) misfit = storage_.LinesMisfit(to - kChecked, to);
    Q_ASSERT_X(misfit.empty(), "TxtSrc::FinishChange", misfit.c_str());
  }
#endif
  runs_.ChangeEnds(gathered);
  if (const std::optional<TextChange> change = notices_.Take())
    emit changed(change->position, change->removed, change->inserted);
}

// Every event that may change the text (keys, the input method, the mouse) is one change.
bool TxtSrc::event(QEvent* event) {
  ChangeScope scope(notices_);
  return QsciScintilla::event(event);
}

bool TxtSrc::viewportEvent(QEvent* event) {
  ChangeScope scope(notices_);
  if (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress) {
    followEnd_ = false;
  }
  const bool done = QsciScintilla::viewportEvent(event);
  if (event->type() == QEvent::Paint) emit viewportPainted();
  return done;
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
  // A first part made but not shown (the rest was read before the box could take it) is shown
  // now, the rest added at once.
  if (loading.split_ && !loading.before_ && loading.document_ != nullptr) ShowFirstPart(loading);
  if (loading.before_) {
    if (!FinishGrowing(loading)) return false;
    // The text before is gone by now: an assistive client is told of the new one.
    if (clientListens) {
      const std::string_view text = Text();
      QAccessibleTextUpdateEvent event(
          this, 0, QString(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
      QAccessible::updateAccessibility(&event);
    }
    return true;
  }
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
  const ChangeScope scope(notices_);
  // The lines of the text before are all replaced, cuts and all.
  cuts_.Forget();
  runs_.Forget();
  // A load is no edit the user could undo.
  SetRecording(false);
  // fill cuts the long lines, before the caret is placed: placing it lays out its line.
  WithoutWrapping([&] { fill(); });
  notices_.LinesSettled();
  SetRecording(true);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  history_.Forget();
  SendScintilla(SCI_SETSAVEPOINT);
  GoTo(0);
  wrap_->Restart();
}

std::string_view TxtSrc::Text() const { return storage_.Text(); }

std::string_view TxtSrc::TextAt(std::size_t from, std::size_t length) const {
  return storage_.Read(from, length);
}

std::string_view TxtSrc::Peek(std::size_t from, std::size_t length, std::string& scratch) const {
  return storage_.Peek(from, length, scratch);
}

std::size_t TxtSrc::Gap() const { return storage_.Gap(); }

void TxtSrc::SetText(std::string_view text) {
  const ChangeScope scope(notices_);
  // A text read from the box (Text(), TextAt()) lies in the storage the replacement below edits.
  std::string own;
  if (storage_.Holds(text)) {
    own.assign(text);
    text = own;
  }
  WithoutWrapping([&] {
    RestoreCuts(0, Length());
    SendScintilla(SCI_BEGINUNDOACTION);
    ReplaceSpan(0, Length(), text);
    SendScintilla(SCI_ENDUNDOACTION);
    Q_ASSERT_X(Length() == text.size() && storage_.HoldsAt(0, text), "TxtSrc::SetText",
               "the text read back differs from the text set");
    CutLongLines(0, Length());
  });
  notices_.LinesSettled();
  GoTo(0);
}

std::size_t TxtSrc::SelStart() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONSTART));
}

std::size_t TxtSrc::SelLength() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONEND)) - SelStart();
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
  const ChangeScope scope(notices_);
  const std::size_t start = SelStart();
  const std::size_t end = start + SelLength();
  std::string own;
  if (storage_.Holds(text)) {
    own.assign(text);
    text = own;
  }
  RestoreCuts(start, end);
  SendScintilla(SCI_BEGINUNDOACTION);
  ReplaceSpan(start, end, text);
  SendScintilla(SCI_ENDUNDOACTION);
  Q_ASSERT_X(storage_.HoldsAt(start, text), "TxtSrc::SetSelText",
             "the text read back differs from the text set");
  CutLongLines(start, start + text.size());
  GoTo(start + text.size());
}

void TxtSrc::keyPressEvent(QKeyEvent* event) {
  followEnd_ = false;
  const KeyKind kind = KindOfKey(*standardCommands(), switchedOff_, *event);
  switch (kind) {
    case KeyKind::Off:
      break;
    // Through the box's own undo and redo; Scintilla's undo of a cut line needs no restored
    // cuts, as it copies nothing it deletes (see storage.h).
    case KeyKind::Undo:
      undo();
      break;
    case KeyKind::Redo:
      redo();
      break;
    case KeyKind::Tab: {
      const ChangeScope scope(notices_);
      RestoreCuts(SelStart(), SelStart() + SelLength());
      SendScintilla(SCI_REPLACESEL, 0UL, "\t");
      break;
    }
    case KeyKind::Moves:
      if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
          (event->modifiers() & ~Qt::ShiftModifier) == Qt::ControlModifier) {
        JumpTo(event->key() == Qt::Key_Home ? 0 : Length(),
               (event->modifiers() & Qt::ShiftModifier) != 0);
        break;
      }
      QsciScintilla::keyPressEvent(event);
      return;
    case KeyKind::AtCaret:
    case KeyKind::Selection:
      RestoreCutsFor(*event, kind == KeyKind::AtCaret);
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
  const long line = storage_.LineOf(caret);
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
  Select(extend ? Anchor() : caret, caret);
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
  if ((event->modifiers() & Qt::AltModifier) != 0) {
    // Alt with a press would start a rectangular selection, which the box does not make:
    // the press is a plain one.
    QMouseEvent plain(event->type(), event->position(), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(),
                      event->modifiers() & ~Qt::AltModifier, event->pointingDevice());
    QsciScintilla::mousePressEvent(&plain);
    event->setAccepted(plain.isAccepted());
  } else {
    QsciScintilla::mousePressEvent(event);
  }
  emit mousePressed(event->button());
}

void TxtSrc::mouseDoubleClickEvent(QMouseEvent* event) {
  QsciScintilla::mouseDoubleClickEvent(event);
  emit doubleClicked();
}

std::size_t TxtSrc::Length() const { return storage_.Length(); }

long TxtSrc::Notices() const { return SendScintilla(SCI_GETMODEVENTMASK); }

void TxtSrc::SetNotices(long mask) { SendScintilla(SCI_SETMODEVENTMASK, mask); }

bool TxtSrc::Recording() const { return SendScintilla(SCI_GETUNDOCOLLECTION) != 0; }

void TxtSrc::SetRecording(bool recording) {
  SendScintilla(SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(recording ? 1 : 0));
}

void TxtSrc::GoTo(std::size_t position) {
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position));
}

std::size_t TxtSrc::Anchor() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETANCHOR));
}

std::size_t TxtSrc::Caret() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETCURRENTPOS));
}

std::size_t TxtSrc::Clamp(std::size_t position) const { return std::min(position, Length()); }

void TxtSrc::ReplaceSpan(std::size_t start, std::size_t end, std::string_view text) {
  storage_.Replace(start, end, text);
}

}  // namespace tintel
