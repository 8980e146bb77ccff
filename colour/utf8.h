#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tintel {

// The one UTF-8 decoder and encoder. Well-formed UTF-8 is decoded as Unicode defines it (no
// overlong forms, no surrogates, nothing past U+10FFFF); any other byte is a character of its
// own, a stray byte, which the encoder writes back as that byte.

// One character of a text: its value and how many bytes of the text it takes.
struct TextChar {
  char32_t value = 0;
  std::size_t length = 1;
};

// Values above the Unicode range stand for bytes that are not valid UTF-8.
inline constexpr char32_t kStrayByteBase = 0x110000;
inline constexpr bool IsStrayByte(char32_t value) { return value >= kStrayByteBase; }

inline constexpr bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character that begins at byte pos (pos < text.size()).
TextChar DecodeCharAt(std::string_view text, std::size_t pos);

// The length of the well-formed UTF-8 sequence at pos (1 to 4), or 0 when the bytes there
// are not one: a stray continuation byte, an overlong form, a surrogate, a value beyond
// U+10FFFF or a sequence cut short.
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const TextChar c = DecodeCharAt(text, pos);
  return IsStrayByte(c.value) ? 0 : c.length;
}

// PreviousCharStart where the byte before pos is a continuation byte.
std::size_t PreviousCharStartBehindContinuation(std::string_view text, std::size_t pos);

// Where the character that ends at byte pos begins (pos > 0).
inline std::size_t PreviousCharStart(std::string_view text, std::size_t pos) {
  if (!IsContinuationByte(static_cast<unsigned char>(text[pos - 1]))) return pos - 1;
  return PreviousCharStartBehindContinuation(text, pos);
}

// Appends a character value as UTF-8 (a stray byte as itself). Any value below U+110000 is
// written in the form of its size, surrogates included.
void AppendChar(std::string& out, char32_t value);

}  // namespace tintel
