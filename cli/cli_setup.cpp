#include "cli/cli_setup.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/exit_status.h"
#include "cli/file_walk.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "files/color_table_file.h"
#include "files/document_file.h"
#include "files/program_files.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

namespace fs = std::filesystem;

fs::path DefaultTablePath() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  // The program's own table, or where it lives when installed (the user's own first).
  return LocateProgramFiles(error ? fs::path(".") : executable.parent_path(),
                            Surroundings::OfProcess())
      .colourTable;
}

}  // namespace

std::optional<Setup> PrepareSetup(const Arguments& arguments, std::string* warning,
                                  std::string* error, int* status) {
  std::optional<DocumentEncoding> encoding;
  if (arguments.encoding && !IsAutoEncodingName(*arguments.encoding)) {
    std::optional<CodePage> codePage = CodePage::Named(*arguments.encoding);
    if (!codePage) {
      *error = messages::UnknownEncoding(*arguments.encoding);
      *status = kUsageError;
      return std::nullopt;
    }
    encoding = DocumentEncoding::Forced(std::move(*codePage));
  } else {
    encoding = DocumentEncoding::Auto(CodePage::Locale());
  }

  const fs::path tablePath = arguments.table ? fs::path(*arguments.table) : DefaultTablePath();
  ColorTable table;
  const FileResult read = LoadColorTable(tablePath, table);
  if (!read.ok) {
    // A table the user named must be there; without the default one only six-digit codes
    // are found, as in the program itself.
    if (arguments.table) {
      *error = read.error;
      *status = kFileError;
      return std::nullopt;
    }
    *warning = messages::WithoutColorTable(read.error);
  }
  return Setup{std::move(table), std::move(*encoding), arguments.reach};
}

std::vector<std::string> FilesToWork(const Arguments& arguments, int* status) {
  std::vector<std::string> paths = arguments.files;
  if (arguments.filesFrom) {
    std::string error;
    if (std::optional<std::vector<std::string>> listed =
            ReadPathList(*arguments.filesFrom, arguments.nulSeparated, &error)) {
      paths.insert(paths.end(), listed->begin(), listed->end());
    } else {
      PrintError(error);
      *status = kFileError;
    }
  }
  WalkResult walked = WalkPaths(paths, arguments.filter);
  for (const std::string& problem : walked.problems) PrintError(problem);
  if (!walked.problems.empty()) *status = kFileError;
  return std::move(walked.files);
}

unsigned JobsFor(const Arguments& arguments) {
  return arguments.jobs != 0 ? arguments.jobs : AllCores();
}

std::optional<DecodedDocument> ReadDocument(const std::string& path, const Setup& setup,
                                            std::string* error) {
  std::string bytes;
  const FileResult read = ReadWholeFile(path, bytes);
  if (!read.ok) {
    *error = read.error;
    return std::nullopt;
  }
  CodePage codePage = setup.encoding.For(bytes, path);
  std::string problem;
  std::optional<std::string> text = codePage.DecodeDocument(std::move(bytes), &problem);
  if (!text) {
    *error = messages::CannotRead(path, problem);
    return std::nullopt;
  }
  return DecodedDocument{std::move(*text), std::move(codePage)};
}

}  // namespace tintel::cli
