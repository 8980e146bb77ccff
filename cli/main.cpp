// tintel-cli: lists and replaces the colour values of HTML documents with the engine of
// tintel, without a display.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_setup.h"
#include "cli/colours_command.h"
#include "cli/exit_status.h"
#include "cli/list_command.h"
#include "cli/output.h"
#include "cli/replace_command.h"
#include "files/document_file.h"
#include "messages/messages.h"

namespace {

// Documents are read through a mapping of their files. Should another program cut a file short
// meanwhile (or the disk fail), reading the lost part raises SIGBUS: stop with a message that
// names the file and the status of a failed read instead of a crash, leaving no temporary file
// of an --in-place write behind.
extern "C" void OnLostFileContent(int) {
  // Only async-signal-safe calls here: write() and the removal of the pending files.
  tintel::RemovePendingTemporaryFiles();
  if (const std::string* line = tintel::cli::LostFileLine()) {
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line->data(), line->size());
  } else {
    using namespace tintel::messages;
    for (const std::string_view part : {kCliPrefix, kLostFileContent, std::string_view("\n")})
        [[maybe_unused]]
      const ssize_t ignored = ::write(STDERR_FILENO, part.data(), part.size());
  }
  ::_exit(tintel::cli::kFileError);
}

void StopCleanlyOnLostFileContent() {
  struct sigaction action{};
  action.sa_handler = OnLostFileContent;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

// Memory freed stays with the process for the next allocation: the scans of a large page hold
// their values in blocks made and freed a part at a time on every core, and given back to the
// system at each free (blocks over the threshold mapped on their own, the arenas trimmed) they
// came back as fresh pages, faulted and zeroed again: 80 ms of CPU in the replace of the 200 MiB
// page. The process is short-lived; its peak is what it holds at once either way.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// The help of one command, or of them all.
std::string_view HelpText(tintel::cli::Command command) {
  using tintel::cli::Command;
  namespace messages = tintel::messages;
  if (command == Command::kList) return messages::CliListHelp();
  if (command == Command::kReplace) return messages::CliReplaceHelp();
  if (command == Command::kColours) return messages::CliColoursHelp();
  return messages::CliHelp();
}

int Run(const std::vector<std::string>& args) {
  using namespace tintel::cli;
  const ParseResult parsed = ParseArguments(args);
  if (!parsed.arguments) {
    PrintError(parsed.error);
    return kUsageError;
  }
  const Arguments& arguments = *parsed.arguments;
  if (arguments.command == Command::kHelp || arguments.command == Command::kVersion) {
    const std::string text = arguments.command == Command::kVersion
                                 ? tintel::messages::VersionLine("tintel-cli") + '\n'
                                 : InMessageEncoding(HelpText(arguments.helpFor));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kSuccess : kFileError;
  }
  // The colour code is tested before any file is read, so a wrong one touches nothing.
  if (arguments.command == Command::kReplace && arguments.to && !IsValidTargetCode(*arguments.to)) {
    PrintError(tintel::messages::kWrongAfterColour);
    return kUsageError;
  }
  std::string warning, error;
  int status = kSuccess;
  const std::optional<Setup> setup = PrepareSetup(arguments, &warning, &error, &status);
  if (!warning.empty()) PrintError(warning);
  if (!setup) {
    PrintError(error);
    return status;
  }
  if (arguments.command == Command::kColours) return RunColours(arguments, *setup);
  return arguments.command == Command::kList ? RunList(arguments, *setup)
                                             : RunReplace(arguments, *setup);
}

}  // namespace

int main(int argc, char** argv) {
  // The document code page defaults to the locale's character set.
  std::setlocale(LC_ALL, "");
  tintel::cli::ChooseMessageLocale();
  StopCleanlyOnLostFileContent();
  KeepFreedMemory();
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    tintel::cli::PrintError(tintel::messages::OutOfMemory());
  } catch (const std::exception& failure) {
    tintel::cli::PrintError(tintel::messages::UnexpectedError(failure.what()));
  }
  return tintel::cli::kFileError;
}
