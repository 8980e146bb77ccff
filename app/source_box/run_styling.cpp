#include "app/source_box/run_styling.h"

#include <Qsci/qsciscintillabase.h>

#include <QTimer>
#include <algorithm>
#include <string_view>

#include "app/source_box/storage.h"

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
// An insertion of at most this many bytes is left in style 0 (see KeepStyling): a run that it
// joins stays short enough for Scintilla's cache of measured runs most of the time.
constexpr std::size_t kUnstyledInsertion = 64;

bool EndsRun(unsigned char c) {
  return c == ' ' || c == '>' || c == '"' || c == '=' || c == ';' || c == ',' || c == '\n' ||
         c == '\t';
}

bool StartsCharacter(unsigned char c) { return (c & 0xC0) != 0x80; }

}  // namespace

RunStyling::RunStyling(QsciScintillaBase& sci, const ScintillaStorage& storage)
    : sci_(sci), storage_(storage) {
  connect(&sci_, &QsciScintillaBase::SCN_STYLENEEDED, this, &RunStyling::OnStyleNeeded);
}

void RunStyling::ChangeBegins() { styledAtStart_ = StyledEnd(); }

void RunStyling::Inserted(std::size_t bytes) {
  largestInsertion_ = std::max(largestInsertion_, bytes);
}

void RunStyling::ChangeEnds(const std::optional<TextChange>& change) {
  if (change) {
    if (unstyled_) FollowChange(*unstyled_, *change);
    if (largestInsertion_ <= kUnstyledInsertion) KeepStyling(styledAtStart_, *change);
  }
  largestInsertion_ = 0;
}

void RunStyling::Forget() { unstyled_.reset(); }

// Styles from where styling stopped to position, run by run (see kRunBytes). Scintilla styles in
// order, so showing a place far past where styling had reached (▲前の色 right after an open,
// Ctrl+End while a large page is still being wrapped) styled all the text up to it: 190 ms for
// 20 MB, most of it Scintilla setting the style bytes. Past kStyleAhead, only the last stretch is
// styled at once; the text skipped is styled from a timer, a slice at a time, ahead of the
// background wrap that lays it out. Until then it keeps its styles, which look the same.
void RunStyling::OnStyleNeeded(int position) {
  const std::size_t end = std::min(static_cast<std::size_t>(position), storage_.Length());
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
    QTimer::singleShot(0, this, &RunStyling::StyleSkipped);
  }
}

// A slice of the text skipped by OnStyleNeeded, then the next, once control is back in the event
// loop; styling already done past it stays done.
void RunStyling::StyleSkipped() {
  styling_ = false;
  if (!unstyled_) return;
  Span& skipped = *unstyled_;
  skipped.end = std::min(skipped.end, storage_.Length());
  if (skipped.begin >= skipped.end) {
    unstyled_.reset();
    return;
  }
  const std::size_t reached = StyledEnd();
  const std::size_t sliceEnd = std::min(skipped.end, skipped.begin + kStyleSlice);
  StyleRuns(skipped.begin, sliceEnd);
  sci_.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING,
                     static_cast<unsigned long>(std::max(reached, sliceEnd)));
  skipped.begin = sliceEnd;
  if (skipped.begin >= skipped.end) {
    unstyled_.reset();
    return;
  }
  styling_ = true;
  QTimer::singleShot(0, this, &RunStyling::StyleSkipped);
}

// Styles [stopped, end) run by run, from the start of the run stopped falls in.
void RunStyling::StyleRuns(std::size_t stopped, std::size_t end) {
  // Back to where a run began, so that the runs after a change are cut as they were; the
  // text is read without moving Scintilla's gap, as styling is asked for by a paint.
  const std::size_t from = stopped > 2 * kRunBytes ? stopped - 2 * kRunBytes : 0;
  const std::string_view bytes = storage_.Peek(from, end - from, scratch_);
  if (bytes.size() != end - from) return;
  const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t start = stopped;
  while (start > from && !EndsRun(text[start - 1 - from])) --start;
  if (start == from && from > 0) {
    start = stopped;
    while (start > from && !StartsCharacter(text[start - from])) --start;
  }
  char style = 0;
  if (start > 0) {
    style = sci_.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                               static_cast<unsigned long>(start - 1)) == 0
                ? 1
                : 0;
  }
  StartStyling(start);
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
    sci_.SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX,
                       static_cast<unsigned long>(styles.size()), styles.data());
    at = chunkEnd;
  }
}

void RunStyling::StartStyling(std::size_t at) {
  sci_.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(at));
}

std::size_t RunStyling::StyledEnd() const {
  return static_cast<std::size_t>(sci_.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
}

// Styles only choose where Scintilla cuts the text into the runs it measures (the two look the
// same), so a change of short insertions (keys, values: at most kUnstyledInsertion bytes each)
// leaves the styles of the text after it as they are, with style 0 on what it inserted; a
// longer text inserted (a load, a paste) is styled as Scintilla asks for it. Scintilla would style
// again from the change to wherever the view next goes: 150 ms for the 20 MB page when Ctrl+Z after
// a convert-all shows its end, 320 ms for Ctrl+End after a key in the middle of a 100 MB page.
// styledBefore is where styling had reached before.
void RunStyling::KeepStyling(std::size_t styledBefore, const TextChange& change) {
  if (styledBefore < change.position + change.removed) return;
  const std::size_t styled =
      std::min(styledBefore - change.removed + change.inserted, storage_.Length());
  if (styled > StyledEnd()) StartStyling(styled);
}

// A stretch of the text as it was, in positions of the text as it is after change: moved with
// the text after the change, or grown to cover the change where the two meet.
void RunStyling::FollowChange(Span& stretch, const TextChange& change) {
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

}  // namespace tintel
