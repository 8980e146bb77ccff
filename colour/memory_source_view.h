#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/source_view.h"

namespace tintel {

// A source view held in memory, with the rules of a text box: every position given is clamped
// to the text, so the selection always lies inside it.
class MemorySourceView : public SourceView {
 public:
  explicit MemorySourceView(std::string text = {}, std::size_t selStart = 0,
                            std::size_t selLength = 0);

  std::string_view Text() const override { return text_; }
  void SetText(std::string_view text) override;

  std::size_t SelStart() const override { return selStart_; }
  void SetSelStart(std::size_t start) override;
  std::size_t SelLength() const override { return selLength_; }
  void SetSelLength(std::size_t length) override;

  std::string SelText() const override;
  void SetSelText(std::string_view text) override;

  // Builds the new text in one pass (writes over the ranges, on every core, where they keep
  // their lengths); afterwards the caret stands at 0 with nothing selected.
  void ReplaceRangeEdits(std::span<const RangeEdit> edits) override;

 private:
  // Ranges that move the text, or that ClampedSpan clamps, one after the other.
  void ReplaceInTurn(std::span<const RangeEdit> edits);

  std::string text_;
  std::size_t selStart_ = 0;
  std::size_t selLength_ = 0;
};

}  // namespace tintel
