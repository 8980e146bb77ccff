#include "files/utf8.h"

#include <cstdint>
#include <cstring>

namespace tintel {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const std::size_t left = text.size() - pos;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char b = at(0);
  if (b < 0x80) return 1;
  if (b < 0xC2) return 0;
  if (b < 0xE0) return left >= 2 && IsContinuation(at(1)) ? 2 : 0;
  if (b < 0xF0) {
    if (left < 3 || !IsContinuation(at(1)) || !IsContinuation(at(2))) return 0;
    if (b == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (b == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b < 0xF5) {
    if (left < 4 || !IsContinuation(at(1)) || !IsContinuation(at(2)) || !IsContinuation(at(3)))
      return 0;
    if (b == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (b == 0xF4 && at(1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

bool IsKeptByteAt(std::string_view text, std::size_t pos) {
  if (text.size() - pos < 3) return false;
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  return static_cast<unsigned char>(text[pos]) == 0xED && b1 >= 0xB0 && b1 <= 0xB3 &&
         IsContinuation(static_cast<unsigned char>(text[pos + 2]));
}

unsigned char KeptByteAt(std::string_view text, std::size_t pos) {
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  const auto b2 = static_cast<unsigned char>(text[pos + 2]);
  return static_cast<unsigned char>(((b1 & 0x03) << 6) | (b2 & 0x3F));
}

std::size_t Utf8RunEnd(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  while (pos < n) {
    // Plain ASCII goes eight bytes at a time.
    while (n - pos >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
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
