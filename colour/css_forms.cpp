/*
 * Reads a literal's text as a colour and writes a colour back in the literal's own form, one
 * reader and writer for each kind in kCssForms. Callers find a row, then call through its pointers
 * and pass the row along, so a single pair serves all the colour functions by the row's name and
 * space. Apart from the name writer, which ignores the old text, each writer first checks that the
 * text is of its form and otherwise returns nothing.
 */
#include "colour/css_forms.h"

#include "colour/color_table.h"
#include "colour/css_text.h"
#include "colour/hex_digit.h"
#include "colour/upper_case.h"

namespace tintel {

namespace {

// "#" and the code, or the bare code: a name's replacement where it stands.
std::string CodeFor(CssPlace place, std::string_view code) {
  // For a new code FF0000, bgcolor=red becomes bgcolor=FF0000, while color: red in a style sheet
  // becomes #FF0000.
  if (place == CssPlace::kLegacyColorAttribute) return std::string(code);
  std::string out(1, '#');
  out.append(code);
  return out;
}

}  // namespace

std::optional<CssColour> ReadCssHex(std::string_view text, const CssFormRow&, const ColorTable&) {
  return HexColour(text);
}

std::optional<std::string> WriteCssHex(std::string_view text, const CssFormRow&, CssPlace,
                                       const CssTarget& to) {
  if (!HexColour(text)) return std::nullopt;
  // One upper-case letter in the typed code is enough; a code of digits alone counts as lower
  // case. WriteHex uses this only where the old literal has no letters, such as #000.
  bool codeUpper = false;
  for (char c : to.code) codeUpper = codeUpper || (c >= 'A' && c <= 'F');
  return WriteHex(text, to.colour, codeUpper);
}

std::optional<CssColour> ReadCssBareHex(std::string_view text, const CssFormRow&,
                                        const ColorTable&) {
  return ColourOfCode(text);
}

// The plain search's form: the code goes in as typed.
std::optional<std::string> WriteCssBareHex(std::string_view text, const CssFormRow&, CssPlace,
                                           const CssTarget& to) {
  if (!ColourOfCode(text)) return std::nullopt;
  return std::string(to.code);
}

std::optional<CssColour> ReadCssName(std::string_view text, const CssFormRow&,
                                     const ColorTable& table) {
  // The keywords are refused before the table is asked, whatever it may hold.
  if (text.empty() || IsCssNonColourKeyword(text)) return std::nullopt;
  const auto entry = table.FindName(UpperCase(text));
  if (!entry) return std::nullopt;
  return ColourOfCode(table.CodeOf(*entry));
}

std::optional<std::string> WriteCssName(std::string_view, const CssFormRow&, CssPlace place,
                                        const CssTarget& to) {
  return CodeFor(place, to.code);
}

std::optional<CssColour> ReadCssFunction(std::string_view text, const CssFormRow& row,
                                         const ColorTable&) {
  const auto cut = CutFunction(text);
  // The name must be the row's own: rgba(...) is not read by the rgb row, though both share a
  // space.
  if (!cut || !EqualsAsciiLower(cut->name, row.function)) return std::nullopt;
  return FunctionColour(*cut, row.space);
}

std::optional<std::string> WriteCssFunction(std::string_view text, const CssFormRow& row, CssPlace,
                                            const CssTarget& to) {
  const auto cut = CutFunction(text);
  // FunctionColour is called only for its verdict, so that a function CSS would not take is left
  // unwritten.
  if (!cut || !EqualsAsciiLower(cut->name, row.function) || !FunctionColour(*cut, row.space))
    return std::nullopt;
  return WriteFunction(text, *cut, row.space, to.colour);
}

// For kFunction this is the rgb row, the first of that kind; CssFunctionRow tells the functions
// apart.
std::optional<std::size_t> CssFormOf(CssFormKind kind) {
  for (std::size_t i = 0; i < kCssForms.size(); ++i) {
    if (kCssForms[i].kind == kind) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> CssFunctionRow(std::string_view name) {
  for (std::size_t i = 0; i < kCssForms.size(); ++i) {
    if (kCssForms[i].kind == CssFormKind::kFunction &&
        EqualsAsciiLower(name, kCssForms[i].function))
      return i;
  }
  return std::nullopt;
}

bool IsCssNonColourKeyword(std::string_view word) {
  return EqualsAsciiLower(word, "transparent") || EqualsAsciiLower(word, "currentcolor");
}

}  // namespace tintel
