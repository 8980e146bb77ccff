#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/settings.h"

namespace tintel {

// Where the palette and the source window go at start-up, from the positions kept in the
// settings file, and the writes that keep them at shut-down. Everything is in twips
// (1440 to the inch); sizes are outer sizes, frame, title bar and menu bar included.

inline constexpr std::string_view kLocationSection = "Location";
inline constexpr std::string_view kPaletteLeftKey = "SLeft";
inline constexpr std::string_view kPaletteTopKey = "STop";
inline constexpr std::string_view kSourceLeftKey = "MLeft";
inline constexpr std::string_view kSourceTopKey = "MTop";
inline constexpr std::string_view kSourceWidthKey = "MWidth";
inline constexpr std::string_view kSourceHeightKey = "MHeight";

struct PointTwips {
  double left = 0;
  double top = 0;
  bool operator==(const PointTwips&) const = default;
};

struct SizeTwips {
  double width = 0;
  double height = 0;
  bool operator==(const SizeTwips&) const = default;
};

// The size of the whole screen.
struct ScreenTwips {
  double width = 0;
  double height = 0;
};

// The texts of the settings file for each window, as ReadSetting gives them.
struct PaletteTexts {
  std::string left, top;
};
struct SourceTexts {
  std::string left, top, width, height;
};
PaletteTexts ReadPaletteTexts(const Settings& settings);
SourceTexts ReadSourceTexts(const Settings& settings);

// Brings a window's left and top onto the screen: first no less than 0, then no more
// than the screen size less the window's outer size. A window larger than the screen
// thus ends with its right (bottom) edge on the screen's right (bottom) edge.
PointTwips ClampToScreen(PointTwips position, ScreenTwips screen, SizeTwips outer);

// The palette's place: the stored left and top when both texts are there, else 0, 0;
// clamped for its outer size. Its size never changes.
PointTwips PlacePalette(const PaletteTexts& texts, ScreenTwips screen, SizeTwips outer);
PointTwips PlacePalette(const Settings& settings, ScreenTwips screen, SizeTwips outer);

// The outer size to give the source window, or nothing when it keeps its designed size
// (either text empty). A stored width or height that no window can take (not above 0,
// not finite in single precision, or above 32,767 pixels) is replaced by the designed
// one; nothing when both are. twipsPerPixel is the screen's; one that is not a positive
// number counts as 15.
std::optional<SizeTwips> SourceSize(std::string_view widthText, std::string_view heightText,
                                    SizeTwips designedOuter, double twipsPerPixel);

// The source window's place before clamping: the stored left and top when both texts are
// there, else just right of the palette (left = its outer width) at the top.
PointTwips SourcePosition(std::string_view leftText, std::string_view topText,
                          double paletteOuterWidth);

struct SourcePlacement {
  PointTwips position;
  std::optional<SizeTwips> size;  // set the outer size first, when there is one
};

// The source window's size and place. The clamp uses the outer size that the window has
// after its size is set; a window system that gives it another size than asked can clamp
// again with ClampToScreen.
SourcePlacement PlaceSource(const SourceTexts& texts, ScreenTwips screen, double paletteOuterWidth,
                            SizeTwips designedOuter, double twipsPerPixel);
SourcePlacement PlaceSource(const Settings& settings, ScreenTwips screen, double paletteOuterWidth,
                            SizeTwips designedOuter, double twipsPerPixel);

// The shut-down writes, each value in the settings number format: "SLeft", "STop" from
// the palette; "MLeft", "MTop", "MWidth", "MHeight" from the source window.
void WritePalettePosition(const Settings& settings, PointTwips position);
void WriteSourceGeometry(const Settings& settings, PointTwips position, SizeTwips outer);

}  // namespace tintel
