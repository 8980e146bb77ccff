#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "colour/utf8.h"

namespace tintel {

// Upper-casing of UTF-8 text (as colour/utf8.h decodes it), one character for one. A byte that
// does not begin a valid UTF-8 sequence is a character of its own, is never changed, and equals
// only the same byte.

// The simple upper-case mapping of one character value; stray bytes and characters without a
// mapping stay as they are.
char32_t UpperCaseOfNonAscii(char32_t value);
inline char32_t UpperCaseOf(char32_t value) {
  if (value < 0x80) return (value >= 'a' && value <= 'z') ? value - ('a' - 'A') : value;
  return UpperCaseOfNonAscii(value);
}

// The upper-cased character that begins at byte pos; length counts bytes of text itself.
inline TextChar UpperCharAt(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return {UpperCaseOf(byte), 1};
  TextChar c = DecodeCharAt(text, pos);
  c.value = UpperCaseOfNonAscii(c.value);
  return c;
}

// The whole text upper-cased.
std::string UpperCase(std::string_view text);

// Eight bytes at a time, as loaded from the text: 0x80 in each byte that is an ASCII byte from
// lo to hi, 0 in every other (bytes of 0x80 and above never are).
constexpr std::uint64_t AsciiBytesBetween(std::uint64_t word, char lo, char hi) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const std::uint64_t low = word & ~kHighBits;
  const std::uint64_t atLeastLo = low + static_cast<std::uint64_t>(0x80 - lo) * kEveryByte;
  const std::uint64_t pastHi = low + static_cast<std::uint64_t>(0x80 - hi - 1) * kEveryByte;
  return atLeastLo & ~pastHi & ~word & kHighBits;
}

// The eight bytes with each ASCII letter a to z upper-cased; every other byte as it is.
constexpr std::uint64_t UpperAsciiLetters(std::uint64_t word) {
  return word ^ (AsciiBytesBetween(word, 'a', 'z') >> 2);
}

// The characters beyond ASCII whose upper case is an ASCII character.
std::span<const char32_t> CharactersUpperCasedToAscii();

// True when some non-ASCII character that begins with this byte upper-cases to the ASCII
// character target. Lets a scan for ASCII text skip bytes that cannot be part of a match.
bool LeadByteMayUpperTo(unsigned char lead, char target);

// True when some non-ASCII character that begins with this byte upper-cases to any ASCII
// character.
bool LeadByteMayUpperToAscii(unsigned char lead);

}  // namespace tintel
