#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintel {

// One range of the current text to be replaced, in positions of that text.
struct Replacement {
  std::size_t start = 0;
  std::size_t length = 0;
  std::string text;
};

// The same range held in 24 bytes, its new text held elsewhere (a change's code, or a pool of a
// conversion's): made for each of a convert-all's values, a Replacement with its string took
// twice the memory and a fresh page from the system every 85 values. A length of 4 GiB or more
// is held as 4 GiB - 1, which a text box clamps to the rest of its text as it would the length.
struct RangeEdit {
  std::size_t start = 0;
  const char* text = nullptr;
  std::uint32_t length = 0;
  std::uint32_t textLength = 0;
  std::string_view Text() const { return {text, textLength}; }
};

inline std::uint32_t LengthOfEdit(std::size_t length) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX));
}

// The bytes [start, end) of the text that a replacement takes, as a text box takes ranges
// given in order: its start clamped to the text and to the end of the range before
// (previousEnd, 0 for the first), its length to the rest of the text. Ranges sorted and not
// overlapping, as ReplaceRanges wants them, come out as they are.
struct ReplacedSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};
inline ReplacedSpan ClampedSpan(std::size_t start, std::size_t length, std::size_t previousEnd,
                                std::size_t textSize) {
  start = std::clamp(start, previousEnd, textSize);
  return {start, start + std::min(length, textSize - start)};
}
inline ReplacedSpan ClampedSpan(const Replacement& replacement, std::size_t previousEnd,
                                std::size_t textSize) {
  return ClampedSpan(replacement.start, replacement.length, previousEnd, textSize);
}
inline ReplacedSpan ClampedSpan(const RangeEdit& edit, std::size_t previousEnd,
                                std::size_t textSize) {
  return ClampedSpan(edit.start, edit.length, previousEnd, textSize);
}

// The text box the searches and the conversion work on.
//
// Text is UTF-8; positions are byte offsets into it and always fall on whole characters.
// The rules are those of a text box:
//   SetSelStart(p)   puts the caret at p with nothing selected;
//   SetSelLength(n)  then selects n bytes from SelStart;
//   SetSelText(t)    replaces the selection by t, caret just after it, nothing selected;
//   SetText(t)       replaces the whole text, caret at 0.
// Positions beyond the text are clamped to its end.
class SourceView {
 public:
  virtual ~SourceView() = default;

  // The whole text, read in place; valid until the next change of the view.
  virtual std::string_view Text() const = 0;
  virtual void SetText(std::string_view text) = 0;

  virtual std::size_t SelStart() const = 0;
  virtual void SetSelStart(std::size_t start) = 0;
  virtual std::size_t SelLength() const = 0;
  virtual void SetSelLength(std::size_t length) = 0;

  virtual std::string SelText() const = 0;
  virtual void SetSelText(std::string_view text) = 0;

  // Replaces the given ranges (sorted by start, not overlapping; taken as ClampedSpan says) as
  // one edit, so that a text box with its own undo takes it as a single step. The selection
  // afterwards is unspecified; callers set it. The texts edits point to are only read during
  // the call.
  virtual void ReplaceRangeEdits(std::span<const RangeEdit> edits) = 0;
  // The same for ranges that hold their own texts (each shorter than 4 GiB).
  void ReplaceRanges(const std::vector<Replacement>& ranges) {
    std::vector<RangeEdit> edits;
    edits.reserve(ranges.size());
    for (const Replacement& r : ranges) {
      edits.push_back({r.start, r.text.data(), LengthOfEdit(r.length),
                       static_cast<std::uint32_t>(r.text.size())});
    }
    ReplaceRangeEdits(edits);
  }
};

}  // namespace tintel
