/*
 * Recognises and unpacks bytes that were kept in the text as three-byte surrogates, and finds how
 * far well-formed UTF-8 reaches.
 */
#include "files/utf8.h"

#include <cstdint>
#include <cstring>

namespace tintel {

bool IsKeptByteAt(std::string_view text, std::size_t pos) {
  // pos must not exceed the size, or the unsigned subtraction wraps.
  if (text.size() - pos < 3) return false;
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  return static_cast<unsigned char>(text[pos]) == 0xED && b1 >= 0xB0 && b1 <= 0xB3 &&
         IsContinuationByte(static_cast<unsigned char>(text[pos + 2]));
}

unsigned char KeptByteAt(std::string_view text, std::size_t pos) {
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  const auto b2 = static_cast<unsigned char>(text[pos + 2]);
  // ED B2 80 gives (2 << 6) | 0, the byte 0x80.
  return static_cast<unsigned char>(((b1 & 0x03) << 6) | (b2 & 0x3F));
}

std::size_t Utf8RunEnd(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  while (pos < n) {
    // Plain ASCII goes eight bytes at a time.
    while (n - pos >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      // A set top bit marks a non-ASCII byte among the eight; the sequence step below takes over.
      if (word & 0x8080808080808080ULL) break;
      pos += 8;
    }
    if (pos >= n) break;
    const std::size_t length = Utf8SequenceLength(text, pos);
    if (length == 0) break;
    pos += length;
  }
  return pos;
}

}  // namespace tintel
