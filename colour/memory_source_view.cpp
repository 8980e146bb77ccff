/*
 * Keeps a text and its selection in memory, clamping what it is given so that selStart_ +
 * selLength_ never passes the end of text_. Setting the start drops the selected length, so the
 * start has to be set before the length. Edits leave nothing selected: the caret lands behind an
 * inserted piece, or at 0 once the whole text or a list of ranges was replaced.
 */
#include "colour/memory_source_view.h"

#include <algorithm>
#include <utility>

namespace tintel {

MemorySourceView::MemorySourceView(std::string text, std::size_t selStart, std::size_t selLength)
    : text_(std::move(text)) {
  SetSelStart(selStart);
  SetSelLength(selLength);
}

void MemorySourceView::SetText(std::string_view text) {
  text_.assign(text.data(), text.size());
  selStart_ = 0;
  selLength_ = 0;
}

void MemorySourceView::SetSelStart(std::size_t start) {
  selStart_ = std::min(start, text_.size());
  selLength_ = 0;
}

void MemorySourceView::SetSelLength(std::size_t length) {
  // selStart_ is never past the end of text_, so the subtraction cannot wrap.
  selLength_ = std::min(length, text_.size() - selStart_);
}

std::string MemorySourceView::SelText() const { return text_.substr(selStart_, selLength_); }

void MemorySourceView::SetSelText(std::string_view text) {
  text_.replace(selStart_, selLength_, text.data(), text.size());
  selStart_ += text.size();
  selLength_ = 0;
}

void MemorySourceView::ReplaceRanges(const std::vector<Replacement>& ranges) {
  // Each range clamped so that one past the end or overlapping the one before cannot misbehave.
  // When every range keeps its length (codes replacing codes), nothing moves: overwrite.
  bool sameLengths = true;
  // An upper bound, as the bytes being replaced are not subtracted; the appends below then need no
  // reallocation.
  std::size_t size = text_.size();
  std::size_t copied = 0;
  for (const Replacement& r : ranges) {
    const ReplacedSpan span = ClampedSpan(r, copied, text_.size());
    sameLengths = sameLengths && span.end - span.start == r.text.size();
    size += r.text.size();
    copied = span.end;
  }
  if (sameLengths) {
    copied = 0;
    for (const Replacement& r : ranges) {
      const ReplacedSpan span = ClampedSpan(r, copied, text_.size());
      // Equal lengths leave every later offset valid, so the spans still fit while text_ is being
      // changed.
      text_.replace(span.start, r.text.size(), r.text);
      copied = span.end;
    }
  } else {
    std::string result;
    result.reserve(size);
    copied = 0;  // text_ is copied up to here
    for (const Replacement& r : ranges) {
      const ReplacedSpan span = ClampedSpan(r, copied, text_.size());
      result.append(text_, copied, span.start - copied);
      result.append(r.text);
      copied = span.end;
    }
    result.append(text_, copied, std::string::npos);
    text_ = std::move(result);
  }
  // An empty list also comes here: the text stays as it was, but the selection is reset.
  selStart_ = 0;
  selLength_ = 0;
}

}  // namespace tintel
