#pragma once

// What the CSS reach does with the values of its scan: steps from value to value, converts one
// value or every value of some colours (each written in its own form), and counts the colours
// with their written forms. The scan is made once per text; every question after it is a
// binary search in its list.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/css_scan.h"
#include "colour/find_color.h"
#include "colour/source_view.h"

namespace tintel {

class ColorTable;

// The values of one text, in order.
class CssValues {
 public:
  CssValues() = default;
  CssValues(std::string_view text, const ColorTable& table, CssDocument document)
      : values_(ScanCssValues(text, table, document)) {}
  explicit CssValues(std::vector<CssValue> values) : values_(std::move(values)) {}

  const std::vector<CssValue>& All() const { return values_; }

  // The first value beginning after the selection's start (at or after the caret when
  // nothing is selected), or nothing.
  const CssValue* NextAfter(Selection from) const;
  // The last value beginning before the selection's start, or nothing.
  const CssValue* PreviousBefore(Selection from) const;
  // The value that begins exactly at start, or nothing.
  const CssValue* At(std::size_t start) const;
  // The values that overlap [start, end): the first and one past the last.
  std::pair<std::size_t, std::size_t> Overlapping(std::size_t start, std::size_t end) const;

 private:
  std::vector<CssValue> values_;
};

// One colour to become another: every value whose code is from becomes to.
struct CssColourChange {
  std::string from;  // six digits, upper case
  std::string to;    // six digits as typed
};

// The value written in its own form for the colour code to (six hexadecimal digits), or
// nothing when to is no code or the value cannot be written again.
std::optional<std::string> WriteCssValue(std::string_view text, const CssValue& value,
                                         std::string_view to);

// The replacements that convert every value of text whose code is one change's from, in
// order. Values that already read as their new colour are left as they are.
std::vector<Replacement> PlanCssChanges(std::string_view text, const CssValues& values,
                                        const std::vector<CssColourChange>& changes);

// One row of the count: a colour code, how many values have it, the written forms as they
// stand on the page with their counts (most first, then by first place), where it first
// stands, and whether any of its values was clipped into sRGB.
struct CssColourForm {
  std::string value;
  std::size_t count = 0;
};
struct CssColourRow {
  std::string code;
  std::size_t count = 0;
  std::vector<CssColourForm> forms;
  std::size_t first = 0;
  bool clipped = false;
  double alpha = 1;  // the first value's alpha
};

// The rows of text's values, in the order of their first value.
std::vector<CssColourRow> CountCssColours(std::string_view text, const CssValues& values);

}  // namespace tintel
