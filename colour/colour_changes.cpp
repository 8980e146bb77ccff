#include "colour/colour_changes.h"

#include "colour/colour_code.h"

namespace tintel {

ChangeMatcher::ChangeMatcher(const ColourChanges& changes, const Reach& reach) : reach_(reach) {
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!IsColourCode(changes[i].after)) continue;
    // The first change of a key converts its values; a later one with the same key none.
    byKey_.emplace(BeforeKey(changes[i].before, reach), static_cast<std::uint32_t>(i));
  }
  if (byKey_.size() == 1) {
    one_ = true;
    oneKey_ = byKey_.begin()->first;
    oneIndex_ = byKey_.begin()->second;
    byKey_.clear();
  }
}

std::uint32_t ChangeMatcher::Match(std::string_view text, Selection value) const {
  if (one_) return ValueKeyEquals(text, value, oneKey_, reach_) ? oneIndex_ : kNone;
  if (byKey_.empty()) return kNone;
  const auto found = byKey_.find(ValueKey(text, value, reach_));
  return found == byKey_.end() ? kNone : found->second;
}

bool ChangeMatcher::Empty() const { return !one_ && byKey_.empty(); }

}  // namespace tintel
