#pragma once

// A set of colour changes applied as the words say: from the top, the literal forward search
// selects one value after another; each is converted by the first change of the set whose
// before is the value's text upper-cased (and whose after is a colour code), and selected as
// converted, so the next search starts from its last character. Nothing else is read.

#include <cstddef>
#include <string>
#include <vector>

#include "colour/colour_changes.h"

namespace tintel {
class ColorTable;
}  // namespace tintel

namespace tintel::testing {

struct RefChangesResult {
  std::string text;
  std::vector<std::size_t> replacedBy;  // per change
};

RefChangesResult RefConvertChanges(std::string text, const ColourChanges& changes,
                                   const ColorTable& table);

}  // namespace tintel::testing
