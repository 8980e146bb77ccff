#pragma once

// Texts with their selection written into them, for readable test tables: "|" is a caret,
// "{" and "}" enclose a selection. A text has at most one of either.

#include <string>
#include <string_view>

#include "colour/find_color.h"

namespace tintel::testing {

struct MarkedText {
  std::string text;
  Selection selection;
};

MarkedText ParseMarked(std::string_view marked);
std::string WriteMarked(std::string_view text, Selection selection);

}  // namespace tintel::testing
