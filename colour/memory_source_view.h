#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/source_view.h"
#include "colour/unset_allocator.h"

namespace tintel {

// A source view held in memory, with the rules of a text box: every position given is clamped
// to the text, so the selection always lies inside it.
class MemorySourceView : public SourceView {
 public:
  explicit MemorySourceView(std::string_view text = {}, std::size_t selStart = 0,
                            std::size_t selLength = 0);

  std::string_view Text() const override { return {text_.data(), text_.size()}; }
  void SetText(std::string_view text) override;

  std::size_t SelStart() const override { return selStart_; }
  void SetSelStart(std::size_t start) override;
  std::size_t SelLength() const override { return selLength_; }
  void SetSelLength(std::size_t length) override;

  std::string SelText() const override;
  void SetSelText(std::string_view text) override;

  // Writes over the ranges where they keep their lengths, else builds the new text in one pass,
  // in both cases a part of the ranges at a time on every core; afterwards the caret stands at
  // 0 with nothing selected.
  void ReplaceRangeEdits(std::span<const RangeEdit> edits) override;

 private:
  using Bytes = std::vector<char, UnsetAllocator<char>>;
  // Ranges that move the text, or that ClampedSpan clamps: the new text, each part of it copied
  // on its own into its place.
  void ReplaceMoving(std::span<const RangeEdit> edits);

  Bytes text_;
  std::size_t selStart_ = 0;
  std::size_t selLength_ = 0;
};

}  // namespace tintel
