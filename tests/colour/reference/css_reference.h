#pragma once

// The CSS reach's scan written out slowly and literally, one rule per line, for the
// differential test against colour/css_scan.cpp: where a colour can stand in a page or a style
// sheet, and which literals stand there. The colours themselves are read by the rows of
// colour/css_forms.h, which have tests of their own.

#include <string>
#include <string_view>
#include <vector>

#include "colour/color_table.h"
#include "colour/css_scan.h"

namespace tintel::testing {

struct ReferenceCssValue {
  std::size_t start = 0;
  std::size_t length = 0;
  std::string code;  // six digits, upper case
  CssPlace place = CssPlace::kStyleSheet;
  friend bool operator==(const ReferenceCssValue&, const ReferenceCssValue&) = default;
};

std::vector<ReferenceCssValue> ReferenceCssScan(std::string_view text, const ColorTable& table,
                                                CssDocument document);

// Random pages and style sheets that mix the fragments of both reaches: tags with colour
// attributes, COLOR words with their values, <style> and style="...", rules and declarations,
// every colour form, comments, strings, url(), malformed and unclosed pieces.
std::string RandomCssDocument(std::uint32_t seed, bool styleSheet);

}  // namespace tintel::testing
