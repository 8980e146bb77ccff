#include "colour/value_walk.h"

namespace tintel {

ValueWalk::ValueWalk(std::string_view text, const ColorTable& table) : text_(text), table_(table) {}

std::optional<Selection> ValueWalk::Next() {
  if (ended_) return std::nullopt;
  const std::optional<Selection> found = FindNextColorIn(text_, last_, table_);
  if (!found || (started_ && found->start <= last_.start)) {
    ended_ = true;
    return std::nullopt;
  }
  started_ = true;
  last_ = *found;
  return found;
}

void ValueWalk::ContinueIn(std::string_view text, Selection from) {
  text_ = text;
  last_ = from;
  started_ = true;
}

}  // namespace tintel
