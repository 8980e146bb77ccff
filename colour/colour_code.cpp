/*
 * Tells colour codes from colour names and turns a code into the number a swatch is painted with.
 * ShowBeforeColor upper-cases a found text, keeps it or swaps it for its table code as
 * ShowsAsItself decides, and paints the result with PaintColor. NormaliseCodeText prepares typed
 * text instead. The functions keep no state between calls, and the code test expects text already
 * upper-cased, since a lower-case letter fails it.
 */
#include "colour/colour_code.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "colour/color_table.h"
#include "colour/hex_digit.h"
#include "colour/upper_case.h"
#include "colour/utf8.h"

namespace tintel {

namespace {

bool IsCodeChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::vector<char32_t> Characters(std::string_view text) {
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const TextChar c = DecodeCharAt(text, pos);
    chars.push_back(c.value);
    pos += c.length;
  }
  return chars;
}

// Full-width letters and digits lie 0xFEE0 above their ASCII forms.
bool IsFullWidthAlphanumeric(char32_t c) {
  return (c >= U'\uFF10' && c <= U'\uFF19') || (c >= U'\uFF21' && c <= U'\uFF3A') ||
         (c >= U'\uFF41' && c <= U'\uFF5A');
}

std::string NarrowFullWidthAlphanumerics(std::string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const TextChar c = DecodeCharAt(text, pos);
    if (IsFullWidthAlphanumeric(c.value)) {
      // U+FF21 less 0xFEE0 is 0x41, the letter A; every result is ASCII, so the cast to char loses
      // nothing.
      narrow.push_back(static_cast<char>(c.value - 0xFEE0));
    } else {
      narrow.append(text.substr(pos, c.length));
    }
    pos += c.length;
  }
  return narrow;
}

}  // namespace

bool IsColourCode(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (!IsCodeChar(c)) return false;
  }
  return true;
}

// For 12G456 the digits run 0, 0, 5, 6, G, so reading stops at G and the result is 0x56.
ScreenColour PaintColor(std::string_view code) {
  // Six ASCII characters, as nearly every value is written, without the general case's copies.
  if (code.size() == 6 && std::none_of(code.begin(), code.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass
        // as ASCII.
        return static_cast<unsigned char>(c) >= 0x80;
      })) {
    const char order[] = {'0', '0', code[4], code[5], code[2], code[3], code[0], code[1]};
    ScreenColour value = 0;
    for (const char c : order) {
      const int digit = HexDigitValue(static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 32 : c));
      if (digit < 0) break;
      value = (value << 4) | static_cast<ScreenColour>(digit);
    }
    return value;
  }
  const std::vector<char32_t> s = Characters(UpperCase(code));
  const std::size_t n = s.size();
  // "00", the last two, the third and fourth, the first two: each piece as far as s reaches.
  std::vector<char32_t> digits{'0', '0'};
  // Clamping from first keeps n - from from wrapping round when the text ends before the piece.
  auto piece = [&](std::size_t from, std::size_t count) {
    from = std::min(from, n);
    count = std::min(count, n - from);
    digits.insert(digits.end(), s.begin() + static_cast<std::ptrdiff_t>(from),
                  s.begin() + static_cast<std::ptrdiff_t>(from + count));
  };
  // For ABC the pieces are BC, C and AB, which read as 0x0BCCAB.
  piece(n - std::min<std::size_t>(n, 2), 2);
  piece(2, 2);
  piece(0, 2);
  ScreenColour value = 0;
  for (char32_t c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    value = (value << 4) | static_cast<ScreenColour>(digit);
  }
  return value;
}

bool ShowsAsItself(std::string_view upper, const ColorTable& table) {
  return IsColourCode(upper) && !table.FindName(upper);
}

bool IsHexCode(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return IsHexDigit(static_cast<unsigned char>(c));
         });
}

std::optional<BeforeColour> ShowBeforeColor(std::string_view found, const ColorTable& table) {
  std::string s = UpperCase(found);
  if (s.empty()) return std::nullopt;
  // A text that is no name becomes empty here and is painted 0, yet a BeforeColour is still
  // returned.
  if (!ShowsAsItself(s, table)) s = ColorNameToCode(s, table);
  const ScreenColour colour = PaintColor(s);
  return BeforeColour{std::move(s), colour};
}

std::string NormaliseCodeText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Only spaces, or nothing at all, gives an empty string.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return UpperCase(NarrowFullWidthAlphanumerics(text.substr(first, last - first + 1)));
}

}  // namespace tintel
