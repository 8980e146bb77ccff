#pragma once

#include <cstddef>
#include <string_view>

namespace tintel {

class TxtSrc;

// Whether the document's text differs from what its file held when it was last opened or
// saved. Changes are only noted as they come; the text itself is compared, as a hash beside
// the saved one, when the question is asked, so a text brought back to the saved one (the
// box's undo, 変更前に戻す, typing it again) counts as unchanged.
class SavedText {
 public:
  explicit SavedText(TxtSrc& box);

  // The box's text is what the file holds now.
  void Mark();
  bool Differs();

 private:
  static std::size_t HashOf(std::string_view text);

  TxtSrc& box_;
  std::size_t size_ = 0;
  std::size_t hash_ = HashOf({});
  bool changed_ = false;  // a change came since the text last equalled the saved one
};

}  // namespace tintel
