/*
 * Keeps only the size and hash of the saved text, so asking for a difference needs no second copy
 * of the document.
 */
#include "app/palette/saved_text.h"

#include <functional>

#include "app/source_box/txt_src.h"

namespace tintel {

SavedText::SavedText(TxtSrc& box) : box_(box) {
  QObject::connect(&box_, &TxtSrc::changed, &box_,
                   [this](std::size_t, std::size_t, std::size_t) { changed_ = true; });
}

std::size_t SavedText::HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

void SavedText::Mark() {
  const std::string_view text = box_.Text();
  size_ = text.size();
  hash_ = HashOf(text);
  changed_ = false;
}

bool SavedText::Differs() {
  if (!changed_) return false;
  const std::string_view text = box_.Text();
  // The size goes first: texts of different length are told apart without hashing.
  if (text.size() != size_ || HashOf(text) != hash_) return true;
  // Equal again, so later calls return at once until the next change.
  changed_ = false;
  return false;
}

}  // namespace tintel
