#pragma once

namespace tintel {

// The value of a hexadecimal digit, 0-9, A-F or a-f, or -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
  return -1;
}

constexpr bool IsHexDigit(char32_t c) { return HexDigitValue(c) >= 0; }

}  // namespace tintel
