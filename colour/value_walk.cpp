#include "colour/value_walk.h"

#include <algorithm>

#include "colour/colour_scan.h"
#include "colour/utf8.h"

namespace tintel {

ValueWalk::ValueWalk(std::string_view text, const ColorTable& table) : text_(text), table_(table) {}

std::optional<Selection> ValueWalk::Next() {
  if (ended_) return std::nullopt;
  // As FindNextColorIn from the last value, without its clamping: the last value lies in the
  // text, unless ContinueIn was given one that does not.
  std::size_t scanFrom = 0;
  if (started_) {
    const std::size_t start = std::min(last_.start, text_.size());
    const std::size_t end = start + std::min(last_.length, text_.size() - start);
    scanFrom = end == 0 ? 0 : PreviousCharStart(text_, end);
  }
  const std::optional<Selection> found = FindValueBehindColorWord(text_, scanFrom, table_);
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
