#pragma once

// The count of the CSS reach's values by colour code, with the written forms of each.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/css_scan.h"

namespace tintel {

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

// Counts the values of one text or several, given a part of a scan at a time in the order of
// the text (ScanCssInParts), so that a large text's values need never be held together. A row
// for each colour, numbered in the order of its first value; for each form of a row, its bytes
// once. Costs one hash probe per value (its form's), and about 60 bytes per row with one form.
class CssColourCount {
 public:
  // The next values of text, in order after those given before.
  void Add(std::string_view text, std::span<const CssValue> values);

  std::size_t RowCount() const { return rows_.size(); }
  // Where the first value of row i begins, in the text it was given with.
  std::size_t FirstOf(std::size_t i) const { return rows_[i].first; }

  // Hands take every row, most counted first, then in the order of their first values, with
  // its forms in their order; what a listing prints, one row made at a time.
  void ListByCount(const std::function<void(std::size_t row, const CssColourRow&)>& take) const;
  // The rows in the order of their first values.
  std::vector<CssColourRow> Rows() const;

  // A written form of a row as the count holds it: its bytes (in the count, until it changes).
  struct FormCount {
    std::string_view value;
    std::size_t count = 0;
    bool clipped = false;
  };
  // Hands take every row in the order of its first value, as Rows() would give it but without
  // making one: its colour, where its first value begins, and its forms in their order.
  using RowTaker = std::function<void(std::size_t row, std::uint32_t rgb, std::size_t first,
                                      std::span<const FormCount> forms)>;
  void ForEachRow(const RowTaker& take);

  // Forgets what was counted, keeping the memory for the next text.
  void Clear();

 private:
  // A row's count and clipping are its forms': a value touches its form alone.
  struct Row {
    std::size_t first = 0;
    double alpha = 1;  // of the first value
    std::uint32_t rgb = 0;
  };
  struct Form {
    std::size_t bytes = 0;  // where its text begins in text_
    std::size_t count = 0;
    std::uint32_t row = 0;
    std::uint32_t rgb = 0;
    std::uint32_t length = 0;
    bool clipped = false;
  };

  std::uint32_t RowOf(const CssValue& value);
  void Count(const CssValue& value, std::string_view written, std::uint64_t hash);
  std::string_view TextOf(const Form& form) const {
    return {text_.data() + form.bytes, form.length};
  }
  void GrowRows();
  void GrowForms();
  // The forms of each row in their order: the row's are forms[starts[row]..starts[row + 1]).
  void FormsByRow(std::vector<std::uint32_t>& forms, std::vector<std::uint32_t>& starts) const;
  CssColourRow MakeRow(std::size_t i, std::span<const std::uint32_t> forms) const;

  std::vector<Row> rows_;
  std::vector<std::uint64_t> rowSlots_;  // open addressing: rgb + 1 above row + 1, 0 empty
  std::vector<Form> forms_;
  // open addressing: the hash's top half above form + 1, 0 empty
  std::vector<std::uint64_t> formSlots_;
  std::string text_;  // every form's bytes, one after the other
  // ForEachRow's own, kept from one call to the next.
  std::vector<std::uint32_t> byRow_, starts_;
  std::vector<FormCount> formCounts_;
};

}  // namespace tintel
