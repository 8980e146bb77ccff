#include "colour/value_walk.h"

#include <algorithm>
#include <span>

#include "colour/colour_scan.h"

namespace tintel {

ValueWalk::ValueWalk(std::string_view text, const ColorTable& table) : text_(text), table_(table) {}

std::optional<Selection> ValueWalk::Next() {
  if (next_ < count_) return batch_[next_++];
  if (ended_ || batchIsLast_) {
    ended_ = true;
    return std::nullopt;
  }
  // The searches depend on the text alone, so values searched for ahead are those the walk
  // would find one by one; ContinueIn drops them.
  const WalkValues found =
      FindWalkValues(text_, last_, table_, std::span<Selection>(batch_.data(), batchSize_));
  batchSize_ = std::min(batchSize_ * 2, kMaxBatch);
  next_ = 0;
  count_ = found.count;
  batchIsLast_ = found.ended;
  if (count_ == 0) {
    ended_ = true;
    return std::nullopt;
  }
  last_ = batch_[count_ - 1];
  return batch_[next_++];
}

void ValueWalk::ContinueIn(std::string_view text, Selection from) {
  text_ = text;
  last_ = from;
  next_ = 0;
  count_ = 0;
  batchSize_ = 1;
  batchIsLast_ = false;
}

}  // namespace tintel
