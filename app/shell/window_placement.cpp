/*
 * Turns the texts stored for two windows into places on the screen, and writes places back as
 * texts. Reading goes from settings to texts, then to numbers, then through the clamp, so the
 * overloads that take texts work without the settings. For the source window the size is settled
 * before the position, because the clamp depends on it.
 */
#include "app/shell/window_placement.h"

#include <cmath>
#include <limits>

namespace tintel {
namespace {

// The largest window side that window systems take (X11 sizes are 16-bit signed).
constexpr double kMaxWindowPixels = 32767;
constexpr double kDefaultTwipsPerPixel = 15;  // 96 dots per inch

// A double as the window system takes it, in single precision. Values beyond the float
// range become infinite here instead of in an undefined conversion.
float ToSingle(double value) {
  // Halfway between the largest float and the next power of two: from there on, rounding
  // to single precision gives infinity.
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // Tested before the cast, because converting a double outside the float range is undefined.
  if (value >= kRoundsToInfinity) return std::numeric_limits<float>::infinity();
  if (value <= -kRoundsToInfinity) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

double ClampAxis(double start, double screenExtent, double outerExtent) {
  if (start < 0) start = 0;
  // Room is negative when the window is larger than the screen, and as this test comes second it
  // wins over the one for 0. Screen 15360 and window 18000 give room -2640, so a start of 0
  // becomes -2640. With window 12000, room is 3360 and a start of 5000 becomes 3360.
  const double room = screenExtent - outerExtent;
  if (start > room) start = room;
  return start;
}

// A stored side as the window takes it, or nothing when no window can have it.
std::optional<double> TakeableSide(std::string_view text, double twipsPerPixel) {
  const float side = ToSingle(ReadNumber(text));
  // At 15 twips per pixel the largest side accepted is 32767 × 15 = 491505 twips.
  if (!std::isfinite(side) || side <= 0 || side / twipsPerPixel > kMaxWindowPixels) {
    return std::nullopt;
  }
  return side;
}

void WriteNumber(const Settings& settings, std::string_view key, double value) {
  // A value beyond the float range reaches FormatNumber as infinity.
  settings.WriteSetting(kLocationSection, key, FormatNumber(ToSingle(value)));
}

}  // namespace

// The texts stay unparsed here, so that PlacePalette can tell an empty one from a stored 0.
PaletteTexts ReadPaletteTexts(const Settings& settings) {
  PaletteTexts texts;
  texts.left = settings.ReadSetting(kLocationSection, kPaletteLeftKey);
  texts.top = settings.ReadSetting(kLocationSection, kPaletteTopKey);
  return texts;
}

SourceTexts ReadSourceTexts(const Settings& settings) {
  SourceTexts texts;
  texts.left = settings.ReadSetting(kLocationSection, kSourceLeftKey);
  texts.top = settings.ReadSetting(kLocationSection, kSourceTopKey);
  texts.width = settings.ReadSetting(kLocationSection, kSourceWidthKey);
  texts.height = settings.ReadSetting(kLocationSection, kSourceHeightKey);
  return texts;
}

PointTwips ClampToScreen(PointTwips position, ScreenTwips screen, SizeTwips outer) {
  return {ClampAxis(position.left, screen.width, outer.width),
          ClampAxis(position.top, screen.height, outer.height)};
}

PointTwips PlacePalette(const PaletteTexts& texts, ScreenTwips screen, SizeTwips outer) {
  PointTwips position;  // 0, 0 unless both texts are there
  // One text alone is ignored: a left of 3000 with an empty top starts from 0, 0.
  if (!texts.left.empty() && !texts.top.empty()) {
    position = {ReadNumber(texts.left), ReadNumber(texts.top)};
  }
  return ClampToScreen(position, screen, outer);
}

PointTwips PlacePalette(const Settings& settings, ScreenTwips screen, SizeTwips outer) {
  return PlacePalette(ReadPaletteTexts(settings), screen, outer);
}

std::optional<SizeTwips> SourceSize(std::string_view widthText, std::string_view heightText,
                                    SizeTwips designedOuter, double twipsPerPixel) {
  // An empty text discards the other side too, whereas an unusable number below costs only its own
  // side.
  if (widthText.empty() || heightText.empty()) return std::nullopt;
  // Settled before TakeableSide divides by it; an infinite scale would make each quotient 0 and
  // let any finite positive side pass the pixel limit.
  if (!std::isfinite(twipsPerPixel) || twipsPerPixel <= 0) twipsPerPixel = kDefaultTwipsPerPixel;
  const std::optional<double> width = TakeableSide(widthText, twipsPerPixel);
  const std::optional<double> height = TakeableSide(heightText, twipsPerPixel);
  if (!width && !height) return std::nullopt;
  // With a designed size of 7000 × 5000, a stored width of 6000 and a height of -5 give 6000 ×
  // 5000.
  return SizeTwips{width.value_or(designedOuter.width), height.value_or(designedOuter.height)};
}

PointTwips SourcePosition(std::string_view leftText, std::string_view topText,
                          double paletteOuterWidth) {
  if (leftText.empty() || topText.empty()) return {paletteOuterWidth, 0};
  return {ReadNumber(leftText), ReadNumber(topText)};
}

SourcePlacement PlaceSource(const SourceTexts& texts, ScreenTwips screen, double paletteOuterWidth,
                            SizeTwips designedOuter, double twipsPerPixel) {
  SourcePlacement placement;
  placement.size = SourceSize(texts.width, texts.height, designedOuter, twipsPerPixel);
  const SizeTwips outer = placement.size.value_or(designedOuter);
  // The default place is clamped as well: a palette 3000 wide puts the source window at 3000, but
  // on a screen 9000 wide an outer width of 8000 pulls it back to 1000, over the palette.
  placement.position =
      ClampToScreen(SourcePosition(texts.left, texts.top, paletteOuterWidth), screen, outer);
  return placement;
}

SourcePlacement PlaceSource(const Settings& settings, ScreenTwips screen, double paletteOuterWidth,
                            SizeTwips designedOuter, double twipsPerPixel) {
  return PlaceSource(ReadSourceTexts(settings), screen, paletteOuterWidth, designedOuter,
                     twipsPerPixel);
}

void WritePalettePosition(const Settings& settings, PointTwips position) {
  WriteNumber(settings, kPaletteLeftKey, position.left);
  WriteNumber(settings, kPaletteTopKey, position.top);
}

// Both keys of each pair are written, since SourcePosition and SourceSize drop a pair when either
// text is empty.
void WriteSourceGeometry(const Settings& settings, PointTwips position, SizeTwips outer) {
  WriteNumber(settings, kSourceLeftKey, position.left);
  WriteNumber(settings, kSourceTopKey, position.top);
  WriteNumber(settings, kSourceWidthKey, outer.width);
  WriteNumber(settings, kSourceHeightKey, outer.height);
}

}  // namespace tintel
