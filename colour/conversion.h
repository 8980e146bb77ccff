#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/colour_changes.h"
#include "colour/colour_code.h"
#include "colour/earlier_text.h"
#include "colour/find_color.h"
#include "colour/parallel_walk.h"
#include "colour/reach.h"
#include "colour/source_view.h"
#include "colour/value_walk.h"

namespace tintel {

// What a conversion or an undo asks the palette to show. Unset fields stay as they are.
struct PaletteEffects {
  bool invalidCode = false;                  // "変更後の色の指定が間違っています。" is due
  std::optional<bool> undoEnabled;           // new state of cmdUndo
  std::optional<std::string> beforeText;     // txtB
  std::optional<ScreenColour> beforeColour;  // cPicB
  std::optional<ScreenColour> afterColour;   // cPicA
  std::size_t replaced = 0;                  // how many values the conversion replaced
  // With a set of changes: how many values each change converted, in the order of the set.
  std::vector<std::size_t> replacedBy;
};

// How far a convert-all walk is: done of total bytes of the text. Called now and then while
// the walk goes on, at least every kWalkStretchBytes of text walked, and once at its end with
// done equal to total. (In the CSS reach, whose values are held already and converted a part at
// a time on every core, it is called as the calling thread takes its parts, and at the end.)
using ConvertProgressHook = std::function<void(std::size_t done, std::size_t total)>;

// The set of one change that convert-all with code in txtA and before in txtB makes (both
// already trimmed and upper-cased): the values whose key is before become code.
ColourChanges OneChange(std::string_view code, std::string_view before);

// A value a conversion converts, and the change of its set that converts it.
struct ChangedValue {
  Selection value;
  std::uint32_t change = 0;
};
// Takes the next converted values in order, with their bytes of the text one after the other
// where they were asked for (else nothing); 0 to go on, anything else stops the walk and is
// returned by it.
using ChangedValuesSink = std::function<int(std::span<const ChangedValue>, std::string_view)>;

// The replacements of a conversion by a set of changes run over text, in positions of text: each
// value that the forward walk from the start selects and that a change converts (ChangeMatcher)
// becomes that change's code written in the value's form (WriteCode), every later search seeing
// the text as converted so far. Costs time in proportion to the text, not to the values.
std::vector<Replacement> PlanConvertAll(std::string_view text, const ColourChanges& changes,
                                        const Reach& reach,
                                        const ConvertProgressHook& progress = {});

// The values of PlanConvertAll, handed to sink in order, found on up to jobs threads a stretch of
// stretchBytes at a time (WalkInParallel). Where the conversion leaves the plain walk
// (WriteLeavesPlainWalk) the rest comes from ConvertAllWalk itself, which walks again what
// has gone out already. progress is told as each stretch is joined and as ConvertAllWalk tells
// it, never going back; as often as the hook promises when stretchBytes is at most
// kWalkStretchBytes. 0, or what sink returned to stop.
// With bytes, sink is also given the values' bytes, copied on the threads that found them.
int ConvertAllInParallel(std::string_view text, const ColourChanges& changes, const Reach& reach,
                         unsigned jobs, std::size_t stretchBytes, const ChangedValuesSink& sink,
                         const ConvertProgressHook& progress = {}, bool bytes = false);

// The same walk, one replacement at a time, for a caller that acts on each as it is found
// (writes the converted text out as it goes). text and the reach's table must outlive it.
class ConvertAllWalk {
 public:
  ConvertAllWalk(std::string_view text, ColourChanges changes, const Reach& reach,
                 ConvertProgressHook progress = {});
  ConvertAllWalk(const ConvertAllWalk&) = delete;
  ConvertAllWalk& operator=(const ConvertAllWalk&) = delete;

  // The next replacement, after every one returned before; nothing once the walk has ended.
  std::optional<Replacement> Next();
  // The change of the set that made the replacement Next returned last, and its code.
  std::uint32_t LastChange() const { return lastChange_; }
  std::string_view Code() const { return changes_[lastChange_].after; }

 private:
  void ReportProgress(std::size_t done);

  std::string_view text_;
  ColourChanges changes_;
  Reach reach_;
  ChangeMatcher matcher_;
  ValueWalk values_;
  bool ended_ = false;
  std::string copy_;  // the text with overwritten characters, once one is needed
  bool onCopy_ = false;
  ConvertProgressHook progress_;
  std::size_t nextReport_ = 0;
  std::uint32_t lastChange_ = 0;
};

// Colour replacement with one level of undo. Owns the undo snapshot.
//
// The snapshot is the whole text as it was when cmdConvert was last pressed. Kept as a copy
// unless the owner follows the view's edits (FollowEdits): then it is kept as the ranges that
// the conversion replaced, and of every later change of the view what it removed, and undo
// puts back just those ranges.
class Conversion {
 public:
  // cmdConvert pressed with a document open. txtA and txtB are the field texts as they
  // stand; convertAll is chkALL. Convert-all is ConvertChanges with a set of one change.
  // progress hears how far a convert-all has walked.
  PaletteEffects Convert(SourceView& view, std::string_view txtA, std::string_view txtB,
                         bool convertAll, const Reach& reach,
                         const ConvertProgressHook& progress = {});

  // Every value of the view's text that a change of the set converts (see colour_changes.h),
  // all at once, in one walk, as one step: one ReplaceRanges call, one snapshot, so that Undo
  // (and the view's own undo) takes the whole step back. The effects tell how many values each
  // change converted (replacedBy) and select the first value converted. A change whose after
  // is no colour code converts nothing; a set with none that does still takes the snapshot.
  PaletteEffects ConvertChanges(SourceView& view, const ColourChanges& changes, const Reach& reach,
                                const ConvertProgressHook& progress = {});

  // cmdUndo pressed.
  PaletteEffects Undo(SourceView& view, const Reach& reach);

  // The snapshot part of the palette reset when a document is loaded.
  void Clear();

  // From now on every change of view's text that this conversion does not make itself is told
  // to BeforeEdit before it is made, and Convert and Undo are given this view.
  void FollowEdits(const SourceView& view);
  // Whether BeforeEdit needs to hear of changes now (a snapshot is held as ranges).
  bool NeedsEdits() const { return held_ == Held::kRanges && !editing_; }
  // Before a change of the followed view: from position, the bytes removed (read from the view
  // as they stand) are to become inserted new bytes.
  void BeforeEdit(std::size_t position, std::string_view removed, std::size_t inserted);

  // The snapshot's text, made from the view's text where it is held as ranges.
  std::string UndoText() const;
  std::int32_t UndoSelStart() const { return UndoSelStart_; }
  std::int32_t UndoSelLength() const { return UndoSelLength_; }

 private:
  enum class Held { kNothing, kCopy, kRanges };

  void TakeSnapshot(SourceView& view);
  void ConvertSelection(SourceView& view, const std::string& code, const Reach& reach,
                        PaletteEffects& effects);
  void ConvertAll(SourceView& view, const ColourChanges& changes, const Reach& reach,
                  const ConvertProgressHook& progress, PaletteEffects& effects);
  std::size_t UndoSize() const;
  // The snapshot made a copy, from the followed view's text as it is now.
  void HoldCopy();

  Held held_ = Held::kNothing;
  std::string UndoText_;  // while held_ is kCopy
  EarlierText earlier_;   // while held_ is kRanges: the view's text before the press
  const SourceView* followed_ = nullptr;
  bool editing_ = false;  // the conversion is changing the view itself
  std::int32_t UndoSelStart_ = -1;
  std::int32_t UndoSelLength_ = -1;
};

}  // namespace tintel
