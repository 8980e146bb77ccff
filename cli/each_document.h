#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_setup.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/parallel.h"

namespace tintel::cli {

// What work gave for one document, or why it could not be read.
template <typename Result>
struct WorkedDocument {
  bool read = false;
  Result result{};
  std::string error;
};

// Reads and decodes the files on the threads -j asks for, each given to work(index, document)
// there, and hands what work gave to take(index, result) on the calling thread in the order of
// the files, so what a command prints is the same whatever the number of threads. A file that
// cannot be read is not given to work: its error is printed after what out holds so far, and
// *status becomes kFileError.
template <typename Result>
void ForEachDocumentOf(const std::vector<std::string>& files, const Arguments& arguments,
                       const Setup& setup, Output& out, int* status,
                       const std::function<Result(std::size_t, DecodedDocument&)>& work,
                       const std::function<void(std::size_t, Result&)>& take) {
  using Worked = WorkedDocument<Result>;
  RunInOrder<Worked>(
      files.size(), JobsFor(arguments),
      [&](std::size_t i) {
        Worked worked;
        const ReadingFile reading(files[i]);
        if (std::optional<DecodedDocument> document =
                ReadDocument(files[i], setup, &worked.error, &ReadBuffer::OfThisThread())) {
          worked.read = true;
          worked.result = work(i, *document);
        }
        return worked;
      },
      [&](std::size_t i, Worked& worked) {
        if (!worked.read) {
          out.Flush();
          PrintError(worked.error);
          *status = kFileError;
          return;
        }
        take(i, worked.result);
      },
      kFilesAheadPerThread);
}

// The same for work that gives text.
void ForEachDocument(const std::vector<std::string>& files, const Arguments& arguments,
                     const Setup& setup, Output& out, int* status,
                     const std::function<std::string(std::size_t, DecodedDocument&)>& work,
                     const std::function<void(std::size_t, std::string&)>& take);

// The same with each document handed whole to take, in the order of the files, on the calling
// thread: for a command that counts over all of them. The reading goes on ahead on the threads.
void ForEachDocument(const std::vector<std::string>& files, const Arguments& arguments,
                     const Setup& setup, Output& out, int* status,
                     const std::function<void(std::size_t, DecodedDocument&)>& take);

}  // namespace tintel::cli
