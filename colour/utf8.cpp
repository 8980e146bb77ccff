/*
 * Turns UTF-8 bytes into character values and back. Decoding gives either a whole well-formed
 * sequence or a single stray byte, so a scan that adds the returned length always moves on, and
 * encoding the value again gives the same bytes. Stepping backwards looks for a lead byte and
 * decodes forward from it, so that it agrees with the decoder on where a character begins.
 */
#include "colour/utf8.h"

namespace tintel {

TextChar DecodeCharAt(std::string_view text, std::size_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = s[0];
  // Byte 0xFF, for example, becomes the value 0x1100FF with length 1.
  const TextChar stray{kStrayByteBase + b0, 1};
  if (b0 < 0x80) return {b0, 1};
  // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms, and
  // leads above 0xF4 would pass U+10FFFF.
  if (b0 < 0xC2 || b0 > 0xF4) return stray;
  if (b0 < 0xE0) {
    if (left < 2 || !IsContinuationByte(s[1])) return stray;
    // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (s[1] & 0x3F)), 2};
  }
  // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
  const unsigned char lo = (b0 == 0xE0) ? 0xA0 : (b0 == 0xF0) ? 0x90 : 0x80;
  const unsigned char hi = (b0 == 0xED) ? 0x9F : (b0 == 0xF4) ? 0x8F : 0xBF;
  if (left < 2 || s[1] < lo || s[1] > hi) return stray;
  if (b0 < 0xF0) {
    if (left < 3 || !IsContinuationByte(s[2])) return stray;
    return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F)), 3};
  }
  if (left < 4 || !IsContinuationByte(s[2]) || !IsContinuationByte(s[3])) return stray;
  return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) |
                                (s[3] & 0x3F)),
          4};
}

std::size_t PreviousCharStartBehindContinuation(std::string_view text, std::size_t pos) {
  const std::size_t last = pos - 1;
  // A continuation byte belongs to the character of the nearest lead byte before it only when
  // that lead byte decodes to a character ending exactly here; otherwise it stands alone.
  for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
    const std::size_t start = pos - back;
    const auto byte = static_cast<unsigned char>(text[start]);
    if (IsContinuationByte(byte)) continue;
    // With C3 A9 A9 and pos 3, the lead is found at back 3 but decodes to length 2, so the last
    // byte stands alone and 2 is returned.
    return DecodeCharAt(text, start).length == back ? start : last;
  }
  return last;
}

void AppendChar(std::string& out, char32_t value) {
  // Tested first, since a stray value is also above 0xFFFF and would otherwise be written as four
  // bytes.
  if (IsStrayByte(value)) {
    out.push_back(static_cast<char>(value - kStrayByteBase));
  } else if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

}  // namespace tintel
