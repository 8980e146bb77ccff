#include "files/text_position.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "files/utf8.h"

namespace tintel {

std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
  // Tested first because these three bytes encode a surrogate, which is not well-formed UTF-8.
  if (IsKeptByteAt(text, pos)) return 3;
  const std::size_t length = Utf8SequenceLength(text, pos);
  return length == 0 ? 1 : length;
}

namespace {

// CharLengthAt for a byte from 0x80 up, the two- and three-byte characters of most pages told
// without a call: a lead byte that begins only well-formed sequences, and its continuation
// bytes. E0 and ED (whose second byte is limited, and where the kept bytes lie) and the rest
// take the general way.
std::size_t NonAsciiLengthAt(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (at(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = at(pos);
  if (lead >= 0xC2 && lead <= 0xDF && continuation(pos + 1)) return 2;
  if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && continuation(pos + 1) &&
      continuation(pos + 2))
    return 3;
  return CharLengthAt(text, pos);
}

}  // namespace

LineColumn LineColumnCounter::At(std::size_t pos) {
  if (pos > text_.size()) pos = text_.size();
  while (pos_ < pos) {
    // Eight plain ASCII bytes without a CR: eight columns, or the lines their LFs end and the
    // columns after the last of them.
    if (pos - pos_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text_.data() + pos_, 8);
      constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
      constexpr std::uint64_t kLows = kOnes * 0x7F;
      // 0x80 in each byte of an ASCII word that is 0, exactly (no borrow between bytes).
      const auto zeroBytes = [](std::uint64_t w) { return ~(((w & kLows) + kLows) | w) & kHighs; };
      if ((word & kHighs) == 0 && zeroBytes(word ^ (kOnes * '\r')) == 0) {
        const std::uint64_t ends = zeroBytes(word ^ (kOnes * '\n'));
        pos_ += 8;
        if (ends == 0) {
          here_.column += 8;
          continue;
        }
        here_.line += static_cast<std::size_t>(std::popcount(ends));
        // The last LF is the byte marked last in the text.
        const int after = std::endian::native == std::endian::little ? std::countl_zero(ends)
                                                                     : std::countr_zero(ends) - 7;
        here_.column = 1 + static_cast<std::size_t>(after) / 8;
        continue;
      }
    }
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
      pos_ += static_cast<unsigned char>(c) < 0x80 ? 1 : NonAsciiLengthAt(text_, pos_);
    }
  }
  return here_;
}

}  // namespace tintel
