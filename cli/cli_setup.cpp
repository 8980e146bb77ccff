#include "cli/cli_setup.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/exit_status.h"
#include "files/color_table_file.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

namespace fs = std::filesystem;

fs::path DefaultTablePath() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  return (error ? fs::path(".") : executable.parent_path()) / "color_table.txt";
}

}  // namespace

std::optional<Setup> PrepareSetup(const Arguments& arguments, std::string* warning,
                                  std::string* error, int* status) {
  std::optional<CodePage> codePage;
  if (arguments.encoding) {
    codePage = CodePage::Named(*arguments.encoding);
    if (!codePage) {
      *error = messages::UnknownEncoding(*arguments.encoding);
      *status = kUsageError;
      return std::nullopt;
    }
  } else {
    codePage = CodePage::Locale();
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
  return Setup{std::move(table), *codePage};
}

}  // namespace tintel::cli
