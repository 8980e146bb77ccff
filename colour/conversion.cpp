#include "colour/conversion.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "colour/colour_code.h"
#include "colour/colour_scan.h"
#include "colour/find_color.h"
#include "colour/source_view.h"
#include "colour/upper_case.h"

namespace tintel {

namespace {

constexpr std::size_t kProgressEvery = kWalkStretchBytes;

std::int32_t ToSnapshotPosition(std::size_t position) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(position, kMax));
}

}  // namespace

bool ConvertAllReplaces(std::string_view written, std::string_view before) {
  // ASCII is compared as it comes: it upper-cases byte for byte.
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto b = static_cast<unsigned char>(written[i]);
    if (b >= 0x80) return UpperCase(written) == before;
    if (i >= before.size() || static_cast<char32_t>(before[i]) != UpperCaseOf(b)) return false;
  }
  return written.size() == before.size();
}

bool CodeLeavesPlainWalk(std::string_view code) { return !code.empty() && code.back() == 'C'; }

bool ReplacementLeavesPlainWalk(std::string_view text, Selection value, std::string_view code) {
  if (CodeLeavesPlainWalk(code)) return true;
  const std::size_t end = value.start + value.length;
  for (std::size_t pos = PreviousCharStart(text, end); pos < end; ++pos) {
    if (ColorWordEnd(text, pos) != std::string_view::npos) return true;
  }
  return false;
}

// The step-by-step run searches again, after each replacement, from the new code's last
// character. Past that character the converted text reads as the original does, and the
// searches never look behind their start, so the walk can go on in the original text from the
// old value, unless the code's last character and the old value's differ in beginning a COLOR.
// From the first such replacement on, the walk runs on a copy in which the old value's last
// character is overwritten by the code's last character: from there on the copy reads as the
// converted text, with positions still those of the original.
ConvertAllWalk::ConvertAllWalk(std::string_view text, std::string_view code,
                               std::string_view before, const ColorTable& table,
                               ConvertProgressHook progress)
    : text_(text),
      code_(code),
      before_(before),
      values_(text, table, before),
      ended_(!IsColourCode(code)),
      progress_(std::move(progress)) {}

std::optional<Replacement> ConvertAllWalk::Next() {
  while (!ended_) {
    // The walk hands out only the values that may be replaced, pausing where progress is due.
    const std::optional<Selection> found =
        values_.Next(progress_ ? nextReport_ : std::string_view::npos);
    if (!found) {
      if (values_.Ended()) break;
      ReportProgress(values_.Reached());
      continue;
    }
    ReportProgress(found->start);
    // A found value lies past every overwritten character, where the original text stands.
    const std::string_view walked = values_.Text();
    if (!ConvertAllReplaces(walked.substr(found->start, found->length), before_)) continue;
    if (ReplacementLeavesPlainWalk(walked, *found, code_)) {
      if (!onCopy_) {
        copy_.assign(text_);
        onCopy_ = true;
      }
      const std::size_t last = found->start + found->length - 1;
      copy_[last] = code_.back();
      values_.ContinueIn(copy_, {last, 1});
    }
    return Replacement{found->start, found->length, std::string(code_)};
  }
  if (!ended_) ReportProgress(text_.size());
  ended_ = true;
  return std::nullopt;
}

void ConvertAllWalk::ReportProgress(std::size_t done) {
  if (!progress_ || (done < nextReport_ && done < text_.size())) return;
  progress_(done, text_.size());
  nextReport_ = done + kProgressEvery;
}

std::vector<Replacement> PlanConvertAll(std::string_view text, std::string_view code,
                                        std::string_view before, const ColorTable& table,
                                        const ConvertProgressHook& progress) {
  std::vector<Replacement> replacements;
  ConvertAllWalk walk(text, code, before, table, progress);
  while (std::optional<Replacement> next = walk.Next()) replacements.push_back(std::move(*next));
  return replacements;
}

namespace {

// Hands sink the replacements of convert-all's own walk over text that begin at or after from.
int SinkConvertAllWalk(std::string_view text, std::string_view code, std::string_view before,
                       const ColorTable& table, std::size_t from, const ValuesSink& sink,
                       const ConvertProgressHook& progress) {
  constexpr std::size_t kBatch = 4096;
  ConvertAllWalk walk(text, code, before, table, progress);
  std::vector<Selection> batch;
  while (std::optional<Replacement> next = walk.Next()) {
    if (next->start < from) continue;
    batch.push_back({next->start, next->length});
    if (batch.size() >= kBatch) {
      if (const int error = sink(batch)) return error;
      batch.clear();
    }
  }
  return batch.empty() ? 0 : sink(batch);
}

}  // namespace

int ConvertAllInParallel(std::string_view text, std::string_view code, std::string_view before,
                         const ColorTable& table, unsigned jobs, std::size_t stretchBytes,
                         const ValuesSink& sink, const ConvertProgressHook& progress) {
  // The walk that takes over where the conversion leaves the plain walk starts again from the
  // start of the text: what it tells of the stretch gone out already is not told again.
  std::size_t told = 0;
  ConvertProgressHook forward;
  if (progress) {
    forward = [&](std::size_t done, std::size_t total) {
      if (done < told) return;
      told = done;
      progress(done, total);
    };
  }
  // A code that may leave the plain walk at every value it writes: only convert-all's own walk
  // follows that. On one thread its own walk is also the faster: it looks only at the values
  // that can be the text replaced.
  if (!IsColourCode(code) || CodeLeavesPlainWalk(code) || text.empty() || jobs <= 1) {
    return SinkConvertAllWalk(text, code, before, table, 0, sink, forward);
  }
  std::size_t emittedTo = 0;  // every replaced value that begins before this has gone out
  ParallelWalkRules rules;
  rules.keep = [&](Selection value) {
    return ConvertAllReplaces(text.substr(value.start, value.length), before);
  };
  rules.leave = [&](Selection value) { return ReplacementLeavesPlainWalk(text, value, code); };
  if (forward) rules.reached = [&](std::size_t reached) { forward(reached, text.size()); };
  const ParallelWalkEnd end = WalkInParallel(
      text, table, jobs, stretchBytes,
      [&](std::span<const Selection> values) {
        emittedTo = values.back().start + 1;
        return sink(values);
      },
      rules);
  if (end.error != 0) return end.error;
  if (end.left) return SinkConvertAllWalk(text, code, before, table, emittedTo, sink, forward);
  if (forward) forward(text.size(), text.size());
  return 0;
}

PaletteEffects Conversion::Convert(SourceView& view, std::string_view txtA, std::string_view txtB,
                                   bool convertAll, const ColorTable& table,
                                   const ConvertProgressHook& progress) {
  PaletteEffects effects;
  // The snapshot is taken, and undo offered, before the code is looked at. Where the view's
  // edits are followed, the text as it is now is the snapshot until something changes it.
  if (&view == followed_) {
    std::string().swap(UndoText_);
    earlier_.Reset(view.Text().size());
    held_ = Held::kRanges;
  } else {
    UndoText_.assign(view.Text());
    earlier_.Reset(0);
    held_ = Held::kCopy;
  }
  effects.undoEnabled = true;

  const std::string code = NormaliseCodeText(txtA);
  if (!IsColourCode(code)) {
    effects.invalidCode = true;
    return effects;
  }
  if (convertAll) {
    ConvertAll(view, code, NormaliseCodeText(txtB), table, progress, effects);
  } else {
    ConvertSelection(view, code, effects);
  }
  return effects;
}

void Conversion::ConvertSelection(SourceView& view, const std::string& code,
                                  PaletteEffects& effects) {
  const std::size_t start = view.SelStart();
  UndoSelStart_ = ToSnapshotPosition(start);
  UndoSelLength_ = ToSnapshotPosition(view.SelLength());
  if (held_ == Held::kRanges) earlier_.BeforeChange(start, view.SelText(), code.size());
  editing_ = true;
  view.SetSelText(code);
  editing_ = false;
  view.SetSelStart(start);
  view.SetSelLength(code.size());
  const ScreenColour colour = PaintColor(code);
  effects.afterColour = colour;
  effects.beforeText = code;
  effects.beforeColour = colour;
  effects.replaced = 1;
}

void Conversion::ConvertAll(SourceView& view, const std::string& code, std::string_view before,
                            const ColorTable& table, const ConvertProgressHook& progress,
                            PaletteEffects& effects) {
  const std::string_view text = view.Text();
  // Each replaced value is kept, at the place its code will have in the converted text, as the
  // walk hands its stretch over: its bytes were read a moment before. Read once the walk had
  // ended, they came from memory, about 60 ns a value (8 % of a convert-all of the 20 MB page).
  std::vector<Replacement> replacements;
  std::ptrdiff_t moved = 0;
  ConvertAllInParallel(
      text, code, before, table, WalkThreads(), kWalkStretchBytes,
      [&](std::span<const Selection> values) {
        for (const Selection& value : values) {
          if (held_ == Held::kRanges) {
            earlier_.Add(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(value.start) + moved),
                         code.size(), text.substr(value.start, value.length));
            moved += static_cast<std::ptrdiff_t>(code.size()) -
                     static_cast<std::ptrdiff_t>(value.length);
          }
          replacements.push_back({value.start, value.length, code});
        }
        return 0;
      },
      progress);
  if (!replacements.empty()) {
    // The first replaced value is the one to restore: nothing before it has moved.
    UndoSelStart_ = ToSnapshotPosition(replacements.front().start);
    UndoSelLength_ = ToSnapshotPosition(replacements.front().length);
    editing_ = true;
    view.ReplaceRanges(replacements);
    editing_ = false;
  }
  view.SetSelStart(0);
  view.SetSelLength(0);
  if (!replacements.empty()) {
    view.SetSelStart(replacements.front().start);
    view.SetSelLength(replacements.front().length);
    effects.afterColour = PaintColor(code);
  }
  std::string shown = view.SelText();
  effects.beforeColour = PaintColor(shown);
  effects.beforeText = std::move(shown);
  effects.replaced = replacements.size();
}

PaletteEffects Conversion::Undo(SourceView& view, const ColorTable& table) {
  PaletteEffects effects;
  if (UndoSize() == 0) return effects;
  editing_ = true;
  if (held_ == Held::kCopy) {
    view.SetText(UndoText_);
  } else {
    // Only the ranges that differ are put back, as one edit; the caret then stands at 0, as
    // after setting the whole text.
    const std::vector<Replacement> ranges = earlier_.Ranges();
    // The ranges hold all it kept: let go before the view, which keeps its own undo of them,
    // is changed (a twentieth of the peak per byte of the 20 MB page).
    earlier_.Reset(0);
    if (!ranges.empty()) view.ReplaceRanges(ranges);
    view.SetSelStart(0);
  }
  editing_ = false;
  if (UndoSelStart_ != -1) {
    view.SetSelStart(static_cast<std::size_t>(UndoSelStart_));
    view.SetSelLength(static_cast<std::size_t>(UndoSelLength_));
  }
  effects.undoEnabled = false;
  if (const std::optional<BeforeColour> shown = ShowBeforeColor(view.SelText(), table)) {
    effects.beforeText = shown->code;
    effects.beforeColour = shown->colour;
  }
  Clear();
  return effects;
}

void Conversion::Clear() {
  std::string().swap(UndoText_);
  earlier_.Reset(0);
  held_ = Held::kNothing;
  UndoSelStart_ = -1;
  UndoSelLength_ = -1;
}

void Conversion::FollowEdits(const SourceView& view) { followed_ = &view; }

void Conversion::BeforeEdit(std::size_t position, std::string_view removed, std::size_t inserted) {
  if (!NeedsEdits()) return;
  // Ranges that would hold more than a copy of the snapshot give way to the copy, made while
  // the view still holds the text this change is about to alter.
  const std::size_t held = earlier_.HeldBytes() + removed.size();
  if (held > std::max<std::size_t>(UndoSize(), std::size_t{64} << 10)) {
    HoldCopy();
    return;
  }
  earlier_.BeforeChange(position, removed, inserted);
}

std::string Conversion::UndoText() const {
  switch (held_) {
    case Held::kCopy:
      return UndoText_;
    case Held::kRanges:
      return earlier_.Rebuild(followed_->Text());
    case Held::kNothing:
      break;
  }
  return {};
}

std::size_t Conversion::UndoSize() const {
  switch (held_) {
    case Held::kCopy:
      return UndoText_.size();
    case Held::kRanges:
      return earlier_.EarlierSize();
    case Held::kNothing:
      break;
  }
  return 0;
}

void Conversion::HoldCopy() {
  UndoText_ = earlier_.Rebuild(followed_->Text());
  earlier_.Reset(0);
  held_ = Held::kCopy;
}

}  // namespace tintel
