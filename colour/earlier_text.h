#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "colour/source_view.h"
#include "colour/unset_allocator.h"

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

  // Ranges found in parts on several threads at once. Extend takes, after every range added
  // before, room for count ranges and bytes earlier bytes in all, one after the other. Each range
  // is then given by Place, from any thread, once: range (first.ranges + i) stands in the present
  // text for the earlier bytes earlier, kept from pool offset (first.bytes + the sizes of the
  // ranges before it), its start taken as if no part before its own moved the text. Placed is
  // told, in order and on one thread, of each part once its ranges are placed: the ranges before
  // end hold present bytes in all, and the part moves the present text behind it by moved bytes.
  // Nothing else is asked of the text until the last part is told.
  struct Room {
    std::size_t ranges = 0;
    std::size_t bytes = 0;
  };
  Room Extend(std::size_t count, std::size_t bytes);
  void Place(std::size_t index, std::size_t start, std::size_t length, std::size_t offset,
             std::string_view earlier) {
    ranges_[index] = {start, length, offset, earlier.size()};
    std::copy(earlier.begin(), earlier.end(), pool_.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  void Placed(std::size_t end, std::size_t present, std::ptrdiff_t moved);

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
    std::size_t start;
    std::size_t length;
    std::size_t offset;
    std::size_t size;
  };
  // Ranges from shiftFrom_ on are stored shiftBy_ bytes before where they are: a change moves
  // every range after it, and changes made one after the other from the start to the end (the
  // box's own undo of a convert-all) then cost only the ranges between them.
  std::size_t StartOf(std::size_t i) const;
  void Settle(std::size_t upTo);
  void ShiftFrom(std::size_t i, std::ptrdiff_t by);
  std::string_view Earlier(const Range& range) const {
    return std::string_view(pool_.data() + range.offset, range.size);
  }
  void Append(std::string_view bytes) { pool_.insert(pool_.end(), bytes.begin(), bytes.end()); }

  // Those Extend makes room for are written by Place alone, on the threads that find them (made
  // here as well, each was taken from this thread's cache).
  std::vector<Range, UnsetAllocator<Range>> ranges_;
  // Its bytes, too, are written by Place alone.
  std::vector<char, UnsetAllocator<char>> pool_;
  std::size_t live_ = 0;  // bytes of pool_ that ranges still use
  std::size_t shiftFrom_ = 0;
  std::ptrdiff_t shiftBy_ = 0;
  std::size_t earlierSize_ = 0;
};

}  // namespace tintel
