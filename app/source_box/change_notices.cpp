#include "app/source_box/change_notices.h"

#include <algorithm>

namespace tintel {

void ChangeNotices::Gather(std::size_t position, std::size_t removed, std::size_t inserted) {
  length_ = length_ - removed + inserted;
  // Whatever was said of the lines of the change so far, these may need cutting.
  linesSettled_ = false;
  if (!gathered_) {
    gathered_ = TextChange{position, removed, inserted};
  } else {
    // The stretch grows to cover both; what lies past its end in the text as it is now lay
    // (inserted - removed) bytes earlier in the text as it was.
    TextChange& g = *gathered_;
    const std::size_t start = std::min(g.position, position);
    const std::size_t end = std::max(g.position + g.inserted, position + removed);
    const std::size_t endBefore = end - g.inserted + g.removed;
    g = TextChange{start, endBefore - start, end - start - removed + inserted};
  }
  if (scopes_ == 0 && !endQueued_) {
    endQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          endQueued_ = false;
          if (scopes_ == 0) ends_();
        },
        Qt::QueuedConnection);
  }
}

std::optional<TextChange> ChangeNotices::Take() {
  linesSettled_ = false;
  std::optional<TextChange> change = gathered_;
  gathered_.reset();
  return change;
}

}  // namespace tintel
