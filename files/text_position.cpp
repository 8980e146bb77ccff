/*
 * Counts lines and characters over bytes that may hold invalid UTF-8. The counter keeps its place
 * between calls and moves only forward.
 */
#include "files/text_position.h"

#include "files/utf8.h"

namespace tintel {

std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
  // Tested first because these three bytes encode a surrogate, which is not well-formed UTF-8.
  if (IsKeptByteAt(text, pos)) return 3;
  const std::size_t length = Utf8SequenceLength(text, pos);
  return length == 0 ? 1 : length;
}

LineColumn LineColumnCounter::At(std::size_t pos) {
  if (pos > text_.size()) pos = text_.size();
  while (pos_ < pos) {
    const char c = text_[pos_];
    if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) {
      ++here_.line;
      here_.column = 1;
      ++pos_;
    } else if (c == '\r') {
      // The CR of a CR LF: the LF that follows ends the line.
      ++here_.column;
      ++pos_;
    } else {
      ++here_.column;
      pos_ += static_cast<unsigned char>(c) < 0x80 ? 1 : CharLengthAt(text_, pos_);
    }
  }
  return here_;
}

}  // namespace tintel
