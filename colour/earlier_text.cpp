#include "colour/earlier_text.h"

#include <algorithm>

namespace tintel {

void EarlierText::Reset(std::size_t presentSize) {
  ranges_.clear();
  ranges_.shrink_to_fit();
  pool_.clear();
  pool_.shrink_to_fit();
  live_ = 0;
  shiftFrom_ = 0;
  shiftBy_ = 0;
  earlierSize_ = presentSize;
}

void EarlierText::Add(std::size_t start, std::size_t length, std::string_view earlier) {
  Settle(ranges_.size());
  ranges_.push_back({start, length, pool_.size(), earlier.size()});
  Append(earlier);
  live_ += earlier.size();
  shiftFrom_ = ranges_.size();
  shiftBy_ = 0;
  earlierSize_ = earlierSize_ - length + earlier.size();
}

EarlierText::Room EarlierText::Extend(std::size_t count, std::size_t bytes) {
  Settle(ranges_.size());
  const Room first{ranges_.size(), pool_.size()};
  shiftFrom_ = ranges_.size();
  shiftBy_ = 0;
  ranges_.resize(ranges_.size() + count);
  pool_.resize(pool_.size() + bytes);
  live_ += bytes;
  earlierSize_ += bytes;
  return first;
}

void EarlierText::Placed(std::size_t end, std::size_t present, std::ptrdiff_t moved) {
  earlierSize_ -= present;
  // The parts after this one took their starts from the text as if it had moved nothing.
  if (moved != 0) ShiftFrom(end, moved);
}

std::size_t EarlierText::StartOf(std::size_t i) const {
  const Range& range = ranges_[i];
  return i >= shiftFrom_
             ? static_cast<std::size_t>(static_cast<std::ptrdiff_t>(range.start) + shiftBy_)
             : range.start;
}

void EarlierText::Settle(std::size_t upTo) {
  upTo = std::min(upTo, ranges_.size());
  if (upTo <= shiftFrom_) return;
  for (std::size_t i = shiftFrom_; i < upTo; ++i) {
    ranges_[i].start =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(ranges_[i].start) + shiftBy_);
  }
  shiftFrom_ = upTo;
}

void EarlierText::ShiftFrom(std::size_t i, std::ptrdiff_t by) {
  if (by == 0) return;
  if (i >= shiftFrom_) {
    Settle(i);
  } else if (shiftFrom_ - i > ranges_.size() - shiftFrom_) {
    // Fewer ranges stand past the shifted ones than between: those are settled, and the shift
    // starts at i.
    Settle(ranges_.size());
    shiftFrom_ = i;
    shiftBy_ = 0;
  } else {
    for (std::size_t j = i; j < shiftFrom_; ++j) {
      ranges_[j].start =
          static_cast<std::size_t>(static_cast<std::ptrdiff_t>(ranges_[j].start) + by);
    }
  }
  shiftBy_ += by;
}

void EarlierText::BeforeChange(std::size_t position, std::string_view removed,
                               std::size_t inserted) {
  const std::size_t end = position + removed.size();
  if (removed.empty() && inserted == 0) return;
  // The ranges the change touches or overlaps: from the first that ends at position or later
  // to the last that starts at end or before. A change that touches a range joins it, so that
  // keys typed one after the other grow one range.
  std::size_t first = 0;
  for (std::size_t count = ranges_.size(); count > 0;) {
    const std::size_t half = count / 2;
    const std::size_t i = first + half;
    if (StartOf(i) + ranges_[i].length < position) {
      first = i + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  std::size_t last = first;
  while (last < ranges_.size() && StartOf(last) <= end) ++last;
  Settle(last);

  // The joined range: the earlier bytes of the ranges it takes in, and of the removed bytes
  // those between and around them, as the present text holds them.
  std::size_t from = position;
  std::size_t to = end;
  if (first < last) {
    from = std::min(from, ranges_[first].start);
    to = std::max(to, ranges_[last - 1].start + ranges_[last - 1].length);
  }
  std::string earlier;
  std::size_t at = from;
  for (std::size_t i = first; i < last; ++i) {
    const Range& range = ranges_[i];
    if (range.start > at) earlier.append(removed.substr(at - position, range.start - at));
    earlier.append(Earlier(range));
    live_ -= range.size;
    at = range.start + range.length;
  }
  if (to > at) earlier.append(removed.substr(at - position, to - at));
  const Range joined{from, to - from - removed.size() + inserted, pool_.size(), earlier.size()};
  const bool keep = joined.length > 0 || joined.size > 0;

  const std::size_t taken = last - first;
  if (keep && taken == 1) {
    ranges_[first] = joined;
  } else {
    ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(first),
                  ranges_.begin() + static_cast<std::ptrdiff_t>(last));
    if (keep) ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(first), joined);
    shiftFrom_ = shiftFrom_ - taken + (keep ? 1 : 0);
  }
  if (keep) {
    Append(earlier);
    live_ += earlier.size();
  }
  ShiftFrom(first + (keep ? 1 : 0),
            static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(removed.size()));

  // Earlier bytes no range uses any more are dropped once they are most of the pool.
  if (pool_.size() > 2 * live_ + 4096) {
    std::vector<char, UnsetAllocator<char>> pool;
    pool.reserve(live_);
    for (Range& range : ranges_) {
      const std::size_t offset = pool.size();
      const std::string_view bytes = Earlier(range);
      pool.insert(pool.end(), bytes.begin(), bytes.end());
      range.offset = offset;
    }
    pool_ = std::move(pool);
  }
}

std::vector<Replacement> EarlierText::Ranges() const {
  std::vector<Replacement> ranges;
  ranges.reserve(ranges_.size());
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    ranges.push_back({StartOf(i), ranges_[i].length, std::string(Earlier(ranges_[i]))});
  }
  return ranges;
}

std::string EarlierText::Rebuild(std::string_view present) const {
  std::string text;
  text.reserve(earlierSize_);
  std::size_t at = 0;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    const std::size_t start = StartOf(i);
    text.append(present.substr(at, start - at));
    text.append(Earlier(ranges_[i]));
    at = start + ranges_[i].length;
  }
  text.append(present.substr(std::min(at, present.size())));
  return text;
}

std::size_t EarlierText::HeldBytes() const {
  return pool_.capacity() + ranges_.capacity() * sizeof(Range);
}

}  // namespace tintel
