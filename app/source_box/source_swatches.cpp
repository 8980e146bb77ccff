#include "app/source_box/source_swatches.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "app/source_box/translucent_swatch.h"
#include "app/source_box/txt_src.h"
#include "colour/walk_in_range.h"
#include "files/settings.h"
#include "messages/messages.h"

namespace tintel {

namespace {

constexpr std::string_view kSection = "Swatches";
constexpr std::string_view kKey = "Show";

// Positions past the last one on screen that are marked too, for a value cut by the bottom
// edge or the right end of the last line.
constexpr std::size_t kSlack = 256;

constexpr long kFrameColour = 0x8C8C8C;

// The alpha of a translucent value as its indicator holds it.
constexpr long kAlphaSteps = 126;
constexpr long kColourMask = 0xFFFFFF;

// How far before the view the walk may look for the word COLOR it resumes at (see
// WalkValuesIn): a page with a colour value in the stretch before the view is marked as the
// walk over the whole text would mark it.
constexpr std::size_t kLookBack = 256 * 1024;

}  // namespace

SourceSwatches::SourceSwatches(TxtSrc& box, std::function<Reach()> reach, const Settings& settings,
                               QMenu& menu)
    : QObject(&box), box_(box), reach_(std::move(reach)), settings_(settings) {
  setObjectName(QStringLiteral("swatches"));
  // Drawn under the text, so the characters stay as they are.
  box_.SendScintilla(TxtSrc::SCI_INDICSETSTYLE, kUnderline, TxtSrc::INDIC_COMPOSITIONTHICK);
  box_.SendScintilla(TxtSrc::SCI_INDICSETFLAGS, kUnderline, TxtSrc::SC_INDICFLAG_VALUEBEFORE);
  box_.SendScintilla(TxtSrc::SCI_INDICSETUNDER, kUnderline, 1L);
  box_.SendScintilla(TxtSrc::SCI_INDICSETSTYLE, kFrame, TxtSrc::INDIC_STRAIGHTBOX);
  box_.SendScintilla(TxtSrc::SCI_INDICSETFORE, kFrame, kFrameColour);
  box_.SendScintilla(TxtSrc::SCI_INDICSETALPHA, kFrame, 0L);
  box_.SendScintilla(TxtSrc::SCI_INDICSETOUTLINEALPHA, kFrame, 0xFFL);
  box_.SendScintilla(TxtSrc::SCI_INDICSETUNDER, kFrame, 1L);
  box_.SendScintilla(TxtSrc::SCI_INDICSETSTYLE, kTranslucent, TxtSrc::INDIC_HIDDEN);

  shown_ = settings_.ReadSetting(kSection, kKey) != "0";
  command_ = menu.addAction(QString::fromUtf8(messages::kSwatchesCommand));
  command_->setObjectName(QStringLiteral("mSwatches"));
  command_->setCheckable(true);
  command_->setChecked(shown_);
  connect(command_, &QAction::toggled, this, [this](bool on) {
    SetShown(on);
    settings_.WriteSetting(kSection, kKey, on ? "1" : "0");
  });

  connect(&box_, &TxtSrc::changed, this,
          [this](std::size_t position, std::size_t removed, std::size_t inserted) {
            // The marks move with the text; the stretch that carries them grows over the change.
            if (position < marked_.end) {
              marked_.end = std::max(marked_.end - std::min(marked_.end, removed) + inserted,
                                     position + inserted);
            }
            marked_.begin = std::min(marked_.begin, position);
            stale_ = true;
            Schedule();
          });
  connect(&box_, &TxtSrc::SCN_UPDATEUI, this, [this](int updated) {
    if (updated & (TxtSrc::SC_UPDATE_V_SCROLL | TxtSrc::SC_UPDATE_H_SCROLL)) Schedule();
  });
  connect(&box_, &TxtSrc::viewportPainted, this, &SourceSwatches::PaintTranslucent,
          Qt::DirectConnection);
  box_.installEventFilter(this);
  Schedule();
}

void SourceSwatches::SetShown(bool shown) {
  if (command_->isChecked() != shown) command_->setChecked(shown);
  if (shown_ == shown) return;
  shown_ = shown;
  stale_ = true;
  if (shown_) {
    Schedule();
  } else {
    Clear(marked_);
    marked_ = {};
  }
}

bool SourceSwatches::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &box_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    Schedule();
  return QObject::eventFilter(watched, event);
}

void SourceSwatches::Schedule() {
  if (!shown_ || scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, [this] { MarkShown(); }, Qt::QueuedConnection);
}

std::size_t SourceSwatches::Length() const {
  return static_cast<std::size_t>(box_.SendScintilla(TxtSrc::SCI_GETLENGTH));
}

SourceSwatches::Range SourceSwatches::ShownRange() const {
  const std::size_t length = Length();
  const QWidget* view = box_.viewport();
  const auto first =
      static_cast<std::size_t>(box_.SendScintilla(TxtSrc::SCI_POSITIONFROMPOINT, 0UL, 0L));
  const auto last = static_cast<std::size_t>(
      box_.SendScintilla(TxtSrc::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(view->width()),
                         static_cast<long>(view->height())));
  return {std::min(first, length), std::min(std::max(first, last) + kSlack, length)};
}

void SourceSwatches::Clear(Range range) {
  if (range.end <= range.begin) return;
  const std::size_t length = Length();
  range.end = std::min(range.end, length);
  if (range.end <= range.begin) return;
  for (int indicator : {kUnderline, kFrame, kTranslucent}) {
    box_.SendScintilla(TxtSrc::SCI_SETINDICATORCURRENT, indicator);
    box_.SendScintilla(TxtSrc::SCI_INDICATORCLEARRANGE, range.begin, range.end - range.begin);
  }
}

// The runs of indicator in [begin, end) that carry a value, as Scintilla holds them.
std::vector<SourceSwatches::Run> SourceSwatches::RunsOf(int indicator, std::size_t begin,
                                                        std::size_t end) const {
  std::vector<Run> runs;
  for (std::size_t at = begin; at < end;) {
    const long value = box_.SendScintilla(TxtSrc::SCI_INDICATORVALUEAT, indicator, at);
    auto next =
        static_cast<std::size_t>(box_.SendScintilla(TxtSrc::SCI_INDICATOREND, indicator, at));
    if (next <= at) next = end;
    if (value != 0) runs.push_back({at, std::min(next, end), value});
    at = next;
  }
  return runs;
}

void SourceSwatches::ReachChanged() {
  stale_ = true;
  Schedule();
}

void SourceSwatches::MarkShown() {
  scheduled_ = false;
  if (!shown_) return;
  const Range shown = ShownRange();
  if (!stale_ && shown.begin == marked_.begin && shown.end == marked_.end) return;
  stale_ = false;
  if (shown.end <= shown.begin) {
    Clear(marked_);
    marked_ = shown;
    return;
  }

  const std::size_t length = Length();
  const Reach reach = reach_();
  // A reach that keeps what it found reads only the bytes around the box's changes since it
  // was last asked, each stretch read without moving the box's gap.
  std::optional<std::vector<ShownValue>> values = ShownValuesReading(
      length, [this](std::size_t at, std::size_t count) { return box_.Peek(at, count, scratch_); },
      reach, shown.begin, shown.end);
  if (!values) {
    // The text from kLookBack before the view to where the walk stops reading, read without
    // moving the box's gap: a read from the start moved it there on every paint, a memmove of
    // all the text before the caret (34 ms in the middle of a 300 MiB page), and the next key
    // moved it back.
    const std::size_t readable = std::min(length, shown.end + WalkReach(reach) + 3);
    const std::size_t from = shown.begin > kLookBack ? shown.begin - kLookBack : 0;
    const std::string_view text = box_.Peek(from, readable - from, scratch_);
    if (text.size() != readable - from) return;
    values.emplace();
    for (const Selection& found : WalkValuesIn(text, reach, shown.begin - from, shown.end - from)) {
      const std::optional<BeforeColour> colour =
          ShowValue(text.substr(found.start, found.length), reach);
      if (colour) {
        values->push_back({{from + found.start, found.length}, colour->colour, colour->alpha});
      }
    }
  }

  // The marks as they should be, in runs as Scintilla keeps them (touching values of one
  // colour make one underline, touching values one frame).
  Range wanted = shown;
  std::vector<Run> underlines;
  std::vector<Run> frames;
  std::vector<Run> translucent;
  const auto add = [](std::vector<Run>& runs, std::size_t begin, std::size_t end, long value) {
    if (!runs.empty() && runs.back().end == begin && runs.back().value == value) {
      runs.back().end = end;
    } else {
      runs.push_back({begin, end, value});
    }
  };
  for (const ShownValue& shownValue : *values) {
    const Selection value = shownValue.value;
    if (value.length == 0) continue;
    add(underlines, value.start, value.start + value.length,
        static_cast<long>(TxtSrc::SC_INDICVALUEBIT | shownValue.colour));
    add(frames, value.start, value.start + value.length, 1L);
    if (shownValue.alpha < 1) {
      add(translucent, value.start, value.start + value.length,
          1 + std::lround(std::clamp(shownValue.alpha, 0.0, 1.0) * kAlphaSteps));
    }
    // A value that begins before the shown stretch is marked whole.
    wanted.begin = std::min(wanted.begin, value.start);
    wanted.end = std::max(wanted.end, value.start + value.length);
  }

  // Marks already right (a key typed away from any value moves them along with the text) are
  // left as they are: setting them again would repaint the whole box once more.
  const Range span{std::min(marked_.begin, wanted.begin), std::max(marked_.end, wanted.end)};
  const std::size_t spanEnd = std::min(span.end, length);
  marked_ = wanted;
  if (RunsOf(kUnderline, span.begin, spanEnd) == underlines &&
      RunsOf(kFrame, span.begin, spanEnd) == frames &&
      RunsOf(kTranslucent, span.begin, spanEnd) == translucent)
    return;

  Clear(span);
  for (const Run& run : underlines) {
    box_.SendScintilla(TxtSrc::SCI_SETINDICATORCURRENT, kUnderline);
    box_.SendScintilla(TxtSrc::SCI_SETINDICATORVALUE, run.value);
    box_.SendScintilla(TxtSrc::SCI_INDICATORFILLRANGE, run.begin, run.end - run.begin);
  }
  for (const Run& run : frames) {
    box_.SendScintilla(TxtSrc::SCI_SETINDICATORCURRENT, kFrame);
    box_.SendScintilla(TxtSrc::SCI_SETINDICATORVALUE, run.value);
    box_.SendScintilla(TxtSrc::SCI_INDICATORFILLRANGE, run.begin, run.end - run.begin);
  }
  for (const Run& run : translucent) {
    box_.SendScintilla(TxtSrc::SCI_SETINDICATORCURRENT, kTranslucent);
    box_.SendScintilla(TxtSrc::SCI_SETINDICATORVALUE, run.value);
    box_.SendScintilla(TxtSrc::SCI_INDICATORFILLRANGE, run.begin, run.end - run.begin);
  }
}

void SourceSwatches::PaintTranslucent() {
  if (!shown_) return;
  const Range shown = ShownRange();
  QPainter painter;
  const auto at = [this](int message, std::size_t position) {
    return box_.SendScintilla(message, 0UL, static_cast<long>(position));
  };
  // Where Scintilla draws its thick underline: inside the frame, from the second pixel after the
  // run's left edge to the last before its right edge, on the line's last two rows of pixels.
  // continued: the piece goes on from the row before, where Scintilla starts the underline at
  // the row's edge.
  const auto paint = [&](std::size_t begin, std::size_t end, long colour, long alpha,
                         bool continued) {
    const long line = box_.SendScintilla(TxtSrc::SCI_LINEFROMPOSITION, begin);
    const long height = box_.SendScintilla(TxtSrc::SCI_TEXTHEIGHT, line);
    const long top = at(TxtSrc::SCI_POINTYFROMPOSITION, begin);
    const long left = at(TxtSrc::SCI_POINTXFROMPOSITION, begin);
    // The right edge of the piece's last character: where the next one stands, unless that is
    // on the next row (the value wraps there), then the last one's place and width.
    long right = at(TxtSrc::SCI_POINTXFROMPOSITION, end);
    if (at(TxtSrc::SCI_POINTYFROMPOSITION, end) != top) {
      const auto last = static_cast<std::size_t>(
          box_.SendScintilla(TxtSrc::SCI_POSITIONBEFORE, static_cast<unsigned long>(end)));
      std::string scratch;
      const std::string character(box_.Peek(last, end - last, scratch));
      right = at(TxtSrc::SCI_POINTXFROMPOSITION, last) +
              box_.SendScintilla(TxtSrc::SCI_TEXTWIDTH,
                                 static_cast<unsigned long>(box_.SendScintilla(
                                     TxtSrc::SCI_GETSTYLEAT, static_cast<unsigned long>(last))),
                                 character.c_str());
    }
    if (right - left < 4) return;
    if (!painter.isActive() && !painter.begin(box_.viewport())) return;
    const QRect underline(QPoint(static_cast<int>(continued ? left - 1 : left + 2),
                                 static_cast<int>(top + height - 2)),
                          QPoint(static_cast<int>(right - 1), static_cast<int>(top + height - 1)));
    tintel::PaintTranslucent(painter, underline,
                             QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF),
                             static_cast<double>(alpha - 1) / kAlphaSteps, 1);
  };
  for (std::size_t run = shown.begin; run < shown.end;) {
    const long alpha = box_.SendScintilla(TxtSrc::SCI_INDICATORVALUEAT, kTranslucent, run);
    auto runEnd =
        static_cast<std::size_t>(box_.SendScintilla(TxtSrc::SCI_INDICATOREND, kTranslucent, run));
    if (runEnd <= run) runEnd = shown.end;
    runEnd = std::min(runEnd, shown.end);
    // Within the run, a piece of one colour on one row of the view: a value wrapped at the
    // right edge has a piece on each row.
    for (std::size_t piece = run; alpha != 0 && piece < runEnd;) {
      const long colour =
          box_.SendScintilla(TxtSrc::SCI_INDICATORVALUEAT, kUnderline, piece) & kColourMask;
      const long top = at(TxtSrc::SCI_POINTYFROMPOSITION, piece);
      std::size_t pieceEnd = piece + 1;
      while (pieceEnd < runEnd &&
             (box_.SendScintilla(TxtSrc::SCI_INDICATORVALUEAT, kUnderline, pieceEnd) &
              kColourMask) == colour &&
             at(TxtSrc::SCI_POINTYFROMPOSITION, pieceEnd) == top)
        ++pieceEnd;
      paint(piece, pieceEnd, colour, alpha,
            piece > run && at(TxtSrc::SCI_POINTYFROMPOSITION, piece - 1) != top);
      piece = pieceEnd;
    }
    run = runEnd;
  }
}

}  // namespace tintel
