#pragma once

#include <cstddef>
#include <string_view>

namespace tintel {

// Characters of the source text as the text box counts them: a valid UTF-8 sequence, a kept
// undecodable byte (U+DC00..U+DCFF, see CodePage) or any other invalid byte is one character.
std::size_t CharLengthAt(std::string_view text, std::size_t pos);

// Line and column of a byte position, both from 1; the column counts characters. Lines end
// at LF, CR LF or a lone CR.
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Walks a text forward once, so that the positions of many values in order cost one pass.
class LineColumnCounter {
 public:
  explicit LineColumnCounter(std::string_view text) : text_(text) {}

  // Line and column of pos; pos must not lie before the position asked for last.
  LineColumn At(std::size_t pos);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  LineColumn here_;
};

}  // namespace tintel
