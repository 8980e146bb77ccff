#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintel {

class ColorTable;

// A screen colour: 0x00BBGGRR, red in the lowest byte.
using ScreenColour = std::uint32_t;

// Exactly six characters, each an ASCII upper-case letter or digit (letters beyond F pass).
bool IsColourCode(std::string_view text);

// Exactly six hexadecimal digits, in either case.
bool IsHexCode(std::string_view text);

// The swatch colour of a code: the code upper-cased, rearranged as 00 + BB + GG + RR
// (pieces cut as far as the text reaches) and read as hexadecimal up to the first
// character that is not a hexadecimal digit.
ScreenColour PaintColor(std::string_view code);

// What the before-colour fields show for a text returned by a search.
struct BeforeColour {
  std::string code;     // the text for txtB
  ScreenColour colour;  // the colour for cPicB
  double alpha = 1;     // below 1 (a CSS value's alpha): cPicB shows it over a checker pattern
};

// Whether an upper-cased value is shown as itself: it passes the code test and is no name of
// the table. A name is always shown as its table code, also one of six letters (YELLOW), which
// the code test alone would take for a code.
bool ShowsAsItself(std::string_view upper, const ColorTable& table);

// Nothing (fields unchanged) for an empty text; otherwise the upper-cased text when it shows as
// itself, else the table code of that name (empty when it is no name).
std::optional<BeforeColour> ShowBeforeColor(std::string_view found, const ColorTable& table);

// The after colour typed into txtA: spaces at both ends removed, full-width ASCII letters
// and digits (as an input method types them, U+FF10-FF19, U+FF21-FF3A, U+FF41-FF5A) taken
// as their ASCII forms, upper-cased.
std::string NormaliseCodeText(std::string_view text);

}  // namespace tintel
