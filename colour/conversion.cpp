#include "colour/conversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <limits>
#include <memory>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "colour/color_reach.h"
#include "colour/colour_code.h"
#include "colour/colour_scan.h"
#include "colour/css_colour.h"
#include "colour/css_reach.h"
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

// Hands take the converted values of convert-all's own walk over text that begin at or after
// from, a batch at a time.
int HandConvertAllWalk(std::string_view text, const ColourChanges& changes, const Reach& reach,
                       std::size_t from, const HandedValuesSink& take,
                       const ConvertProgressHook& progress, bool withBytes) {
  constexpr std::size_t kBatch = 4096;
  ConvertAllWalk walk(text, changes, reach, progress);
  HandedValues batch;
  while (std::optional<Replacement> next = walk.Next()) {
    if (next->start < from) continue;
    batch.values.push_back({next->start, next->length});
    batch.tags.push_back(walk.LastChange());
    if (withBytes) batch.bytes.append(text.substr(next->start, next->length));
    if (batch.values.size() >= kBatch) {
      if (const int error = take(std::move(batch))) return error;
      batch = {};
    }
  }
  return batch.values.empty() ? 0 : take(std::move(batch));
}

// The values of ConvertAllInParallel, each batch handed to tagged (the walk's lists kept for its
// next stretches, for a caller that streams them) or handed over with the lists that hold it.
int WalkConverted(std::string_view text, const ColourChanges& changes, const Reach& reach,
                  unsigned jobs, std::size_t stretchBytes, const TaggedValuesSink* tagged,
                  const HandedValuesSink* handed, const ConvertProgressHook& progress, bool bytes) {
  const HandedValuesSink take = [&](HandedValues&& values) {
    if (handed != nullptr) return (*handed)(std::move(values));
    return (*tagged)(std::span<const Selection>(values.values).subspan(values.first),
                     std::span<const std::uint32_t>(values.tags).subspan(values.first),
                     std::string_view(values.bytes).substr(values.firstByte));
  };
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
    return HandConvertAllWalk(text, changes, reach, 0, take, forward, bytes);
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
  const ParallelWalkEnd end =
      handed != nullptr ? WalkInParallelHandingOver(
                              text, reach, jobs, stretchBytes,
                              [&](HandedValues&& values) {
                                emittedTo = values.values.back().start + 1;
                                return (*handed)(std::move(values));
                              },
                              tag, rules, leave)
                        : WalkInParallel(
                              text, reach, jobs, stretchBytes,
                              [&](std::span<const Selection> values,
                                  std::span<const std::uint32_t> changed, std::string_view bytes) {
                                emittedTo = values.back().start + 1;
                                return (*tagged)(values, changed, bytes);
                              },
                              tag, rules, leave);
  if (end.error != 0) return end.error;
  if (end.left) return HandConvertAllWalk(text, changes, reach, emittedTo, take, forward, bytes);
  if (forward) forward(text.size(), text.size());
  return 0;
}

}  // namespace

int ConvertAllInParallel(std::string_view text, const ColourChanges& changes, const Reach& reach,
                         unsigned jobs, std::size_t stretchBytes, const ChangedValuesSink& sink,
                         const ConvertProgressHook& progress, bool bytes) {
  std::vector<ChangedValue> batch;
  const TaggedValuesSink tagged = [&](std::span<const Selection> values,
                                      std::span<const std::uint32_t> changed,
                                      std::string_view bytes) {
    batch.clear();
    for (std::size_t i = 0; i < values.size(); ++i) batch.push_back({values[i], changed[i]});
    return sink(batch, bytes);
  };
  return WalkConverted(text, changes, reach, jobs, stretchBytes, &tagged, nullptr, progress, bytes);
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

// The edits of a conversion by a set of changes, made a part of its values at a time on the
// crew's threads, each into its place among all: the edit of the view (its new text the
// change's code, or written in the value's form into the part's own bytes) and the range the
// undo keeps with the value's bytes.
class ConvertedEdits {
  // What a part made beside its edits.
  struct Done {
    std::size_t first = 0;
    std::size_t end = 0;
    std::ptrdiff_t moved = 0;  // how far the text behind its last value moves
    std::size_t present = 0;   // the bytes of its new values
    std::vector<std::size_t> replacedBy;
    std::string texts;  // the new texts of its values, where they are not the change's code
  };

 public:
  ConvertedEdits(std::string_view text, const ColourChanges& changes, const Reach& reach,
                 EarlierText* earlier, std::size_t parts)
      : text_(text),
        changes_(changes),
        reach_(reach),
        bare_(WritesBareCode(reach)),
        earlier_(earlier),
        parts_(parts) {}

  // Room for count values with earlierBytes of their bytes in all, before any part is made.
  void Reserve(std::size_t count, std::size_t earlierBytes) {
    count_ = count;
    // Left unmade: each is made once, by the thread of its part, which takes its page.
    edits_.reset(static_cast<RangeEdit*>(::operator new(count * sizeof(RangeEdit))));
    if (earlier_ != nullptr) room_ = earlier_->Extend(count, earlierBytes);
  }

  // A part's values, in order, from value first among all, their bytes for the undo kept from
  // earlierAt on in the bytes of every value.
  class Part {
   public:
    Part(ConvertedEdits& all, std::size_t p, std::size_t first, std::size_t earlierAt)
        : all_(all), done_(all.parts_[p]), next_(first), offset_(all.room_.bytes + earlierAt) {
      done_.replacedBy.assign(all.changes_.size(), 0);
      done_.first = first;
    }
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    // The value converted by change: its new text is the change's code written in its form,
    // given as written where the caller has it at hand.
    void Add(Selection value, std::uint32_t change, std::string_view earlier,
             std::optional<std::string_view> written = std::nullopt) {
      const std::string_view code = all_.changes_[change].after;
      RangeEdit* const edit = all_.edits_.get() + next_;
      std::size_t length = code.size();
      if (all_.bare_) {
        ::new (edit) RangeEdit{value.start, code.data(), LengthOfEdit(value.length),
                               static_cast<std::uint32_t>(code.size())};
      } else {
        // Its text is placed once the part's bytes stop growing: here, where in them it begins.
        const std::size_t at = done_.texts.size();
        if (written) {
          done_.texts.append(*written);
        } else {
          done_.texts.append(WriteCode(all_.text_, value, code, all_.reach_));
        }
        length = done_.texts.size() - at;
        ::new (edit) RangeEdit{value.start, nullptr, LengthOfEdit(value.length),
                               static_cast<std::uint32_t>(length)};
      }
      if (all_.earlier_ != nullptr) {
        // Placed as if the parts before this one moved nothing; Placed moves it on.
        all_.earlier_->Place(
            all_.room_.ranges + next_,
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(value.start) + done_.moved),
            length, offset_, earlier);
        offset_ += earlier.size();
      }
      done_.moved +=
          static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(value.length);
      done_.present += length;
      ++done_.replacedBy[change];
      ++next_;
    }
    ~Part() {
      done_.end = next_;
      if (all_.bare_) return;
      const char* at = done_.texts.data();
      for (std::size_t i = done_.first; i < next_; ++i) {
        all_.edits_.get()[i].text = at;
        at += all_.edits_.get()[i].textLength;
      }
    }

   private:
    ConvertedEdits& all_;
    Done& done_;
    std::size_t next_;
    std::size_t offset_;
  };

  // Once every part is made: the counts of each change, and the undo's ranges told where the
  // parts before them moved the text.
  void Finish(std::vector<std::size_t>& replacedBy) {
    for (const Done& part : parts_) {
      for (std::size_t c = 0; c < changes_.size() && c < part.replacedBy.size(); ++c)
        replacedBy[c] += part.replacedBy[c];
      if (earlier_ != nullptr && part.end > part.first)
        earlier_->Placed(room_.ranges + part.end, part.present, part.moved);
    }
  }

  std::span<const RangeEdit> Edits() const { return {edits_.get(), count_}; }

 private:
  std::string_view text_;
  const ColourChanges& changes_;
  const Reach& reach_;
  bool bare_;
  EarlierText* earlier_;
  EarlierText::Room room_;
  std::vector<Done> parts_;
  // Raw memory the edits are made in (each trivially destroyed).
  struct Free {
    void operator()(RangeEdit* edits) const { ::operator delete(edits); }
  };
  std::unique_ptr<RangeEdit, Free> edits_;
  std::size_t count_ = 0;
};

// The CSS reach: the values are its scan's, held already (made now where they are not), each
// with its colour. Walked there one after the other, each value's key was its colour found again
// by a search of the scan, a search per value on each thread at once, 10 times the time of the
// COLOR search. The parts are read straight from the scan, twice: counted, then converted.
void ConvertCssValues(std::string_view text, const ColourChanges& changes, const Reach& reach,
                      const ConvertProgressHook& progress, EarlierText* earlier,
                      std::optional<ConvertedEdits>& edits) {
  // A value's key is its colour's code; a change's before key is a code too, or a text that no
  // value's key equals. The first change of a key converts its values, as ChangeMatcher has it:
  // the changes of each colour found in a table by colour.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byColour;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!IsColourCode(changes[i].after)) continue;
    const std::string key = BeforeKey(changes[i].before, reach);
    const auto colour = ColourOfCode(key);
    if (!colour || colour->Code() != key) continue;
    const bool seen = std::any_of(byColour.begin(), byColour.end(),
                                  [&](const auto& row) { return row.first == colour->Rgb(); });
    if (!seen) byColour.emplace_back(colour->Rgb(), static_cast<std::uint32_t>(i));
  }
  // Each change's new colour, read once rather than at every value.
  std::vector<std::optional<CssColour>> targets(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) targets[i] = ColourOfCode(changes[i].after);
  const std::shared_ptr<const CssValues> held =
      reach.Cache().ValuesOf(text, reach.Table(), reach.Document(), reach.Generation());
  const CssValueList& values = held->All();
  const std::size_t parts = byColour.empty() ? 0 : (values.size() + kPartValues - 1) / kPartValues;
  // A flat table of the colours, open addressed: 20 colours are found in one or two probes.
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(4 * byColour.size(), 1));
  std::vector<std::uint32_t> slotColour(slots, 0), slotChange(slots, ChangeMatcher::kNone);
  const auto slotOf = [&](std::uint32_t rgb) {
    return static_cast<std::size_t>((rgb * 0x9E3779B1u) >> 8) & (slots - 1);
  };
  for (const auto& [rgb, change] : byColour) {
    std::size_t i = slotOf(rgb);
    while (slotChange[i] != ChangeMatcher::kNone) i = (i + 1) & (slots - 1);
    slotColour[i] = rgb;
    slotChange[i] = change;
  }
  const auto changeOf = [&](const CssValue& value) {
    const std::uint32_t rgb = value.colour.Rgb();
    for (std::size_t i = slotOf(rgb);; i = (i + 1) & (slots - 1)) {
      if (slotChange[i] == ChangeMatcher::kNone || slotColour[i] == rgb) return slotChange[i];
    }
  };
  // Counted: each part's converted values and their bytes.
  std::vector<std::size_t> counted(parts + 1, 0), bytes(parts + 1, 0);
  WorkCrew::Shared().Run(parts, WalkThreads(), [&](std::size_t p) {
    const std::size_t first = p * kPartValues;
    const std::size_t last = std::min(values.size(), first + kPartValues);
    auto it = values.IteratorAt(first);
    for (std::size_t i = first; i < last; ++i, ++it) {
      const CssValue value = *it;
      if (changeOf(value) == ChangeMatcher::kNone) continue;
      ++counted[p + 1];
      bytes[p + 1] += value.length;
    }
  });
  for (std::size_t p = 0; p < parts; ++p) {
    counted[p + 1] += counted[p];
    bytes[p + 1] += bytes[p];
  }
  edits.emplace(text, changes, reach, earlier, parts);
  edits->Reserve(counted[parts], bytes[parts]);
  // The calling thread tells how far it is as it takes its parts, which come in order.
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<std::size_t> told{0};
  WorkCrew::Shared().Run(parts, WalkThreads(), [&](std::size_t p) {
    const std::size_t first = p * kPartValues;
    const std::size_t last = std::min(values.size(), first + kPartValues);
    auto it = values.IteratorAt(first);
    if (progress && std::this_thread::get_id() == caller) {
      const std::size_t done = (*it).start;
      if (done > told.load(std::memory_order_relaxed)) {
        told.store(done, std::memory_order_relaxed);
        progress(done, text.size());
      }
    }
    ConvertedEdits::Part part(*edits, p, counted[p], bytes[p]);
    for (std::size_t i = first; i < last; ++i, ++it) {
      const CssValue value = *it;
      const std::uint32_t change = changeOf(value);
      if (change == ChangeMatcher::kNone) continue;
      // As WriteCode writes a value of the scan (WriteCssValue), without looking for it there
      // again.
      const std::string_view code = changes[change].after;
      const std::string_view was = text.substr(value.start, value.length);
      if (!targets[change]) {
        part.Add({value.start, value.length}, change, was, code);
        continue;
      }
      const CssFormRow& form = value.Form();
      const std::optional<std::string> written =
          form.write(was, form, value.place, CssTarget{*targets[change], code});
      part.Add({value.start, value.length}, change, was,
               written ? std::string_view(*written) : code);
    }
  });
  if (progress) progress(text.size(), text.size());
}

// Every other reach: the walk gathers the converted values, each stretch's lists handed over as
// they are, with the values' bytes copied on the threads that found them; the edits are then
// made from them in parts on every core.
void ConvertWalkedValues(std::string_view text, const ColourChanges& changes, const Reach& reach,
                         const ConvertProgressHook& progress, EarlierText* earlier,
                         std::optional<ConvertedEdits>& edits) {
  std::vector<HandedValues> pieces;
  const HandedValuesSink take = [&](HandedValues&& values) {
    pieces.push_back(std::move(values));
    return 0;
  };
  WalkConverted(text, changes, reach, WalkThreads(), kWalkStretchBytes, nullptr, &take, progress,
                earlier != nullptr);
  // Each piece in parts: where each part's values begin among all.
  struct PartOf {
    std::size_t piece = 0;
    std::size_t from = 0;  // its values are the piece's [from, to)
    std::size_t to = 0;
    std::size_t first = 0;
  };
  std::vector<PartOf> parts;
  std::vector<std::size_t> pieceBytes(pieces.size() + 1, 0);  // where each piece's bytes begin
  // The parts of each piece not yet made: the piece's lists are let go after its last, so that
  // the walk's lists and the edits made of them are not all held at once (their 28 and 62 bytes
  // a value).
  const std::unique_ptr<std::atomic<std::size_t>[]> left(
      new std::atomic<std::size_t>[pieces.size()]);
  std::size_t count = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const HandedValues& piece = pieces[k];
    std::size_t its = 0;
    for (std::size_t from = piece.first; from < piece.values.size(); from += kPartValues) {
      const std::size_t to = std::min(piece.values.size(), from + kPartValues);
      parts.push_back({k, from, to, count});
      count += to - from;
      ++its;
    }
    left[k].store(its, std::memory_order_relaxed);
    pieceBytes[k + 1] =
        pieceBytes[k] + (earlier != nullptr ? piece.bytes.size() - piece.firstByte : 0);
  }
  edits.emplace(text, changes, reach, earlier, parts.size());
  edits->Reserve(count, pieceBytes.back());
  WorkCrew::Shared().Run(parts.size(), WalkThreads(), [&](std::size_t p) {
    const PartOf& at = parts[p];
    const HandedValues& piece = pieces[at.piece];
    // Where the part's bytes begin in its piece's: past those of the piece's values before it.
    std::size_t byte = piece.firstByte;
    if (earlier != nullptr) {
      for (std::size_t i = piece.first; i < at.from; ++i) byte += piece.values[i].length;
    }
    {
      ConvertedEdits::Part part(*edits, p, at.first, pieceBytes[at.piece] + byte - piece.firstByte);
      const std::string_view held = piece.bytes;
      for (std::size_t i = at.from; i < at.to; ++i) {
        const Selection value = piece.values[i];
        std::string_view bytes;
        if (earlier != nullptr) {
          bytes = held.substr(byte, value.length);
          byte += value.length;
        }
        part.Add(value, piece.tags[i], bytes);
      }
    }
    if (left[at.piece].fetch_sub(1, std::memory_order_acq_rel) == 1) pieces[at.piece] = {};
  });
}

}  // namespace

void Conversion::ConvertAll(SourceView& view, const ColourChanges& changes, const Reach& reach,
                            const ConvertProgressHook& progress, PaletteEffects& effects) {
  const std::string_view text = view.Text();
  effects.replacedBy.assign(changes.size(), 0);
  EarlierText* const earlier = held_ == Held::kRanges ? &earlier_ : nullptr;
  std::optional<ConvertedEdits> made;
  if (reach.Kind() == ReachKind::kCss) {
    ConvertCssValues(text, changes, reach, progress, earlier, made);
  } else {
    ConvertWalkedValues(text, changes, reach, progress, earlier, made);
  }
  made->Finish(effects.replacedBy);
  const std::span<const RangeEdit> edits = made->Edits();
  if (!edits.empty()) {
    // The first replaced value is the one to restore: nothing before it has moved.
    UndoSelStart_ = ToSnapshotPosition(edits.front().start);
    UndoSelLength_ = ToSnapshotPosition(edits.front().length);
    editing_ = true;
    view.ReplaceRangeEdits(edits);
    editing_ = false;
  }
  view.SetSelStart(0);
  view.SetSelLength(0);
  if (!edits.empty()) {
    view.SetSelStart(edits.front().start);
    // As long as the value was, as the step-by-step run selected it.
    view.SetSelLength(edits.front().length);
  }
  std::string shown = view.SelText();
  effects.beforeColour = PaintColor(shown);
  effects.beforeText = std::move(shown);
  effects.replaced = edits.size();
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
