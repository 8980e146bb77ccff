#include "cli/list_command.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/exit_status.h"
#include "cli/output.h"
#include "colour/colour_code.h"
#include "colour/find_color.h"
#include "colour/value_walk.h"
#include "files/document_file.h"
#include "files/text_position.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

void ListValues(const std::string& path, std::string_view text, const ColorTable& table,
                Output& out) {
  LineColumnCounter counter(text);
  ValueWalk values(text, table);
  std::string line;
  while (const std::optional<Selection> found = values.Next()) {
    const std::string_view value = text.substr(found->start, found->length);
    const LineColumn at = counter.At(found->start);
    const std::optional<BeforeColor> shown = ShowBeforeColor(value, table);
    line.assign(path);
    line += ':';
    line += std::to_string(at.line);
    line += ':';
    line += std::to_string(at.column);
    line += ": ";
    line += value;
    line += '\t';
    if (shown) line += shown->code;
    line += '\n';
    out.Write(line);
  }
}

}  // namespace

int RunList(const Arguments& arguments, const Setup& setup) {
  int status = kSuccess;
  Output out(stdout);
  for (const std::string& path : arguments.files) {
    std::string bytes;
    const FileResult read = ReadWholeFile(path, bytes);
    if (!read.ok) {
      out.Flush();
      PrintError(read.error);
      status = kFileError;
      continue;
    }
    const std::string text = setup.codePage.DecodeBuffer(std::move(bytes));
    ListValues(path, text, setup.table, out);
  }
  if (!out.Flush()) {
    PrintError(messages::kCannotWriteStandardOutput);
    return kFileError;
  }
  return status;
}

}  // namespace tintel::cli
