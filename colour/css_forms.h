#pragma once

// The ways a colour literal may be written in CSS and in HTML's colour attributes: one table,
// each row with its reader (text to colour) and its writer (a colour to text in that form,
// keeping the author's style). The CSS scan, the conversion, the swatches, the count and the
// tests all read this table; a new colour function is one row here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "colour/css_colour.h"

namespace tintel {

class ColorTable;

enum class CssFormKind : std::uint8_t {
  kHex,       // #f00, #f008, #ff0000, #ff000080
  kBareHex,   // ff0000: legacy attributes and quirks-mode colour properties
  kName,      // red, of the colour table
  kFunction,  // rgb(255 0 0 / 50%) and the other functions
};

// Where a value stands, which decides how a name is written back.
enum class CssPlace : std::uint8_t {
  kStyleSheet,            // a declaration of a style sheet, <style> or style="..."
  kSvgAttribute,          // fill, stroke, stop-color, flood-color, lighting-color
  kLegacyAttribute,       // text, link, vlink, alink
  kLegacyColorAttribute,  // bgcolor, color: behind the word COLOR, as the plain search sees it
};

// The colour a value is to become: its colour and its code as the user typed it.
struct CssTarget {
  CssColour colour;
  std::string_view code;  // six hexadecimal digits
};

struct CssFormRow;
using CssReader = std::optional<CssColour> (*)(std::string_view text, const CssFormRow& row,
                                               const ColorTable& table);
using CssWriter = std::optional<std::string> (*)(std::string_view text, const CssFormRow& row,
                                                 CssPlace place, const CssTarget& to);

struct CssFormRow {
  CssFormKind kind;
  std::string_view function;  // lower case; a function row's name, empty for the others
  CssSpace space;             // a function row's colour space
  CssReader read;
  CssWriter write;
};

// The readers and writers of the rows below.
std::optional<CssColour> ReadCssHex(std::string_view, const CssFormRow&, const ColorTable&);
std::optional<std::string> WriteCssHex(std::string_view, const CssFormRow&, CssPlace,
                                       const CssTarget&);
std::optional<CssColour> ReadCssBareHex(std::string_view, const CssFormRow&, const ColorTable&);
std::optional<std::string> WriteCssBareHex(std::string_view, const CssFormRow&, CssPlace,
                                           const CssTarget&);
std::optional<CssColour> ReadCssName(std::string_view, const CssFormRow&, const ColorTable&);
std::optional<std::string> WriteCssName(std::string_view, const CssFormRow&, CssPlace,
                                        const CssTarget&);
std::optional<CssColour> ReadCssFunction(std::string_view, const CssFormRow&, const ColorTable&);
std::optional<std::string> WriteCssFunction(std::string_view, const CssFormRow&, CssPlace,
                                            const CssTarget&);

inline constexpr std::array kCssForms = {
    CssFormRow{CssFormKind::kHex, "", CssSpace::kRgb, ReadCssHex, WriteCssHex},
    CssFormRow{CssFormKind::kBareHex, "", CssSpace::kRgb, ReadCssBareHex, WriteCssBareHex},
    CssFormRow{CssFormKind::kName, "", CssSpace::kRgb, ReadCssName, WriteCssName},
    CssFormRow{CssFormKind::kFunction, "rgb", CssSpace::kRgb, ReadCssFunction, WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "rgba", CssSpace::kRgb, ReadCssFunction, WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "hsl", CssSpace::kHsl, ReadCssFunction, WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "hsla", CssSpace::kHsl, ReadCssFunction, WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "hwb", CssSpace::kHwb, ReadCssFunction, WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "lab", CssSpace::kLab, ReadCssFunction, WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "lch", CssSpace::kLch, ReadCssFunction, WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "oklab", CssSpace::kOklab, ReadCssFunction,
               WriteCssFunction},
    CssFormRow{CssFormKind::kFunction, "oklch", CssSpace::kOklch, ReadCssFunction,
               WriteCssFunction},
};

// The index of the first row of a kind (for a function, the row of that name, compared
// without case), or nothing.
std::optional<std::size_t> CssFormOf(CssFormKind kind);
std::optional<std::size_t> CssFunctionRow(std::string_view name);

// Identifiers that look like colours and are none: they have no six-digit code.
bool IsCssNonColourKeyword(std::string_view word);

}  // namespace tintel
