#include "colour/value_walk.h"

#include <algorithm>
#include <span>

#include "colour/colour_scan.h"
#include "colour/reach.h"

namespace tintel {

ValueWalk::ValueWalk(std::string_view text, const Reach& reach) : text_(text), reach_(reach) {}

ValueWalk::ValueWalk(std::string_view text, const Reach& reach, std::string_view wanted)
    : text_(text), reach_(reach), wanted_(wanted) {}

std::optional<Selection> ValueWalk::Next(std::size_t until) {
  if (next_ < count_) return batch_[next_++];
  if (ended_ || batchIsLast_) {
    ended_ = true;
    return std::nullopt;
  }
  // The searches depend on the text alone, so values searched for ahead are those the walk
  // would find one by one; ContinueIn drops them.
  const std::span<Selection> out(batch_.data(), batchSize_);
  const WalkValues found = wanted_.empty()
                               ? FindWalkValues(text_, last_, reach_, out)
                               : FindWalkValues(text_, last_, reach_, out, wanted_, until);
  batchSize_ = std::min(batchSize_ * 2, kMaxBatch);
  next_ = 0;
  count_ = found.count;
  batchIsLast_ = found.ended;
  if (found.last) last_ = found.last;
  if (count_ == 0) {
    // Without a wanted text a search finds a value or ends the walk.
    ended_ = batchIsLast_ || wanted_.empty();
    return std::nullopt;
  }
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
