#pragma once

// Colours as CSS writes them: 8-bit sRGB with an alpha, the colour spaces of the CSS colour
// functions, and the pieces of a function's text. Standard library only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintel {

// A colour literal's colour in 8-bit sRGB, as CSS Color 4 computes it.
struct CssColour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  double alpha = 1;
  // The literal lies outside sRGB (or beyond a channel's range) and was clipped to it.
  bool clipped = false;

  // The six-digit code, upper-case: "FF0000".
  std::string Code() const;
  // 0xRRGGBB.
  std::uint32_t Rgb() const { return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b; }
  friend bool operator==(const CssColour&, const CssColour&) = default;
};

// Each byte's value as a hexadecimal digit (0-9, A-F, a-f), or -1: one load where a test of
// the three ranges would branch on every digit of a page's random codes.
inline constexpr std::array<std::int8_t, 256> kHexDigitOfByte = [] {
  std::array<std::int8_t, 256> digits{};
  for (unsigned b = 0; b < 256; ++b) {
    digits[b] = static_cast<std::int8_t>(b >= '0' && b <= '9'   ? b - '0'
                                         : b >= 'A' && b <= 'F' ? b - 'A' + 10
                                         : b >= 'a' && b <= 'f' ? b - 'a' + 10
                                                                : -1);
  }
  return digits;
}();
inline int HexDigitOfByte(char c) { return kHexDigitOfByte[static_cast<unsigned char>(c)]; }

// A six-digit code (either case) as a colour, or nothing.
std::optional<CssColour> ColourOfCode(std::string_view code);

// The spaces of the colour functions.
enum class CssSpace { kRgb, kHsl, kHwb, kLab, kLch, kOklab, kOklch };

// What the three channels of a space are and how they map to and from sRGB.
struct CssChannel {
  bool hue = false;        // an angle: a number is degrees
  double percentOf = 100;  // the number that 100% stands for
};
struct CssSpaceRule {
  CssSpace space;
  std::array<CssChannel, 3> channels;
  // Channels (numbers; hues in degrees) to gamma-encoded sRGB, 0..1 where inside sRGB.
  std::array<double, 3> (*toSrgb)(const std::array<double, 3>&);
  // Gamma-encoded sRGB 0..1 to the channels.
  std::array<double, 3> (*fromSrgb)(const std::array<double, 3>&);
};
const CssSpaceRule& SpaceRuleOf(CssSpace space);

// sRGB in 0..1 (outside when out of gamut) to 8-bit, clipped with the flag set where clipping
// changed the result.
CssColour ClipToSrgb(const std::array<double, 3>& srgb, double alpha);

// One figure of a function as written.
enum class CssUnit { kNumber, kPercent, kDeg, kRad, kGrad, kTurn, kNone };
struct CssFigure {
  std::size_t start = 0;  // in the function's text
  std::size_t length = 0;
  double value = 0;  // the number as written (a percentage as its number, 50 for 50%)
  CssUnit unit = CssUnit::kNumber;
};

// A colour function's text cut into its pieces: name, three channels, an optional alpha, and
// whether the channels are separated by commas.
struct CssFunctionText {
  std::string_view name;
  std::array<CssFigure, 3> channels;
  std::optional<CssFigure> alpha;
  bool commas = false;
};

// Cuts text (the whole function, "rgb(" to ")") into its pieces; nothing for anything but
// three literal channels and an optional alpha (var(), calc(), comments, a wrong count of
// figures, mixed separators, numbers that are not finite).
std::optional<CssFunctionText> CutFunction(std::string_view text);

// The colour of a cut function in a space, or nothing where CSS would not take it
// (legacy comma syntax with none or mixed number and percentage channels, a unit where it
// does not belong).
std::optional<CssColour> FunctionColour(const CssFunctionText& cut, CssSpace space);

// The function written again for colour to, keeping its name, separators, units and alpha as
// written, each channel with the fewest decimals that read back as to's 8-bit colour.
std::optional<std::string> WriteFunction(std::string_view text, const CssFunctionText& cut,
                                         CssSpace space, const CssColour& to);

// A hex literal "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (the # included) as a colour.
std::optional<CssColour> HexColour(std::string_view text);

// The hex literal written again for colour to: as long as it was where to fits in that
// length (else 6 digits, or 8 with alpha), its alpha digits kept, its letters in the case
// they were written in (upper case where it had none and upperWithoutLetters is set).
std::string WriteHex(std::string_view text, const CssColour& to, bool upperWithoutLetters);

}  // namespace tintel
