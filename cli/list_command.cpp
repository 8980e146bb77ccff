#include "cli/list_command.h"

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

// The lines of one document.
std::string ListValues(const std::string& path, std::string_view text, const ColorTable& table) {
  LineColumnCounter counter(text);
  ValueWalk values(text, table);
  std::string lines;
  while (const std::optional<Selection> found = values.Next()) {
    const std::string_view value = text.substr(found->start, found->length);
    const LineColumn at = counter.At(found->start);
    const std::optional<BeforeColor> shown = ShowBeforeColor(value, table);
    lines += path;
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
