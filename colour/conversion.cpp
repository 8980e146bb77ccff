#include "colour/conversion.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "colour/color_reach.h"
#include "colour/colour_code.h"
#include "colour/colour_scan.h"
#include "colour/find_color.h"
#include "colour/source_view.h"
#include "colour/upper_case.h"
#include "colour/work_crew.h"

namespace tintel {

namespace {

constexpr std::size_t kProgressEvery = kWalkStretchBytes;

std::int32_t ToSnapshotPosition(std::size_t position) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(position, kMax));
}

}  // namespace

bool color_reach::KeyEquals(std::string_view written, std::string_view key) {
  // ASCII is compared as it comes: it upper-cases byte for byte.
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto b = static_cast<unsigned char>(written[i]);
    if (b >= 0x80) return UpperCase(written) == key;
    if (i >= key.size() || static_cast<char32_t>(key[i]) != UpperCaseOf(b)) return false;
  }
  return written.size() == key.size();
}

bool color_reach::CodeLeavesPlainWalk(std::string_view code) {
  return !code.empty() && code.back() == 'C';
}

bool color_reach::ReplacementLeavesPlainWalk(std::string_view text, Selection value,
                                             std::string_view code) {
  const std::size_t end = value.start + value.length;
  for (std::size_t pos = PreviousCharStart(text, end); pos < end; ++pos) {
    if (ColorWordEnd(text, pos) != std::string_view::npos) return true;
  }
  if (!CodeLeavesPlainWalk(code)) return false;
  // The code's C begins a word COLOR only with the four letters behind the value; each is one
  // character of at most four bytes.
  constexpr std::size_t kBehind = 16;
  std::array<char, kBehind + 1> joined{};
  joined[0] = code.back();
  const std::string_view behind = text.substr(std::min(end, text.size()), kBehind);
  std::copy(behind.begin(), behind.end(), joined.begin() + 1);
  return ColorWordEnd(std::string_view(joined.data(), behind.size() + 1), 0) !=
         std::string_view::npos;
}

ColourChanges OneChange(std::string_view code, std::string_view before) {
  return {ColourChange{std::string(before), std::string(code)}};
}

// The step-by-step run searches again, after each replacement, from the new text's last
// character. Past that character the converted text reads as the original does, and the
// searches never look behind their start, so the walk can go on in the original text from the
// old value, unless the reach says the new text makes the walk go otherwise
// (WriteLeavesPlainWalk: in today's reach, the code's last character and the old value's differ
// in beginning a COLOR). From the first such replacement on, the walk runs on a copy in which
// the old value's last character is overwritten by the new text's last character: from there
// on the copy reads as the converted text, with positions still those of the original.
ConvertAllWalk::ConvertAllWalk(std::string_view text, ColourChanges changes, const Reach& reach,
                               ConvertProgressHook progress)
    : text_(text),
      changes_(std::move(changes)),
      reach_(reach),
      matcher_(changes_, reach_),
      values_(text, reach_, matcher_.Wanted()),
      ended_(matcher_.Empty()),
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
    const std::uint32_t change = matcher_.Match(walked, *found);
    if (change == ChangeMatcher::kNone) continue;
    std::string written = WriteCode(walked, *found, changes_[change].after, reach_);
    if (WriteLeavesPlainWalk(walked, *found, written, reach_)) {
      if (!onCopy_) {
        copy_.assign(text_);
        onCopy_ = true;
      }
      const std::size_t last = found->start + found->length - 1;
      copy_[last] = written.back();
      values_.ContinueIn(copy_, {last, 1});
    }
    lastChange_ = change;
    return Replacement{found->start, found->length, std::move(written)};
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

std::vector<Replacement> PlanConvertAll(std::string_view text, const ColourChanges& changes,
                                        const Reach& reach, const ConvertProgressHook& progress) {
  std::vector<Replacement> replacements;
  ConvertAllWalk walk(text, changes, reach, progress);
  while (std::optional<Replacement> next = walk.Next()) replacements.push_back(std::move(*next));
  return replacements;
}

namespace {

// Hands sink the converted values of convert-all's own walk over text that begin at or after
// from.
int SinkConvertAllWalk(std::string_view text, const ColourChanges& changes, const Reach& reach,
                       std::size_t from, const ChangedValuesSink& sink,
                       const ConvertProgressHook& progress, bool withBytes) {
  constexpr std::size_t kBatch = 4096;
  ConvertAllWalk walk(text, changes, reach, progress);
  std::vector<ChangedValue> batch;
  std::string bytes;
  while (std::optional<Replacement> next = walk.Next()) {
    if (next->start < from) continue;
    batch.push_back({{next->start, next->length}, walk.LastChange()});
    if (withBytes) bytes.append(text.substr(next->start, next->length));
    if (batch.size() >= kBatch) {
      if (const int error = sink(batch, bytes)) return error;
      batch.clear();
      bytes.clear();
    }
  }
  return batch.empty() ? 0 : sink(batch, bytes);
}

}  // namespace

int ConvertAllInParallel(std::string_view text, const ColourChanges& changes, const Reach& reach,
                         unsigned jobs, std::size_t stretchBytes, const ChangedValuesSink& sink,
                         const ConvertProgressHook& progress, bool bytes) {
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
  const ChangeMatcher matcher(changes, reach);
  // Codes that leave the plain walk at every value they are written to: only convert-all's own
  // walk follows those. On one thread its own walk is also the faster: it looks only at the
  // values that can be converted.
  bool plain = false;
  for (const ColourChange& change : changes) {
    plain =
        plain || (IsColourCode(change.after) && !WrittenAlwaysLeavesPlainWalk(change.after, reach));
  }
  if (matcher.Empty() || !plain || text.empty() || jobs <= 1) {
    return SinkConvertAllWalk(text, changes, reach, 0, sink, forward, bytes);
  }
  std::size_t emittedTo = 0;  // every replaced value that begins before this has gone out
  ParallelWalkRules rules;
  static_assert(ChangeMatcher::kNone == kNotTagged, "a value no change converts is left out");
  const ValueTagger tag = [&](Selection value) { return matcher.Match(text, value); };
  const bool bare = WritesBareCode(reach);
  const TaggedValueTest leave = [&](Selection value, std::uint32_t change) {
    const std::string_view code = changes[change].after;
    if (bare) return WriteLeavesPlainWalk(text, value, code, reach);
    return WriteLeavesPlainWalk(text, value, WriteCode(text, value, code, reach), reach);
  };
  rules.bytes = bytes;
  if (forward) rules.reached = [&](std::size_t reached) { forward(reached, text.size()); };
  std::vector<ChangedValue> batch;
  const ParallelWalkEnd end = WalkInParallel(
      text, reach, jobs, stretchBytes,
      [&](std::span<const Selection> values, std::span<const std::uint32_t> changed,
          std::string_view bytes) {
        emittedTo = values.back().start + 1;
        batch.clear();
        for (std::size_t i = 0; i < values.size(); ++i) batch.push_back({values[i], changed[i]});
        return sink(batch, bytes);
      },
      tag, rules, leave);
  if (end.error != 0) return end.error;
  if (end.left) return SinkConvertAllWalk(text, changes, reach, emittedTo, sink, forward, bytes);
  if (forward) forward(text.size(), text.size());
  return 0;
}

void Conversion::TakeSnapshot(SourceView& view) {
  // Where the view's edits are followed, the text as it is now is the snapshot until something
  // changes it.
  if (&view == followed_) {
    std::string().swap(UndoText_);
    earlier_.Reset(view.Text().size());
    held_ = Held::kRanges;
  } else {
    UndoText_.assign(view.Text());
    earlier_.Reset(0);
    held_ = Held::kCopy;
  }
}

PaletteEffects Conversion::Convert(SourceView& view, std::string_view txtA, std::string_view txtB,
                                   bool convertAll, const Reach& reach,
                                   const ConvertProgressHook& progress) {
  PaletteEffects effects;
  // The snapshot is taken, and undo offered, before the code is looked at.
  TakeSnapshot(view);
  effects.undoEnabled = true;

  const std::string code = NormaliseCodeText(txtA);
  if (!IsColourCode(code)) {
    effects.invalidCode = true;
    return effects;
  }
  if (convertAll) {
    ConvertAll(view, OneChange(code, NormaliseCodeText(txtB)), reach, progress, effects);
    effects.afterColour = effects.replaced > 0 ? std::optional(PaintColor(code)) : std::nullopt;
    effects.replacedBy.clear();
  } else {
    ConvertSelection(view, code, reach, effects);
  }
  return effects;
}

PaletteEffects Conversion::ConvertChanges(SourceView& view, const ColourChanges& changes,
                                          const Reach& reach, const ConvertProgressHook& progress) {
  PaletteEffects effects;
  TakeSnapshot(view);
  effects.undoEnabled = true;
  ConvertAll(view, changes, reach, progress, effects);
  return effects;
}

void Conversion::ConvertSelection(SourceView& view, const std::string& code, const Reach& reach,
                                  PaletteEffects& effects) {
  const std::size_t start = view.SelStart();
  UndoSelStart_ = ToSnapshotPosition(start);
  UndoSelLength_ = ToSnapshotPosition(view.SelLength());
  const std::string written = WriteCode(view.Text(), {start, view.SelLength()}, code, reach);
  if (held_ == Held::kRanges) earlier_.BeforeChange(start, view.SelText(), written.size());
  editing_ = true;
  view.SetSelText(written);
  editing_ = false;
  view.SetSelStart(start);
  view.SetSelLength(written.size());
  const ScreenColour colour = PaintColor(code);
  effects.afterColour = colour;
  effects.beforeText = code;
  effects.beforeColour = colour;
  effects.replaced = 1;
}

namespace {

// The converted values a thread takes on at a time, once the walk has found them all.
constexpr std::size_t kPartValues = 4096;

// What a part of the converted values gave beside its replacements.
struct ConvertedPart {
  std::ptrdiff_t moved = 0;  // how far the text behind its last value moves
  std::size_t present = 0;   // the bytes of its new values
  std::vector<std::size_t> replacedBy;
};

}  // namespace

void Conversion::ConvertAll(SourceView& view, const ColourChanges& changes, const Reach& reach,
                            const ConvertProgressHook& progress, PaletteEffects& effects) {
  const std::string_view text = view.Text();
  effects.replacedBy.assign(changes.size(), 0);
  // The walk only gathers the converted values; their new texts and the bytes the undo keeps
  // are made once it has ended, a part at a time on every core. Made on the one thread that
  // takes the walk's stretches in order, they cost about 100 ns a value (their bytes in other
  // cores' caches), and a palette of 20 colours on the 20 MB page took 2.5 times one colour.
  const bool keep = held_ == Held::kRanges;
  // Each value's replacement, made here with its place while the other threads walk on (made
  // after the walk, they took a tenth of the time of a map of 20 colours on the 20 MB page),
  // its text filled in after the walk; and the change that converts it.
  std::vector<Replacement> replacements;
  std::vector<std::uint32_t> changeOf;
  std::string earlier;  // the bytes of the values, for the undo
  ConvertAllInParallel(
      text, changes, reach, WalkThreads(), kWalkStretchBytes,
      [&](std::span<const ChangedValue> values, std::string_view bytes) {
        if (replacements.empty()) {
          // Room for as many values as the first stretch promises, with a quarter more: growing
          // one doubling at a time took a third of a convert-all's time, most of it the system
          // handing out fresh pages. The first values come as the first stretch's (or as a
          // batch of the walk going on alone, over at least as many bytes).
          const std::size_t reached = std::max(values.back().value.start + 1, kWalkStretchBytes);
          const std::size_t expected = values.size() * (text.size() / reached + 1) * 5 / 4;
          replacements.reserve(expected);
          changeOf.reserve(expected);
          if (keep) earlier.reserve(expected * bytes.size() / values.size());
        }
        for (const ChangedValue& changed : values) {
          replacements.push_back({changed.value.start, changed.value.length, {}});
          changeOf.push_back(changed.change);
        }
        if (keep) earlier.append(bytes);
        return 0;
      },
      progress, keep);

  const std::size_t count = replacements.size();
  const std::size_t parts = (count + kPartValues - 1) / kPartValues;
  // Where each part's earlier bytes begin in the undo's pool.
  std::vector<std::size_t> poolAt(parts + 1, 0);
  if (keep) {
    for (std::size_t i = 0; i < count; ++i) poolAt[i / kPartValues + 1] += replacements[i].length;
    for (std::size_t p = 0; p < parts; ++p) poolAt[p + 1] += poolAt[p];
  }
  const EarlierText::Room room =
      keep ? earlier_.Extend(count, std::move(earlier)) : EarlierText::Room{};
  std::vector<ConvertedPart> done(parts);
  WorkCrew::Shared().Run(parts, WalkThreads(), [&](std::size_t p) {
    ConvertedPart& part = done[p];
    part.replacedBy.assign(changes.size(), 0);
    const std::size_t first = p * kPartValues;
    const std::size_t last = std::min(count, first + kPartValues);
    std::size_t offset = room.bytes + poolAt[p];
    for (std::size_t i = first; i < last; ++i) {
      Replacement& replacement = replacements[i];
      const Selection value{replacement.start, replacement.length};
      replacement.text = WriteCode(text, value, changes[changeOf[i]].after, reach);
      const std::size_t written = replacement.text.size();
      if (keep) {
        // Placed as if the parts before this one moved nothing; Placed below moves it on.
        earlier_.Place(
            room.ranges + i,
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(value.start) + part.moved),
            written, offset, value.length);
        offset += value.length;
      }
      part.moved +=
          static_cast<std::ptrdiff_t>(written) - static_cast<std::ptrdiff_t>(value.length);
      part.present += written;
      ++part.replacedBy[changeOf[i]];
    }
  });
  for (std::size_t p = 0; p < parts; ++p) {
    for (std::size_t c = 0; c < changes.size(); ++c) effects.replacedBy[c] += done[p].replacedBy[c];
    if (keep) {
      const std::size_t end = std::min(count, (p + 1) * kPartValues);
      earlier_.Placed(room.ranges + end, done[p].present, done[p].moved);
    }
  }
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
    // As long as the value was, as the step-by-step run selected it.
    view.SetSelLength(replacements.front().length);
  }
  std::string shown = view.SelText();
  effects.beforeColour = PaintColor(shown);
  effects.beforeText = std::move(shown);
  effects.replaced = replacements.size();
}

PaletteEffects Conversion::Undo(SourceView& view, const Reach& reach) {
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
  if (const std::optional<BeforeColour> shown = ShowValue(view.SelText(), reach)) {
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
