/*
 * Reads CSS colour text, both functions and hex, into 8-bit sRGB colours, and writes another
 * colour back in the form the text already has. CutFunction splits a function into figures that
 * remember their positions, FunctionColour takes them through the rule of the colour space to
 * sRGB, and ClipToSrgb rounds the result to bytes. WriteFunction goes the other way with the same
 * rule, then reads its own output again to prove that it gives the wanted colour. It therefore
 * needs the very text that its CutFunction result was cut from. Apart from constant tables nothing
 * is shared between calls.
 */
#include "colour/css_colour.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

#include "colour/css_text.h"

namespace tintel {

namespace {

using Triple = std::array<double, 3>;

// The matrices are stored by rows. In nested calls the inner matrix is applied first, so the order
// of a chain reads from right to left.
Triple Multiply(const std::array<Triple, 3>& m, const Triple& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// sRGB's transfer function, extended to negative values as CSS Color 4 does.
double ToLinear(double c) {
  // The curve is applied to the magnitude and the sign put back, because std::pow of a negative
  // base with a fractional exponent is NaN. Values outside 0 to 1 pass through and are dealt with
  // in ClipToSrgb.
  const double a = std::abs(c);
  const double linear = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
  return std::copysign(linear, c);
}
double FromLinear(double c) {
  const double a = std::abs(c);
  const double encoded = a > 0.0031308 ? 1.055 * std::pow(a, 1 / 2.4) - 0.055 : 12.92 * a;
  return std::copysign(encoded, c);
}
Triple ToLinear(const Triple& c) { return {ToLinear(c[0]), ToLinear(c[1]), ToLinear(c[2])}; }
Triple FromLinear(const Triple& c) {
  return {FromLinear(c[0]), FromLinear(c[1]), FromLinear(c[2])};
}

// The matrices of CSS Color 4's sample code: linear sRGB and XYZ (D65), Bradford adaptation
// between D65 and D50, and Oklab's two matrices.
constexpr std::array<Triple, 3> kLinearSrgbToXyz = {{
    {0.41239079926595934, 0.357584339383878, 0.1804807884018343},
    {0.21263900587151027, 0.715168678767756, 0.07219231536073371},
    {0.01933081871559182, 0.11919477979462598, 0.9505321522496607},
}};
// Must stay the inverse of kLinearSrgbToXyz: reading a lab() figure uses this one and writing uses
// the other, and WriteFunction accepts only output that reads back as the same colour.
constexpr std::array<Triple, 3> kXyzToLinearSrgb = {{
    {3.2409699419045226, -1.537383177570094, -0.4986107602930034},
    {-0.9692436362808796, 1.8759675015077202, 0.04155505740717559},
    {0.05563007969699366, -0.20397695888897652, 1.0569715142428786},
}};
constexpr std::array<Triple, 3> kD65ToD50 = {{
    {1.0479297925449969, 0.022946870601609652, -0.05019226628920524},
    {0.02962780877005599, 0.9904344267538799, -0.017073799063418826},
    {-0.009243040646204504, 0.015055191490298152, 0.7518742814281371},
}};
constexpr std::array<Triple, 3> kD50ToD65 = {{
    {0.955473421488075, -0.02309845494876471, 0.06325924320057072},
    {-0.0283697093338637, 1.0099953980813041, 0.021041441191917323},
    {0.012314014864481998, -0.020507649298898964, 1.330365926242124},
}};
// The Oklab path goes straight from linear sRGB to its own cone values, so it needs neither XYZ
// nor the D50 adaptation that Lab does.
constexpr std::array<Triple, 3> kLinearSrgbToLms = {{
    {0.4122214708, 0.5363325363, 0.0514459929},
    {0.2119034982, 0.6806995451, 0.1073969566},
    {0.0883024619, 0.2817188376, 0.6299787005},
}};
constexpr std::array<Triple, 3> kLmsToOklab = {{
    {0.2104542553, 0.7936177850, -0.0040720468},
    {1.9779984951, -2.4285922050, 0.4505937099},
    {0.0259040371, 0.7827717662, -0.8086757660},
}};
constexpr std::array<Triple, 3> kOklabToLms = {{
    {1.0, 0.3963377774, 0.2158037573},
    {1.0, -0.1055613458, -0.0638541728},
    {1.0, -0.0894841775, -1.2914855480},
}};
constexpr std::array<Triple, 3> kLmsToLinearSrgb = {{
    {4.0767416621, -3.3077115913, 0.2309699292},
    {-1.2684380046, 2.6097574011, -0.3413193965},
    {-0.0041960863, -0.7034186147, 1.7076147010},
}};

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// D50's white point, as CSS Color 4 gives it.
constexpr Triple kD50White = {0.3457 / 0.3585, 1.0, (1.0 - 0.3457 - 0.3585) / 0.3585};

Triple RgbToSrgb(const Triple& c) { return {c[0] / 255, c[1] / 255, c[2] / 255}; }
Triple SrgbToRgb(const Triple& c) { return {c[0] * 255, c[1] * 255, c[2] * 255}; }

// Brings any angle into 0 to 360. fmod keeps the sign of its argument, so -30 stays -30 and needs
// the added turn to become 330, while 750 becomes 30.
double Hue(double h) {
  const double m = std::fmod(h, 360.0);
  return m < 0 ? m + 360 : m;
}

Triple HslToSrgb(const Triple& c) {
  const double h = Hue(c[0]);
  const double s = c[1] / 100;
  const double l = c[2] / 100;
  // One formula serves all three channels, each reading the hue circle (12 steps of 30 degrees) at
  // its own offset. For hue 120, saturation 100 and lightness 50, a is 0.5: f(0) has k = 4 and
  // gives 0, f(8) has k = 0 and gives 1, f(4) has k = 8 and gives 0, which is pure green.
  auto f = [&](double n) {
    const double k = std::fmod(n + h / 30, 12.0);
    const double a = s * std::min(l, 1 - l);
    return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  return {f(0), f(8), f(4)};
}

Triple SrgbToHsl(const Triple& c) {
  const double mx = std::max({c[0], c[1], c[2]});
  const double mn = std::min({c[0], c[1], c[2]});
  const double l = (mx + mn) / 2;
  const double d = mx - mn;
  double h = 0;
  double s = 0;
  // For a grey d is zero and would be a divisor below, so hue and saturation stay 0.
  if (d != 0) {
    // With channels from 0 to 1 that differ, l lies strictly between 0 and 1. The test matters for
    // channels outside that range, such as 1.5 and 0.5, where l is 1 and the divisor would be
    // zero.
    s = (l == 0 || l == 1) ? 0 : (mx - l) / std::min(l, 1 - l);
    if (mx == c[0]) {
      // Between red and magenta green is below blue and the quotient is negative, so 6 sixths are
      // added: (1, 0, 0.5) gives -0.5 + 6 = 5.5, which is 330 degrees.
      h = (c[1] - c[2]) / d + (c[1] < c[2] ? 6 : 0);
    } else if (mx == c[1]) {
      h = (c[2] - c[0]) / d + 2;
    } else {
      h = (c[0] - c[1]) / d + 4;
    }
    h *= 60;
  }
  return {h, s * 100, l * 100};
}

Triple HwbToSrgb(const Triple& c) {
  const double w = c[1] / 100;
  const double b = c[2] / 100;
  // Whiteness and blackness that fill the whole colour leave no room for the hue, and only their
  // proportion counts: 60% and 60% give 0.6 / 1.2 = 0.5. Without this branch the factor 1 - w - b
  // below would turn negative.
  if (w + b >= 1) {
    const double grey = w / (w + b);
    return {grey, grey, grey};
  }
  // The pure hue is squeezed into the range between whiteness and 1 - blackness. Hue 0 with 20%
  // and 30% starts as (1, 0, 0) and becomes (0.7, 0.2, 0.2).
  Triple rgb = HslToSrgb({c[0], 100, 50});
  for (double& v : rgb) v = v * (1 - w - b) + w;
  return rgb;
}

Triple SrgbToHwb(const Triple& c) {
  const Triple hsl = SrgbToHsl(c);
  const double w = std::min({c[0], c[1], c[2]});
  const double b = 1 - std::max({c[0], c[1], c[2]});
  return {hsl[0], w * 100, b * 100};
}

Triple LabToSrgb(const Triple& c) {
  constexpr double kappa = 24389.0 / 27;
  constexpr double epsilon = 216.0 / 24389;
  // f1 comes from lightness alone; a and b move f0 and f2 away from it, so with a and b at zero
  // all three are equal and the result is a neutral grey.
  const double f1 = (c[0] + 16) / 116;
  const double f0 = c[1] / 500 + f1;
  const double f2 = f1 - c[2] / 200;
  const double x = std::pow(f0, 3) > epsilon ? std::pow(f0, 3) : (116 * f0 - 16) / kappa;
  // kappa * epsilon is 8, so a lightness up to 8 takes the straight segment and anything above it
  // the cube.
  const double y = c[0] > kappa * epsilon ? std::pow((c[0] + 16) / 116, 3) : c[0] / kappa;
  const double z = std::pow(f2, 3) > epsilon ? std::pow(f2, 3) : (116 * f2 - 16) / kappa;
  const Triple d50 = {x * kD50White[0], y * kD50White[1], z * kD50White[2]};
  // Undoes the steps of SrgbToLab in reverse order: D50 to D65, XYZ to linear sRGB, then the
  // transfer function.
  return FromLinear(Multiply(kXyzToLinearSrgb, Multiply(kD50ToD65, d50)));
}

Triple SrgbToLab(const Triple& c) {
  constexpr double kappa = 24389.0 / 27;
  constexpr double epsilon = 216.0 / 24389;
  const Triple d50 = Multiply(kD65ToD50, Multiply(kLinearSrgbToXyz, ToLinear(c)));
  Triple f;
  for (std::size_t i = 0; i < 3; ++i) {
    const double v = d50[i] / kD50White[i];
    // The two branches meet at epsilon, where both give 24 / 116, so there is no jump between dark
    // and light colours.
    f[i] = v > epsilon ? std::cbrt(v) : (kappa * v + 16) / 116;
  }
  return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

// Works for Lab and Oklab alike, since lightness passes through untouched and only chroma and hue
// (in degrees) become a and b.
Triple PolarToLab(const Triple& c) {
  const double h = c[2] / kDegreesPerRadian;
  return {c[0], c[1] * std::cos(h), c[1] * std::sin(h)};
}
Triple LabToPolar(const Triple& c) {
  // atan2 answers from -180 to 180, which Hue then moves into 0 to 360: a = 0 with b = -1 is -90
  // and becomes 270.
  const double h = std::atan2(c[2], c[1]) * kDegreesPerRadian;
  return {c[0], std::hypot(c[1], c[2]), Hue(h)};
}

Triple LchToSrgb(const Triple& c) { return LabToSrgb(PolarToLab(c)); }
Triple SrgbToLch(const Triple& c) { return LabToPolar(SrgbToLab(c)); }

Triple OklabToSrgb(const Triple& c) {
  Triple lms = Multiply(kOklabToLms, c);
  for (double& v : lms) v = v * v * v;
  return FromLinear(Multiply(kLmsToLinearSrgb, lms));
}
Triple SrgbToOklab(const Triple& c) {
  Triple lms = Multiply(kLinearSrgbToLms, ToLinear(c));
  // cbrt, unlike pow with 1/3, accepts the negative values that colours outside sRGB can produce.
  for (double& v : lms) v = std::cbrt(v);
  return Multiply(kLmsToOklab, lms);
}

Triple OklchToSrgb(const Triple& c) { return OklabToSrgb(PolarToLab(c)); }
Triple SrgbToOklch(const Triple& c) { return LabToPolar(SrgbToOklab(c)); }

// The 0 is never used as a scale when reading, because ChannelValue refuses a percentage for a hue
// before it looks at percentOf.
constexpr CssChannel kHueChannel{true, 0};
// percentOf is the channel's number at 100%, so 50% of a Scaled(255) channel is 127.5 and 50% of a
// Scaled(0.4) channel is 0.2.
constexpr CssChannel Scaled(double percentOf) { return {false, percentOf}; }

// Each row holds the scales of the three channels in written order, then the conversions to and
// from sRGB, which must be inverses of each other. The rgb row has to stay first, as SpaceRuleOf
// falls back to the front.
const std::array<CssSpaceRule, 7> kSpaceRules = {{
    {CssSpace::kRgb, {Scaled(255), Scaled(255), Scaled(255)}, RgbToSrgb, SrgbToRgb},
    {CssSpace::kHsl, {kHueChannel, Scaled(100), Scaled(100)}, HslToSrgb, SrgbToHsl},
    {CssSpace::kHwb, {kHueChannel, Scaled(100), Scaled(100)}, HwbToSrgb, SrgbToHwb},
    {CssSpace::kLab, {Scaled(100), Scaled(125), Scaled(125)}, LabToSrgb, SrgbToLab},
    {CssSpace::kLch, {Scaled(100), Scaled(150), kHueChannel}, LchToSrgb, SrgbToLch},
    {CssSpace::kOklab, {Scaled(1), Scaled(0.4), Scaled(0.4)}, OklabToSrgb, SrgbToOklab},
    {CssSpace::kOklch, {Scaled(1), Scaled(0.4), kHueChannel}, OklchToSrgb, SrgbToOklch},
}};

// A CSS number at pos ([+-] digits [. digits] [e [+-] digits]), its end, or nothing.
std::optional<std::pair<double, std::size_t>> NumberAt(std::string_view text, std::size_t pos) {
  std::size_t at = pos;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t digitsFrom = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  bool any = at > digitsFrom;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A point needs digits after it, so "5." is refused while ".5" is a number.
    if (at == fraction) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  // The e belongs to the number only when digits follow it. "2e3" is 2000, but in "2em" the scan
  // stops after the 2 and leaves "em" for FigureAt to judge as a unit.
  if (at + 1 < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exp = at + 1;
    if (text[exp] == '+' || text[exp] == '-') ++exp;
    if (exp < text.size() && text[exp] >= '0' && text[exp] <= '9') {
      at = exp;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
  }
  // from_chars takes no leading plus.
  const std::size_t from = text[pos] == '+' ? pos + 1 : pos;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + from, text.data() + at, value);
  // A number too large for a double, such as 1e999, makes from_chars report an error and is
  // refused here, so later steps get finite figures only.
  if (error != std::errc() || end != text.data() + at || !std::isfinite(value)) return std::nullopt;
  return std::pair{value, at};
}

// One figure at pos: a number with its unit, or none.
std::optional<CssFigure> FigureAt(std::string_view text, std::size_t pos) {
  CssFigure figure;
  figure.start = pos;
  // The character after the word is checked so that a longer word beginning with "none" is not
  // taken for it.
  if (pos + 4 <= text.size() && EqualsAsciiLower(text.substr(pos, 4), "none") &&
      (pos + 4 == text.size() || !IsAsciiLetter(text[pos + 4]))) {
    figure.length = 4;
    figure.unit = CssUnit::kNone;
    return figure;
  }
  const auto number = NumberAt(text, pos);
  if (!number) return std::nullopt;
  figure.value = number->first;
  std::size_t at = number->second;
  if (at < text.size() && text[at] == '%') {
    figure.unit = CssUnit::kPercent;
    ++at;
  } else {
    const std::size_t unitFrom = at;
    while (at < text.size() && IsAsciiLetter(text[at])) ++at;
    // The whole run of letters is compared, so "12px" is refused rather than read as 12 with
    // something left over.
    const std::string_view unit = text.substr(unitFrom, at - unitFrom);
    if (unit.empty()) {
      figure.unit = CssUnit::kNumber;
    } else if (EqualsAsciiLower(unit, "deg")) {
      figure.unit = CssUnit::kDeg;
    } else if (EqualsAsciiLower(unit, "rad")) {
      figure.unit = CssUnit::kRad;
    } else if (EqualsAsciiLower(unit, "grad")) {
      figure.unit = CssUnit::kGrad;
    } else if (EqualsAsciiLower(unit, "turn")) {
      figure.unit = CssUnit::kTurn;
    } else {
      return std::nullopt;
    }
  }
  figure.length = at - pos;
  return figure;
}

bool IsAngle(CssUnit unit) {
  return unit == CssUnit::kDeg || unit == CssUnit::kRad || unit == CssUnit::kGrad ||
         unit == CssUnit::kTurn;
}

// Used both ways: ChannelValue multiplies by it and WriteFunction divides, so 0.5turn reads as 180
// and 180 is written as 0.5turn. Degrees themselves take the default of 1.
double DegreesPer(CssUnit unit) {
  switch (unit) {
    case CssUnit::kRad:
      return kDegreesPerRadian;
    case CssUnit::kGrad:
      return 0.9;
    case CssUnit::kTurn:
      return 360;
    default:
      return 1;
  }
}

// The channel's number (hues in degrees) from a figure, or nothing where it does not fit.
std::optional<double> ChannelValue(const CssFigure& figure, const CssChannel& channel) {
  switch (figure.unit) {
    case CssUnit::kNone:
      // none counts as zero here; FunctionColour refuses it separately in the comma syntax.
      return 0.0;
    case CssUnit::kNumber:
      return figure.value;
    case CssUnit::kPercent:
      if (channel.hue) return std::nullopt;
      return figure.value * channel.percentOf / 100;
    // What remains are the angle units, which only a hue may carry. A bare number was accepted
    // above for every channel and means degrees in a hue.
    default:
      if (!channel.hue) return std::nullopt;
      return figure.value * DegreesPer(figure.unit);
  }
}

}  // namespace

// Always six upper-case digits without a '#', and the alpha is not part of them: 255, 128, 0 gives
// "FF8000".
std::string CssColour::Code() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string code(6, '0');
  const std::uint8_t channels[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    code[2 * i] = kDigits[channels[i] >> 4];
    code[2 * i + 1] = kDigits[channels[i] & 15];
  }
  return code;
}

std::optional<CssColour> ColourOfCode(std::string_view code) {
  if (code.size() != 6) return std::nullopt;
  int digits[6];
  int bad = 0;
  for (int i = 0; i < 6; ++i) {
    digits[i] = HexDigitOfByte(code[static_cast<std::size_t>(i)]);
    // A negative digit marks a character that is no hex digit. OR keeps the sign bit of any of
    // them, so one test after the loop covers all six.
    bad |= digits[i];
  }
  if (bad < 0) return std::nullopt;
  return CssColour{static_cast<std::uint8_t>(digits[0] * 16 + digits[1]),
                   static_cast<std::uint8_t>(digits[2] * 16 + digits[3]),
                   static_cast<std::uint8_t>(digits[4] * 16 + digits[5]), 1, false};
}

const CssSpaceRule& SpaceRuleOf(CssSpace space) {
  for (const CssSpaceRule& rule : kSpaceRules) {
    if (rule.space == space) return rule;
  }
  return kSpaceRules.front();
}

CssColour ClipToSrgb(const std::array<double, 3>& srgb, double alpha) {
  CssColour colour;
  std::uint8_t* channels[3] = {&colour.r, &colour.g, &colour.b};
  for (int i = 0; i < 3; ++i) {
    // Channels are judged by the byte they round to: 1.001 scales to 255.255 and is plain 255,
    // while 1.01 scales to 257.55 and is marked as clipped before it becomes 255.
    const double scaled = srgb[i] * 255;
    // A channel a hair outside sRGB from rounding in the maths is inside once rounded.
    if (scaled < -0.5 || scaled >= 255.5 || std::isnan(scaled)) colour.clipped = true;
    // NaN has to be replaced before the rounding, because clamp would hand it on and lround has no
    // defined result for it.
    const double clamped = std::isnan(scaled) ? 0 : std::clamp(scaled, 0.0, 255.0);
    *channels[i] = static_cast<std::uint8_t>(std::lround(clamped));
  }
  colour.alpha = std::clamp(alpha, 0.0, 1.0);
  return colour;
}

std::optional<CssFunctionText> CutFunction(std::string_view text) {
  const std::size_t open = text.find('(');
  // find on an empty text gives npos, so the test stops before back() is reached. An opening
  // bracket at position 0 means there is no function name.
  if (open == std::string_view::npos || open == 0 || text.back() != ')') return std::nullopt;
  CssFunctionText cut;
  cut.name = text.substr(0, open);
  const std::size_t close = text.size() - 1;
  std::size_t pos = open + 1;
  auto skipSpaces = [&] {
    while (pos < close && IsCssSpace(text[pos])) ++pos;
  };
  std::array<CssFigure, 4> figures;
  std::size_t count = 0;
  bool slash = false;
  enum class Separator { kUnknown, kCommas, kSpaces } separator = Separator::kUnknown;
  skipSpaces();
  while (true) {
    if (count == 4) return std::nullopt;
    // The text is shortened at its end only, which hides the closing bracket while positions still
    // count from the start of the whole text, as WriteFunction needs.
    const auto figure = FigureAt(text.substr(0, close), pos);
    if (!figure) return std::nullopt;
    figures[count++] = *figure;
    pos = figure->start + figure->length;
    const std::size_t figureEnd = pos;
    skipSpaces();
    if (pos == close) break;
    const char c = text[pos];
    if (c == ',') {
      // The first separator settles the syntax: a comma after figures parted by spaces is refused,
      // and so is the reverse below.
      if (separator == Separator::kSpaces || slash) return std::nullopt;
      separator = Separator::kCommas;
      ++pos;
      skipSpaces();
    } else if (c == '/') {
      // The slash may stand only after the third figure of the space syntax, and only once.
      if (separator == Separator::kCommas || slash || count != 3) return std::nullopt;
      separator = Separator::kSpaces;
      slash = true;
      ++pos;
      skipSpaces();
    } else {
      // Reached when another figure seems to follow directly. At least one space must have been
      // skipped, so "1-2" is not read as two figures, and nothing may follow the alpha after a
      // slash.
      if (separator == Separator::kCommas || pos == figureEnd || slash) return std::nullopt;
      separator = Separator::kSpaces;
    }
  }
  if (count < 3) return std::nullopt;
  // Four figures: the fourth is the alpha, after a comma or a slash.
  if (count == 4 && separator == Separator::kSpaces && !slash) return std::nullopt;
  if (slash && count != 4) return std::nullopt;
  cut.commas = separator == Separator::kCommas;
  for (std::size_t i = 0; i < 3; ++i) cut.channels[i] = figures[i];
  if (count == 4) cut.alpha = figures[3];
  return cut;
}

std::optional<CssColour> FunctionColour(const CssFunctionText& cut, CssSpace space) {
  const CssSpaceRule& rule = SpaceRuleOf(space);
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Units are checked against the channel before anything else, so the comma rules below need
    // not look for angles in rgb or percentages in a hue.
    const auto value = ChannelValue(cut.channels[i], rule.channels[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  if (cut.commas) {
    // The legacy syntax: only rgb() and hsl(), no none, rgb's channels all numbers or all
    // percentages, hsl's saturation and lightness percentages.
    for (const CssFigure& figure : cut.channels) {
      if (figure.unit == CssUnit::kNone) return std::nullopt;
    }
    if (cut.alpha && cut.alpha->unit == CssUnit::kNone) return std::nullopt;
    if (space == CssSpace::kRgb) {
      // Comparing with the first channel refuses a mixture such as rgb(10%, 20, 30).
      const CssUnit first = cut.channels[0].unit;
      for (const CssFigure& figure : cut.channels) {
        if (figure.unit != first) return std::nullopt;
      }
    } else if (space == CssSpace::kHsl) {
      if (cut.channels[1].unit != CssUnit::kPercent || cut.channels[2].unit != CssUnit::kPercent)
        return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // Saturation, whiteness, blackness and chroma below zero are taken as zero.
  if (space == CssSpace::kHsl || space == CssSpace::kHwb) {
    values[1] = std::max(values[1], 0.0);
    values[2] = space == CssSpace::kHwb ? std::max(values[2], 0.0) : values[2];
  }
  // Chroma is limited before the conversion because a negative one would point to the opposite
  // hue. There is no upper limit here; a chroma too strong for sRGB ends as a clipped colour.
  if (space == CssSpace::kLch || space == CssSpace::kOklch) values[1] = std::max(values[1], 0.0);
  if (space == CssSpace::kLab || space == CssSpace::kLch)
    values[0] = std::clamp(values[0], 0.0, 100.0);
  if (space == CssSpace::kOklab || space == CssSpace::kOklch)
    values[0] = std::clamp(values[0], 0.0, 1.0);
  if (space == CssSpace::kHsl) {
    values[1] = std::min(values[1], 100.0);
    values[2] = std::clamp(values[2], 0.0, 100.0);
  }
  double alpha = 1;
  if (cut.alpha) {
    switch (cut.alpha->unit) {
      case CssUnit::kNumber:
        alpha = cut.alpha->value;
        break;
      case CssUnit::kPercent:
        alpha = cut.alpha->value / 100;
        break;
      case CssUnit::kNone:
        alpha = 0;
        break;
      // An angle makes no sense as an alpha, so the whole function is refused.
      default:
        return std::nullopt;
    }
  }
  // rgb channels were not limited above, so rgb(300 0 0) arrives here as 300 / 255 and is marked
  // as clipped.
  return ClipToSrgb(rule.toSrgb(values), alpha);
}

namespace {

// A number with decimals digits after the point, its trailing zeros and point dropped, no
// minus before a zero, and no zero before the point where the author wrote none.
std::string FormatFigure(double value, int decimals, bool leadingZero) {
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  // Zeros are dropped only behind a point, since without this test "100" would shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // Must come after the trimming: -0.001 with two decimals is first "-0.00" and only then "-0".
  if (text == "-0") text = "0";
  if (!leadingZero) {
    if (text.starts_with("0.")) text.erase(0, 1);
    if (text.starts_with("-0.")) text.erase(1, 1);
  }
  return text;
}

std::string_view UnitText(CssUnit unit) {
  switch (unit) {
    case CssUnit::kPercent:
      return "%";
    case CssUnit::kDeg:
      return "deg";
    case CssUnit::kRad:
      return "rad";
    case CssUnit::kGrad:
      return "grad";
    case CssUnit::kTurn:
      return "turn";
    case CssUnit::kNumber:
    case CssUnit::kNone:
      return "";
  }
  return "";
}

}  // namespace

std::optional<std::string> WriteFunction(std::string_view text, const CssFunctionText& cut,
                                         CssSpace space, const CssColour& to) {
  const CssSpaceRule& rule = SpaceRuleOf(space);
  const std::array<double, 3> target = rule.fromSrgb({to.r / 255.0, to.g / 255.0, to.b / 255.0});
  // A grey has no hue: the hue as written stays.
  const bool grey = to.r == to.g && to.g == to.b;
  // Tries the fewest decimals first and stops at the first text that reads back as the wanted
  // colour. For a red of 100 as a percentage the target is 39.2157: "39%" reads back as 99.45,
  // which rounds to 99, while "39.2%" gives 99.96 and so 100. Each pass builds its output afresh
  // from text.
  for (int decimals = 0; decimals <= 8; ++decimals) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const CssFigure& figure = cut.channels[i];
      const CssChannel& channel = rule.channels[i];
      // Everything between the figures is copied as it stands, so name, spacing and separators
      // survive.
      out.append(text.substr(copied, figure.start - copied));
      copied = figure.start + figure.length;
      if (channel.hue && grey) {
        out.append(text.substr(figure.start, figure.length));
        continue;
      }
      CssUnit unit = figure.unit;
      // none holds no figure to keep: a number takes its place unless the channel is zero.
      if (unit == CssUnit::kNone) {
        // The small tolerance lets a channel that is zero but for rounding in the conversion keep
        // its none.
        if (std::abs(target[i]) < 1e-9) {
          out.append(text.substr(figure.start, figure.length));
          continue;
        }
        unit = CssUnit::kNumber;
      }
      double value = target[i];
      // The reverse of ChannelValue: the target is in the channel's own number, so 127.5 in an rgb
      // channel becomes 50%.
      if (unit == CssUnit::kPercent) value = value / channel.percentOf * 100;
      if (IsAngle(unit)) value /= DegreesPer(unit);
      // False for figures written like ".5", "-.5" or "+.5". The length test keeps a one-character
      // figure from being looked at beyond its end.
      const bool leadingZero =
          text[figure.start] != '.' &&
          !(figure.length > 1 && (text[figure.start] == '-' || text[figure.start] == '+') &&
            text[figure.start + 1] == '.');
      out.append(FormatFigure(value, decimals, leadingZero));
      out.append(UnitText(unit));
    }
    // The rest after the third channel includes any alpha, which therefore stays exactly as
    // written.
    out.append(text.substr(copied));
    const auto again = CutFunction(out);
    if (!again) return std::nullopt;
    const auto colour = FunctionColour(*again, space);
    // A mismatch only leads to another pass with one more decimal; after eight decimals without a
    // match the caller gets nothing.
    if (colour && colour->Rgb() == to.Rgb()) return out;
  }
  return std::nullopt;
}

std::optional<CssColour> HexColour(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  const std::string_view digits = text.substr(1);
  const std::size_t n = digits.size();
  // Also keeps the loop below inside the eight places of values.
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int values[8];
  int bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = HexDigitOfByte(digits[i]);
    bad |= values[i];
  }
  if (bad < 0) return std::nullopt;
  CssColour colour;
  std::uint8_t* channels[3] = {&colour.r, &colour.g, &colour.b};
  if (n <= 4) {
    // Multiplying by 17 doubles a digit: A is 10, and 170 is AA. The alpha of the four-digit form
    // is widened the same way.
    for (int i = 0; i < 3; ++i) *channels[i] = static_cast<std::uint8_t>(values[i] * 17);
    if (n == 4) colour.alpha = values[3] * 17 / 255.0;
  } else {
    for (int i = 0; i < 3; ++i)
      *channels[i] = static_cast<std::uint8_t>(values[2 * i] * 16 + values[2 * i + 1]);
    if (n == 8) colour.alpha = (values[6] * 16 + values[7]) / 255.0;
  }
  return colour;
}

// text must be one that HexColour accepts, as the '#' is skipped unseen and the number of digits
// decides the form.
std::string WriteHex(std::string_view text, const CssColour& to, bool upperWithoutLetters) {
  const std::string_view digits = text.substr(1);
  bool upper = upperWithoutLetters;
  // The first letter found decides the case, even if it stands in the alpha digits;
  // upperWithoutLetters counts only when there is none.
  for (char c : digits) {
    if (c >= 'a' && c <= 'f') {
      upper = false;
      break;
    }
    if (c >= 'A' && c <= 'F') {
      upper = true;
      break;
    }
  }
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const std::uint8_t channels[3] = {to.r, to.g, to.b};
  const bool short_ = digits.size() == 3 || digits.size() == 4;
  bool fitsShort = true;
  // The short form can hold a channel only if both its hex digits are equal. For "#abc", 255, 51,
  // 0 is written "#f30", but 255, 128, 0 needs "#ff8000".
  for (std::uint8_t c : channels) fitsShort = fitsShort && (c >> 4) == (c & 15);
  std::string out = "#";
  if (short_ && fitsShort) {
    for (std::uint8_t c : channels) out += set[c & 15];
    if (digits.size() == 4) out += digits[3];
    return out;
  }
  for (std::uint8_t c : channels) {
    out += set[c >> 4];
    out += set[c & 15];
  }
  if (digits.size() == 4) {
    // A short form that had to grow doubles its alpha digit, which keeps the alpha's value: 8 was
    // read as 8 * 17 = 136, and "88" is 136 too.
    out += digits[3];
    out += digits[3];
  } else if (digits.size() == 8) {
    out.append(digits.substr(6));
  }
  return out;
}

}  // namespace tintel
