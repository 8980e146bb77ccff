/*
 * Converts between a marked string and plain text plus a byte-based selection, so "a{bc}d" becomes
 * "abcd" with start 1 and length 2, and back again.
 */
#include "tests/colour/reference/marked_text.h"

namespace tintel::testing {

MarkedText ParseMarked(std::string_view marked) {
  MarkedText result;
  for (char c : marked) {
    if (c == '|' || c == '{') {
      // Marks are not copied, so the output size is already the offset in the unmarked text.
      result.selection.start = result.text.size();
    } else if (c == '}') {
      result.selection.length = result.text.size() - result.selection.start;
    } else {
      result.text.push_back(c);
    }
  }
  return result;
}

std::string WriteMarked(std::string_view text, Selection selection) {
  std::string out(text.substr(0, selection.start));
  if (selection.length == 0) {
    out += '|';
  } else {
    out += '{';
    out += text.substr(selection.start, selection.length);
    out += '}';
  }
  out += text.substr(selection.start + selection.length);
  return out;
}

}  // namespace tintel::testing
