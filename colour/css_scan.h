#pragma once

// The CSS reach's scan: every colour literal of a page or style sheet where a colour can
// stand (declaration values of style sheets, <style> elements and style attributes; HTML's
// legacy colour attributes; SVG's colour attributes), in the written forms of
// colour/css_forms.h. Never in prose, scripts, comments, selectors, strings or url().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "colour/css_colour.h"
#include "colour/css_forms.h"

namespace tintel {

class ColorTable;

// What kind of text is scanned: a page (HTML, SVG, anything with markup) or a style sheet.
// kAuto: told by the text itself (CssDocumentOfText).
enum class CssDocument : std::uint8_t { kPage, kStyleSheet, kAuto };

// A style sheet by its file name: ends in ".css" (any case).
CssDocument CssDocumentOf(std::string_view path);
// A page when its first character other than blanks (and a byte order mark) is "<", else a
// style sheet.
CssDocument CssDocumentOfText(std::string_view text);

// One colour literal found: its bytes, the row of its written form, where it stands, its
// colour.
struct CssValue {
  std::size_t start = 0;
  std::uint32_t length = 0;
  std::uint8_t row = 0;  // index into kCssForms
  CssPlace place = CssPlace::kStyleSheet;
  CssColour colour;

  std::size_t End() const { return start + length; }
  const CssFormRow& Form() const { return kCssForms[row]; }
};

// A place where a scan stands at the top of the text, outside every tag of a page or every
// rule of a style sheet, and how many values lie before it: what the scan finds behind such a
// place depends on the text from there on alone, so an edit is scanned again from the place
// before it to the first place after it where the scan of the text as it was stood too.
struct CssCheckpoint {
  std::size_t pos = 0;
  std::size_t values = 0;
};
inline constexpr std::size_t kCssCheckpointBytes = std::size_t{64} << 10;

// The values of a text with the places, one every kCssCheckpointBytes or so, that an edit is
// scanned again from.
struct CssScan {
  std::vector<CssValue> values;
  std::vector<CssCheckpoint> checkpoints;
};
CssScan ScanCss(std::string_view text, const ColorTable& table, CssDocument document);

// The same scan on up to jobs threads, a stretch each, joined where the scan over the whole
// text meets each stretch's own scan.
// Stretches are at least stretchBytes long.
CssScan ScanCssOnThreads(std::string_view text, const ColorTable& table, CssDocument document,
                         unsigned jobs, std::size_t stretchBytes = std::size_t{1} << 20);

// The same scan handed to take a part at a time, in order (each part's values live through its
// call), for a reader that counts or converts and need not hold every value of a large text:
// parts of about jobs stretches, each scanned as ScanCssOnThreads scans.
void ScanCssInParts(std::string_view text, const ColorTable& table, CssDocument document,
                    unsigned jobs, const std::function<void(std::span<const CssValue>)>& take,
                    std::size_t stretchBytes = std::size_t{1} << 20);

// The scan of text made from before, the scan of the text it was, where the bytes [start,
// oldEnd) of that text became [start, newEnd) of this one; the same as ScanCss(text).
CssScan RescanCss(std::string_view text, const ColorTable& table, CssDocument document,
                  const CssScan& before, std::size_t start, std::size_t oldEnd, std::size_t newEnd);

// Every colour literal of text in order. Malformed input (an unterminated comment, string,
// function or <style>, a value CSS would not take) is left out, and the scan goes on behind
// it wherever CSS would.
std::vector<CssValue> ScanCssValues(std::string_view text, const ColorTable& table,
                                    CssDocument document);

// The values of one declaration list (a style attribute's value).
std::vector<CssValue> ScanCssDeclarations(std::string_view text, const ColorTable& table);

// Whether a property's value can hold a colour name (or quirks mode's bare six digits):
// custom properties, the properties that take a colour, any *-color, background-*, border-*,
// outline-*. Compared without case.
bool PropertyTakesColourName(std::string_view property);

}  // namespace tintel
