#pragma once

// The few character classes CSS's own syntax is read with: its white space and ASCII letters,
// compared without regard to ASCII case as CSS compares keywords, function names and units.

#include <cstddef>
#include <string_view>

namespace tintel {

inline bool IsCssSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Whether text equals lower (written in lower case) but for the case of its ASCII letters.
inline bool EqualsAsciiLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace tintel
