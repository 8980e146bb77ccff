#include "colour/memory_source_view.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "colour/parallel_walk.h"
#include "colour/work_crew.h"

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
  selLength_ = std::min(length, text_.size() - selStart_);
}

std::string MemorySourceView::SelText() const { return text_.substr(selStart_, selLength_); }

void MemorySourceView::SetSelText(std::string_view text) {
  text_.replace(selStart_, selLength_, text.data(), text.size());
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
    ReplaceInTurn(edits);
    return;
  }
  const std::size_t parts = (edits.size() + kPartRanges - 1) / kPartRanges;
  WorkCrew::Shared().Run(parts, WalkThreads(), [&](std::size_t p) {
    const std::size_t last = std::min(edits.size(), (p + 1) * kPartRanges);
    for (std::size_t i = p * kPartRanges; i < last; ++i) {
      // The text was read last on the cores that walked it: asked for ahead, a few of its lines
      // come at once.
      if (i + kAhead < last) __builtin_prefetch(text_.data() + edits[i + kAhead].start, 1);
      std::memcpy(text_.data() + edits[i].start, edits[i].text, edits[i].length);
    }
  });
}

void MemorySourceView::ReplaceInTurn(std::span<const RangeEdit> edits) {
  // Each range clamped so that one past the end or overlapping the one before cannot misbehave.
  std::size_t size = text_.size();
  std::size_t copied = 0;
  for (const RangeEdit& r : edits) {
    const ReplacedSpan span = ClampedSpan(r, copied, text_.size());
    size = size - (span.end - span.start) + r.textLength;
    copied = span.end;
  }
  std::string result;
  result.reserve(size);
  copied = 0;  // text_ is copied up to here
  for (const RangeEdit& r : edits) {
    const ReplacedSpan span = ClampedSpan(r, copied, text_.size());
    result.append(text_, copied, span.start - copied);
    result.append(r.Text());
    copied = span.end;
  }
  result.append(text_, copied, std::string::npos);
  text_ = std::move(result);
}

}  // namespace tintel
