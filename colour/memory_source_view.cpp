#include "colour/memory_source_view.h"

#include <algorithm>
#include <utility>

#include "colour/parallel_walk.h"
#include "colour/work_crew.h"

namespace tintel {

MemorySourceView::MemorySourceView(std::string_view text, std::size_t selStart,
                                   std::size_t selLength)
    : text_(text.size()) {
  std::copy(text.begin(), text.end(), text_.data());
  SetSelStart(selStart);
  SetSelLength(selLength);
}

void MemorySourceView::SetText(std::string_view text) {
  text_.resize(text.size());
  std::copy(text.begin(), text.end(), text_.data());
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

std::string MemorySourceView::SelText() const {
  return std::string(Text().substr(selStart_, selLength_));
}

void MemorySourceView::SetSelText(std::string_view text) {
  const auto at = text_.begin() + static_cast<std::ptrdiff_t>(selStart_);
  text_.erase(at, at + static_cast<std::ptrdiff_t>(selLength_));
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(selStart_), text.begin(), text.end());
  selStart_ += text.size();
  selLength_ = 0;
}

namespace {

// The ranges a thread writes over at a time. Written one after the other on one thread, the
// 80,000 values of a palette of 20 colours on the 20 MB page took a third as long as its walk.
constexpr std::size_t kPartRanges = 4096;
constexpr std::size_t kAhead = 16;

}  // namespace

void MemorySourceView::ReplaceRangeEdits(std::span<const RangeEdit> edits) {
  selStart_ = 0;
  selLength_ = 0;
  // Ranges sorted, inside the text and apart are what ClampedSpan leaves as they are; where
  // they also keep their lengths (codes replacing codes) nothing moves, and each part of them
  // can be written over on its own.
  bool inPlace = true;
  std::size_t end = 0;
  for (const RangeEdit& r : edits) {
    inPlace = inPlace && r.start >= end && r.start <= text_.size() &&
              r.length <= text_.size() - r.start && r.textLength == r.length;
    end = r.start + r.length;
  }
  if (!inPlace) {
    ReplaceMoving(edits);
    return;
  }
  const std::size_t parts = (edits.size() + kPartRanges - 1) / kPartRanges;
  WorkCrew::Shared().Run(parts, WalkThreads(), [&](std::size_t p) {
    const std::size_t last = std::min(edits.size(), (p + 1) * kPartRanges);
    for (std::size_t i = p * kPartRanges; i < last; ++i) {
      // The text was read last on the cores that walked it: asked for ahead, a few of its lines
      // come at once.
      if (i + kAhead < last) __builtin_prefetch(text_.data() + edits[i + kAhead].start, 1);
      std::copy_n(edits[i].text, edits[i].length, text_.data() + edits[i].start);
    }
  });
}

void MemorySourceView::ReplaceMoving(std::span<const RangeEdit> edits) {
  if (edits.empty()) return;
  // Each range clamped so that one past the end or overlapping the one before cannot misbehave.
  // Where each part's copy begins, in the text as it is (the end of the range before its first)
  // and in the new text.
  const std::size_t size = text_.size();
  const std::size_t parts = (edits.size() + kPartRanges - 1) / kPartRanges;
  std::vector<std::size_t> from(parts), to(parts);
  std::size_t copied = 0;
  std::size_t written = 0;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (i % kPartRanges == 0) {
      from[i / kPartRanges] = copied;
      to[i / kPartRanges] = written;
    }
    const ReplacedSpan span = ClampedSpan(edits[i], copied, size);
    written += span.start - copied + edits[i].textLength;
    copied = span.end;
  }
  // Made as large as it will be without being filled: each part's thread takes its pages.
  Bytes result(written + (size - copied));
  WorkCrew::Shared().Run(parts, WalkThreads(), [&](std::size_t p) {
    std::size_t at = from[p];
    char* out = result.data() + to[p];
    const std::size_t last = std::min(edits.size(), (p + 1) * kPartRanges);
    for (std::size_t i = p * kPartRanges; i < last; ++i) {
      const ReplacedSpan span = ClampedSpan(edits[i], at, size);
      out = std::copy(text_.data() + at, text_.data() + span.start, out);
      out = std::copy(edits[i].text, edits[i].text + edits[i].textLength, out);
      at = span.end;
    }
    if (p + 1 == parts) std::copy(text_.data() + at, text_.data() + size, out);
  });
  text_ = std::move(result);
}

}  // namespace tintel
