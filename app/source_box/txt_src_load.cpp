// Loading a document into the source box a piece at a time, into a Scintilla document of its
// own that is then shown in place of the box's: the text is never held whole beside Scintilla's
// copy (a page read whole and then inserted made the open take three bytes per byte of the
// page), and a load that fails part-way leaves the box as it was.

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "app/source_box/txt_src.h"

#include "app/source_box/background_wrap.h"

namespace tintel {

namespace {

// Bytes go to Scintilla this many at a time: few enough to add little to the peak of an open,
// enough that a system call and an insertion each cost nothing beside the copying.
constexpr std::size_t kPiece = 256 * 1024;
// Room for what the cutter leaves undecided (see LongLineCutter) in front of a piece.
constexpr std::size_t kHeld = kLongLine + 16;
// Of a page shown while it is read, the pieces read ahead of the box: enough that the reading
// seldom waits, few enough to add little to the open's peak.
constexpr std::size_t kWaiting = 16 * kPiece;
// At about 100 ns a line in Scintilla's record of rows, a page of 32 MiB (300,000 lines) shown
// whole costs some 30 ms in its first paint; larger ones are shown as they are read.
std::size_t firstScreenFrom = 32 * 1024 * 1024;

// What Scintilla keeps per document rather than per view, carried over to a loaded one. The
// code page above all: in another one, Scintilla would show the UTF-8 text as bytes.
struct DocumentSettings {
  explicit DocumentSettings(const TxtSrc& box) {
    for (std::size_t i = 0; i < kValues.size(); ++i) values[i] = box.SendScintilla(kValues[i].get);
    for (std::size_t i = 0; i < kClasses.size(); ++i) {
      classes[i].fill('\0');
      box.SendScintilla(kClasses[i].get, 0UL, static_cast<void*>(classes[i].data()));
    }
  }

  void ApplyTo(TxtSrc& box) const {
    for (std::size_t i = 0; i < kValues.size(); ++i) {
      if (box.SendScintilla(kValues[i].get) != values[i])
        box.SendScintilla(kValues[i].set, static_cast<unsigned long>(values[i]));
    }
    // Words first: setting them makes every other character a punctuation mark.
    for (std::size_t i = 0; i < kClasses.size(); ++i)
      box.SendScintilla(kClasses[i].set, 0UL, static_cast<const char*>(classes[i].data()));
  }

  struct Pair {
    int get;
    int set;
  };
  static constexpr std::array<Pair, 9> kValues{{
      {TxtSrc::SCI_GETCODEPAGE, TxtSrc::SCI_SETCODEPAGE},
      {TxtSrc::SCI_GETLEXER, TxtSrc::SCI_SETLEXER},
      {TxtSrc::SCI_GETTABWIDTH, TxtSrc::SCI_SETTABWIDTH},
      {TxtSrc::SCI_GETINDENT, TxtSrc::SCI_SETINDENT},
      {TxtSrc::SCI_GETUSETABS, TxtSrc::SCI_SETUSETABS},
      {TxtSrc::SCI_GETTABINDENTS, TxtSrc::SCI_SETTABINDENTS},
      {TxtSrc::SCI_GETBACKSPACEUNINDENTS, TxtSrc::SCI_SETBACKSPACEUNINDENTS},
      {TxtSrc::SCI_GETLINEENDTYPESALLOWED, TxtSrc::SCI_SETLINEENDTYPESALLOWED},
      {TxtSrc::SCI_GETREADONLY, TxtSrc::SCI_SETREADONLY},
  }};
  static constexpr std::array<Pair, 3> kClasses{{
      {TxtSrc::SCI_GETWORDCHARS, TxtSrc::SCI_SETWORDCHARS},
      {TxtSrc::SCI_GETWHITESPACECHARS, TxtSrc::SCI_SETWHITESPACECHARS},
      {TxtSrc::SCI_GETPUNCTUATIONCHARS, TxtSrc::SCI_SETPUNCTUATIONCHARS},
  }};
  std::array<long, kValues.size()> values{};
  std::array<std::array<char, 257>, kClasses.size()> classes{};
};

// Drops a reference to a Scintilla document, which goes with its last.
void ReleaseDocument(QsciScintillaBase& sci, void* document) {
  sci.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document);
}

}  // namespace

// The host of the loader is a widget, and so made here, on the box's thread.
TxtSrc::Loading::Loading(TxtSrc& box, std::size_t size) : box_(box), size_(size) {
  box_.LoaderHost();
}

TxtSrc::Loading::~Loading() { Release(); }

void TxtSrc::Loading::Release() {
  Drop();
  if (before_) box_.PutBack(*this);
  scope_.reset();
  if (loader_ != nullptr) loader_->Release();
  loader_ = nullptr;
  if (document_ != nullptr) ReleaseDocument(box_.LoaderHost(), document_);
  document_ = nullptr;
}

std::size_t TxtSrc::Loading::FirstScreenFrom() { return firstScreenFrom; }

void TxtSrc::Loading::SetFirstScreenFrom(std::size_t bytes) { firstScreenFrom = bytes; }

void TxtSrc::Loading::SplitAfterFirstPart(bool split) { grows_ = split; }

void TxtSrc::Loading::Drop() {
  {
    const std::lock_guard lock(mutex_);
    dropped_ = true;
  }
  taken_.notify_all();
}

bool TxtSrc::Loading::Queue(Piece piece) {
  std::unique_lock lock(mutex_);
  taken_.wait(lock, [this] { return dropped_ || waiting_ < kWaiting; });
  if (dropped_) return false;
  waiting_ += piece.bytes.size();
  pieces_.push_back(std::move(piece));
  return true;
}

bool TxtSrc::Loading::Take(Piece& piece) {
  {
    const std::lock_guard lock(mutex_);
    if (pieces_.empty()) return false;
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    waiting_ -= piece.bytes.size();
  }
  taken_.notify_all();
  return true;
}

void TxtSrc::Loading::Recycle(std::string bytes) {
  const std::lock_guard lock(mutex_);
  if (spare_.size() < 2) spare_.push_back(std::move(bytes));
}

bool TxtSrc::Loading::AllTaken() {
  const std::lock_guard lock(mutex_);
  return given_ && pieces_.empty();
}

std::span<char> TxtSrc::Loading::Room() {
  if (!buffer_ && !failed_) {
    try {
      buffer_ = std::make_unique<char[]>(kHeld + kPiece);
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
  }
  if (failed_) return {};
  return std::span<char>(buffer_.get() + held_, kPiece);
}

bool TxtSrc::Loading::Took(std::size_t count) {
  if (failed_ || !buffer_) return false;
  if (count == 0) return true;
  FollowLineEnd(std::string_view(buffer_.get() + held_, count), false);
  held_ += count;
  return Hand(false);
}

bool TxtSrc::Loading::Add(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::span<char> room = Room();
    if (room.empty()) return false;
    const std::size_t count = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), count);
    if (!Took(count)) return false;
    bytes.remove_prefix(count);
  }
  return !failed_;
}

// The line end Enter inserts is the first in the text (LF when it has none); a CR that ends the
// bytes so far waits for the next.
void TxtSrc::Loading::FollowLineEnd(std::string_view bytes, bool last) {
  if (lineEnd_ >= 0) return;
  if (pendingCr_) {
    if (bytes.empty() && !last) return;
    lineEnd_ = !bytes.empty() && bytes.front() == '\n' ? SC_EOL_CRLF : SC_EOL_CR;
    return;
  }
  if (bytes.empty()) {
    if (last) lineEnd_ = SC_EOL_LF;
    return;
  }
  const char* const end = bytes.data() + bytes.size();
  const char* at = LineEndIn(bytes.data(), end);
  if (at == end) {
    if (last) lineEnd_ = SC_EOL_LF;
  } else if (*at == '\n') {
    lineEnd_ = SC_EOL_LF;
  } else if (at + 1 < end) {
    lineEnd_ = at[1] == '\n' ? SC_EOL_CRLF : SC_EOL_CR;
  } else if (last) {
    lineEnd_ = SC_EOL_CR;
  } else {
    pendingCr_ = true;
  }
}

// Hands the loader the bytes held that are decided, the cuts in them as line ends; last: the
// text ends with them.
bool TxtSrc::Loading::Hand(bool last) {
  if (failed_) return false;
  if (loader_ == nullptr && !split_) {
    // Room for the text and some typing: Scintilla makes its storage anew, a second copy of the
    // text and of its styles for a moment, whenever an insertion or a read of the whole text
    // would fill it, and the first key after an open did (3.56 bytes per byte of the page).
    loader_ = reinterpret_cast<ScintillaLoader*>(box_.LoaderHost().SendScintilla(
        SCI_CREATELOADER, static_cast<unsigned long>(RoomFor(std::max(size_, base_ + held_))),
        static_cast<long>(SC_DOCUMENTOPTION_DEFAULT)));
    if (loader_ == nullptr) {
      failed_ = true;
      return false;
    }
  }
  try {
    // Once the first part is made, the cuts of the rest go with their pieces.
    std::vector<Cut> rest;
    std::vector<Cut>& cuts = split_ ? rest : cuts_;
    const std::size_t known = cuts.size();
    const std::size_t settled =
        cutter_.Feed(std::string_view(buffer_.get(), held_), base_, last, cuts);
    for (std::size_t i = known; i < cuts.size(); ++i) buffer_[cuts[i].first - base_] = '\n';
    const std::size_t handed = settled - base_;
    if (handed > 0) {
      bool given = false;
      if (split_) {
        Piece piece{{}, std::move(rest)};
        {
          const std::lock_guard lock(mutex_);
          if (!spare_.empty()) {
            piece.bytes = std::move(spare_.back());
            spare_.pop_back();
          }
        }
        piece.bytes.assign(buffer_.get(), handed);
        given = Queue(std::move(piece));
      } else {
        given =
            loader_->AddData(buffer_.get(), static_cast<std::ptrdiff_t>(handed)) == SC_STATUS_OK;
      }
      if (!given) {
        failed_ = true;
        return false;
      }
    }
    // What is still undecided goes in front of the next piece.
    std::memmove(buffer_.get(), buffer_.get() + handed, held_ - handed);
    held_ -= handed;
    base_ = settled;
    if (grows_ && !split_ && !last && base_ >= FirstPart()) {
      // The first part, a document of its own for the box to show while the rest comes.
      document_ = loader_->ConvertToDocument();
      loader_ = nullptr;
      if (document_ == nullptr) {
        failed_ = true;
        return false;
      }
      split_ = true;
      firstLineEnd_ = lineEnd_;
      firstReady_.store(true, std::memory_order_release);
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

bool TxtSrc::Loading::Finish() {
  if (whole_) return true;
  if (!buffer_ && !failed_ && Room().empty()) return false;
  FollowLineEnd({}, true);
  if (!Hand(true)) return false;
  if (split_) {
    {
      const std::lock_guard lock(mutex_);
      given_ = true;
    }
  } else {
    document_ = loader_->ConvertToDocument();
    loader_ = nullptr;
    if (document_ == nullptr) {
      failed_ = true;
      return false;
    }
  }
  buffer_.reset();
  whole_ = true;
  return true;
}

QsciScintillaBase& TxtSrc::LoaderHost() {
  if (!loaderHost_) loaderHost_ = std::make_unique<QsciScintillaBase>();
  return *loaderHost_;
}

// The box's document replaced by the one loading has made, with the settings of the one it
// replaces, told as one change of the whole text.
void TxtSrc::Show(Loading& loading) {
  const DocumentSettings settings(*this);
  const std::size_t removed = Length();
  const std::size_t inserted = loading.base_;
  if (removed > 0) AboutToChange(0, removed, 0);
  AboutToChange(0, 0, inserted);
  runs_.Inserted(inserted);
  // The box's reference is added, the loading's dropped.
  SendScintilla(SCI_SETDOCPOINTER, 0UL, loading.document_);
  ReleaseDocument(*this, loading.document_);
  loading.document_ = nullptr;
  settings.ApplyTo(*this);
  SendScintilla(SCI_SETEOLMODE,
                loading.lineEnd_ >= 0 ? loading.lineEnd_ : static_cast<long>(SC_EOL_LF));
  if (!loading.cuts_.empty()) TakeCuts(loading.cuts_);
  notices_.Gather(0, removed, 0);
  notices_.Gather(0, 0, inserted);
}

void TxtSrc::ShowFirstPart(Loading& loading) {
  Loading::Before before;
  before.document = reinterpret_cast<void*>(SendScintilla(SCI_GETDOCPOINTER));
  SendScintilla(SCI_ADDREFDOCUMENT, 0UL, before.document);
  before.lineEnd = SendScintilla(SCI_GETEOLMODE);
  before.length = Length();
  before.anchor = Anchor();
  before.caret = Caret();
  before.firstLine = SendScintilla(
      SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(SendScintilla(SCI_GETFIRSTVISIBLELINE)));
  if (cuts_.Any()) {
    // No text starts with a cut: the first run of the indicator from 0 ends at the first.
    constexpr auto kCut = static_cast<unsigned long>(CutMarks::kIndicator);
    const long first = SendScintilla(SCI_INDICATOREND, kCut, 0L);
    if (first > 0 && SendScintilla(SCI_INDICATORVALUEAT, kCut, first) != 0)
      before.cut = static_cast<std::size_t>(first);
  }
  loading.before_ = before;
  // One change of the whole text, told once it is whole: nothing is gathered until then, so a
  // loading dropped meanwhile has changed nothing.
  loading.scope_.emplace(notices_);
  const DocumentSettings settings(*this);
  cuts_.Forget();
  runs_.Forget();
  wrap_->Hold();
  SendScintilla(SCI_SETDOCPOINTER, 0UL, loading.document_);
  ReleaseDocument(*this, loading.document_);
  loading.document_ = nullptr;
  settings.ApplyTo(*this);
  SetRecording(false);
  SendScintilla(SCI_SETEOLMODE,
                loading.firstLineEnd_ >= 0 ? loading.firstLineEnd_ : static_cast<long>(SC_EOL_LF));
  if (!loading.cuts_.empty()) TakeCuts(loading.cuts_);
  // Scintilla makes its record of the lines' rows as a line first takes other than one row:
  // made now, while the document is small, it then grows by the lines added.
  SendScintilla(SCI_SETFOLDEXPANDED, 0UL, 0L);
  SendScintilla(SCI_SETFOLDEXPANDED, 0UL, 1L);
  GoTo(0);
}

bool TxtSrc::Grow(Loading& loading, std::chrono::steady_clock::time_point until) {
  Loading::Piece piece;
  while (loading.Take(piece)) {
    // As the load tells of no change until it is whole, and records none.
    const long events = Notices();
    SetNotices(0L);
    const bool added = storage_.Append(piece.bytes);
    SetNotices(events);
    if (!added) return false;
    if (!piece.cuts.empty()) TakeCuts(piece.cuts);
    loading.Recycle(std::move(piece.bytes));
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return true;
}

bool TxtSrc::FinishGrowing(Loading& loading) {
  if (!loading.Finish()) return false;
  while (!loading.AllTaken()) {
    if (!Grow(loading, std::chrono::steady_clock::time_point::max())) return false;
  }
  const Loading::Before before = *loading.before_;
  const std::size_t inserted = Length();
  // The text before is gone already: a listener that reads it on the notice (see
  // SetBeforeChange) has been told to let go of it before a load.
  if (before.length > 0) AboutToChange(0, before.length, 0);
  AboutToChange(0, 0, inserted);
  runs_.Inserted(inserted);
  notices_.Gather(0, before.length, 0);
  notices_.Gather(0, 0, inserted);
  notices_.LinesSettled();
  SendScintilla(SCI_SETEOLMODE,
                loading.lineEnd_ >= 0 ? loading.lineEnd_ : static_cast<long>(SC_EOL_LF));
  SetRecording(true);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  history_.Forget();
  SendScintilla(SCI_SETSAVEPOINT);
  ReleaseDocument(*this, before.document);
  loading.before_.reset();
  wrap_->Restart();
  loading.scope_.reset();  // the change is told
  return true;
}

void TxtSrc::PutBack(Loading& loading) {
  const Loading::Before before = *loading.before_;
  loading.before_.reset();
  const DocumentSettings settings(*this);
  // The box's reference is added, the loading's dropped.
  SendScintilla(SCI_SETDOCPOINTER, 0UL, before.document);
  ReleaseDocument(*this, before.document);
  settings.ApplyTo(*this);
  SendScintilla(SCI_SETEOLMODE, before.lineEnd);
  cuts_.Forget();
  runs_.Forget();
  if (before.cut) {
    // Marked where it is marked already, so that the box knows again that lines are cut.
    const long indicator = SendScintilla(SCI_GETINDICATORCURRENT);
    const long value = SendScintilla(SCI_GETINDICATORVALUE);
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<long>(CutMarks::kIndicator));
    cuts_.Mark(*before.cut);
    SendScintilla(SCI_SETINDICATORCURRENT, indicator);
    SendScintilla(SCI_SETINDICATORVALUE, value);
  }
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(before.anchor),
                static_cast<long>(before.caret));
  SendScintilla(SCI_SETFIRSTVISIBLELINE,
                static_cast<unsigned long>(SendScintilla(
                    SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(before.firstLine))));
  wrap_->Restart();
  loading.scope_.reset();  // nothing was gathered: no change is told
}

}  // namespace tintel
