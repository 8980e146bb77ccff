#pragma once

// The ways a colour value may be written behind the word COLOR, in the order they are tried.
// The searches, their byte prefilter, the slow references of the tests and the document
// generators all read this one table: a new form is one enumerator and one row here, and each
// place that writes forms out (a switch over WrittenForm, built with -Werror=switch) fails to
// compile until it says how that form looks.

#include <array>
#include <cstddef>
#include <string_view>

namespace tintel {

// What stands where the selected value begins.
enum class ValueKind {
  kName,       // a name of the colour table, as long as that name
  kHexDigits,  // kHexDigitCount hexadecimal digits
};

inline constexpr std::size_t kHexDigitCount = 6;

enum class WrittenForm {
  kName,           // navy
  kQuotedName,     // "navy
  kHashHex,        // #000080
  kBareHex,        // 000080
  kQuotedHex,      // "000080
  kQuotedHashHex,  // "#000080
};
// The last enumerator above: the table below must have a row for each form up to it.
inline constexpr WrittenForm kLastWrittenForm = WrittenForm::kQuotedHashHex;

struct FormRule {
  WrittenForm form;
  // Characters before the value, compared with the upper-cased text; the selection begins
  // after them.
  std::string_view prefix;
  ValueKind value;
};

// At each position the rows are tried from the top. A name found by a name row wins over every
// row below it when its table entry is the earliest found; among rows that find the same entry
// the upper row wins. A hex row that finds its digits wins over the rows below it.
inline constexpr std::array kWrittenForms = {
    FormRule{WrittenForm::kName, "", ValueKind::kName},
    FormRule{WrittenForm::kQuotedName, "\"", ValueKind::kName},
    FormRule{WrittenForm::kHashHex, "#", ValueKind::kHexDigits},
    FormRule{WrittenForm::kBareHex, "", ValueKind::kHexDigits},
    FormRule{WrittenForm::kQuotedHex, "\"", ValueKind::kHexDigits},
    FormRule{WrittenForm::kQuotedHashHex, "\"#", ValueKind::kHexDigits},
};

// The row of a form.
constexpr const FormRule& RuleOf(WrittenForm form) {
  for (const FormRule& rule : kWrittenForms) {
    if (rule.form == form) return rule;
  }
  return kWrittenForms.front();  // not reached: every form has its row, as checked below
}

namespace written_forms_detail {
constexpr bool EveryFormHasOneRow() {
  if (kWrittenForms.size() != static_cast<std::size_t>(kLastWrittenForm) + 1) return false;
  for (std::size_t i = 0; i < kWrittenForms.size(); ++i) {
    if (kWrittenForms[i].form > kLastWrittenForm) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kWrittenForms[i].form == kWrittenForms[j].form) return false;
    }
  }
  return true;
}
}  // namespace written_forms_detail

static_assert(written_forms_detail::EveryFormHasOneRow(),
              "every WrittenForm needs exactly one row in kWrittenForms");

}  // namespace tintel
