#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "colour/source_view.h"

namespace tintel {

// An earlier state of a text, kept as the ranges in which the text as it is now differs from it:
// each range of the present text stands for the bytes it replaced. Told of every change of the
// present text before it is made, it stays exact while holding only what was replaced or
// removed, not a copy of the whole text.
class EarlierText {
 public:
  // The earlier text is the present one.
  void Reset(std::size_t presentSize);

  // Room for ranges ranges holding bytes earlier bytes in all, before they are added.
  void Reserve(std::size_t ranges, std::size_t bytes) {
    ranges_.reserve(ranges);
    pool_.reserve(bytes);
  }

  // The earlier text held earlier in place of the present bytes [start, start + length).
  // Ranges are added in order of start, after every range added before, none overlapping.
  void Add(std::size_t start, std::size_t length, std::string_view earlier);

  // Before a change of the present text: from position, the bytes removed (as they stand in it
  // now) are to become inserted bytes.
  void BeforeChange(std::size_t position, std::string_view removed, std::size_t inserted);

  // The ranges of the present text that, replaced as ReplaceRanges takes them, give the
  // earlier text.
  std::vector<Replacement> Ranges() const;

  // The earlier text, from the present one.
  std::string Rebuild(std::string_view present) const;

  std::size_t EarlierSize() const { return earlierSize_; }
  // The memory held for it, near enough.
  std::size_t HeldBytes() const;

 private:
  // Present bytes [start, start + length) replaced earlier bytes pool_[offset, offset + size).
  struct Range {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  // Ranges from shiftFrom_ on are stored shiftBy_ bytes before where they are: a change moves
  // every range after it, and changes made one after the other from the start to the end (the
  // box's own undo of a convert-all) then cost only the ranges between them.
  std::size_t StartOf(std::size_t i) const;
  void Settle(std::size_t upTo);
  void ShiftFrom(std::size_t i, std::ptrdiff_t by);
  std::string_view Earlier(const Range& range) const {
    return std::string_view(pool_).substr(range.offset, range.size);
  }

  std::vector<Range> ranges_;
  std::string pool_;
  std::size_t live_ = 0;  // bytes of pool_ that ranges still use
  std::size_t shiftFrom_ = 0;
  std::ptrdiff_t shiftBy_ = 0;
  std::size_t earlierSize_ = 0;
};

}  // namespace tintel
