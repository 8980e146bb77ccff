#include "cli/list_command.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "colour/colour_code.h"
#include "colour/find_color.h"
#include "colour/value_walk.h"
#include "files/document_file.h"
#include "files/text_position.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

// The path as a line shows it: as it is, or, where it holds a control character (a newline
// would start a line of its own) or begins with a double quote, in double quotes with C escapes.
std::string ShownPath(std::string_view path) {
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  const bool plain = (path.empty() || path.front() != '"') &&
                     std::none_of(path.begin(), path.end(),
                                  [&](char c) { return control(static_cast<unsigned char>(c)); });
  if (plain) return std::string(path);
  std::string quoted = "\"";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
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
std::string ListValues(const std::string& path, std::string_view text, const ColorTable& table) {
  const std::string shownPath = ShownPath(path);
  LineColumnCounter counter(text);
  ValueWalk values(text, table);
  std::string lines;
  while (const std::optional<Selection> found = values.Next()) {
    const std::string_view value = text.substr(found->start, found->length);
    const LineColumn at = counter.At(found->start);
    const std::optional<BeforeColour> shown = ShowBeforeColor(value, table);
    lines += shownPath;
    lines += ':';
    lines += std::to_string(at.line);
    lines += ':';
    lines += std::to_string(at.column);
    lines += ": ";
    lines += value;
    lines += '\t';
    if (shown) lines += shown->code;
    lines += '\n';
  }
  return lines;
}

// What one document gives: its lines, or why it could not be read.
struct Listed {
  std::string lines;
  std::string error;
};

}  // namespace

int RunList(const Arguments& arguments, const Setup& setup) {
  int status = kSuccess;
  const std::vector<std::string> files = FilesToWork(arguments, &status);
  Output out(stdout);
  RunInOrder<Listed>(
      files.size(), JobsFor(arguments),
      [&](std::size_t i) {
        Listed listed;
        if (std::optional<DecodedDocument> document = ReadDocument(files[i], setup, &listed.error))
          listed.lines = ListValues(files[i], document->text, setup.table);
        return listed;
      },
      [&](std::size_t, Listed& listed) {
        if (!listed.error.empty()) {
          out.Flush();
          PrintError(listed.error);
          status = kFileError;
          return;
        }
        out.Write(listed.lines);
      });
  if (!out.Flush()) {
    PrintError(messages::kCannotWriteStandardOutput);
    return kFileError;
  }
  return status;
}

}  // namespace tintel::cli
