#include "cli/list_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/each_document.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "colour/colour_code.h"
#include "colour/find_color.h"
#include "colour/value_walk.h"
#include "files/document_file.h"
#include "files/text_position.h"

namespace tintel::cli {

namespace {

// The path as a line shows it: as it is, or, where it holds a control character (a newline
// would start a line of its own) or begins with a double quote, in double quotes with C escapes.
std::string ShownPath(std::string_view path) {
  // Taken as unsigned: where char is signed, the bytes of a non-ASCII UTF-8 name would be negative
  // and pass for control characters below 0x20.
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  const bool plain = (path.empty() || path.front() != '"') &&
                     std::none_of(path.begin(), path.end(),
                                  [&](char c) { return control(static_cast<unsigned char>(c)); });
  if (plain) return std::string(path);
  std::string quoted = "\"";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // A backslash alone does not bring on the quotes: a\b stays as it is, but with a tab after it
    // the path becomes "a\\b\t".
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (control(byte)) {
      // Room for four characters and the closing NUL: byte 0x1B gives \x1B.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      quoted += hex;
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

// The lines of one document.
std::string ListValues(const std::string& path, std::string_view text, const Reach& reach) {
  const std::string shownPath = ShownPath(path);
  LineColumnCounter counter(text);
  ValueWalk values(text, reach);
  std::string lines;
  char digits[48];
  while (const std::optional<Selection> found = values.Next()) {
    const std::string_view value = text.substr(found->start, found->length);
    const LineColumn at = counter.At(found->start);
    const std::optional<BeforeColour> shown = ShowValue(value, reach);
    // "path:line:column: ", the numbers written in place without a string of their own.
    char* end = digits;
    *end++ = ':';
    end = std::to_chars(end, end + 20, at.line).ptr;
    *end++ = ':';
    end = std::to_chars(end, end + 20, at.column).ptr;
    *end++ = ':';
    *end++ = ' ';
    if (lines.capacity() - lines.size() < 64 + shownPath.size() + value.size())
      lines.reserve(std::max(lines.capacity() * 2, std::size_t{4096}));
    lines += shownPath;
    lines.append(digits, end);
    lines += value;
    lines += '\t';
    if (shown) lines += shown->code;
    lines += '\n';
  }
  return lines;
}

}  // namespace

int RunList(const Arguments& arguments, const Setup& setup) {
  int status = kSuccess;
  // Every name is listed: each says where the values are.
  const std::vector<std::string> files = FilesToWork(arguments, &status, false);
  Output out(stdout);
  bool found = false;
  ForEachDocument(
      files, arguments, setup, out, &status,
      [&](std::size_t i, DecodedDocument& document) {
        return ListValues(files[i], document.Text(), setup.ColourReach());
      },
      [&](std::size_t, std::string& lines) {
        found = found || !lines.empty();
        out.Write(lines);
      });
  return FinishOutput(out, FoundStatus(status, found));
}

}  // namespace tintel::cli
