// Every row of the written-forms table is found by both searches, the engine and the literal
// reference alike: a form that the search, its byte prefilter or the reference misses fails
// here by name.

#include "colour/written_forms.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "colour/find_color.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/search_cases.h"

namespace tintel {

void PrintTo(const FormRule& rule, std::ostream* out) {
  *out << "prefix \"" << rule.prefix << "\", "
       << (rule.value == ValueKind::kName ? "a table name" : "hex digits");
}

}  // namespace tintel

namespace tintel::testing {
namespace {

// A name for each form, so that a failing row says which form it is.
std::string_view NameOf(WrittenForm form) {
  switch (form) {
    case WrittenForm::kName:
      return "Name";
    case WrittenForm::kQuotedName:
      return "QuotedName";
    case WrittenForm::kHashHex:
      return "HashHex";
    case WrittenForm::kBareHex:
      return "BareHex";
    case WrittenForm::kQuotedHex:
      return "QuotedHex";
    case WrittenForm::kQuotedHashHex:
      return "QuotedHashHex";
  }
  return "?";
}

// The value of a form behind COLOR, unmarked and marked as the searches should select it.
struct FormCase {
  std::string text;
  std::string selected;
};

FormCase CaseOf(const FormRule& rule) {
  const std::string value = rule.value == ValueKind::kName ? "Navy" : "00ff80";
  const std::string prefix(rule.prefix);
  return {"<td bgcolor=" + prefix + value + ">", "<td bgcolor=" + prefix + "{" + value + "}>"};
}

class WrittenFormTest : public ::testing::TestWithParam<FormRule> {};

TEST_P(WrittenFormTest, IsFoundForwardFromTheStartAndBackwardFromTheEnd) {
  const FormCase c = CaseOf(GetParam());
  const std::string start = "|" + c.text;
  const std::string end = c.text + "|";
  ExpectEngineAndReference(FindNextColor, RefFindNextColor, {start.c_str(), c.selected.c_str()},
                           ExampleTable());
  ExpectEngineAndReference(FindPrevColor, RefFindPrevColor, {end.c_str(), c.selected.c_str()},
                           ExampleTable());
}

INSTANTIATE_TEST_SUITE_P(EveryRow, WrittenFormTest, ::testing::ValuesIn(kWrittenForms),
                         [](const ::testing::TestParamInfo<FormRule>& info) {
                           return std::string(NameOf(info.param.form));
                         });

}  // namespace
}  // namespace tintel::testing
