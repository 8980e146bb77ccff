#include "cli/each_document.h"

#include <optional>

#include "cli/exit_status.h"
#include "cli/parallel.h"

namespace tintel::cli {

namespace {

// What work gave for one document, or why it could not be read.
struct Worked {
  bool read = false;
  std::string result;
  std::string error;
};

struct Read {
  std::optional<DecodedDocument> document;
  std::string error;
};

}  // namespace

void ForEachDocument(const std::vector<std::string>& files, const Arguments& arguments,
                     const Setup& setup, Output& out, int* status,
                     const std::function<std::string(std::size_t, DecodedDocument&)>& work,
                     const std::function<void(std::size_t, std::string&)>& take) {
  RunInOrder<Worked>(
      files.size(), JobsFor(arguments),
      [&](std::size_t i) {
        Worked worked;
        const ReadingFile reading(files[i]);
        if (std::optional<DecodedDocument> document =
                ReadDocument(files[i], setup, &worked.error)) {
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
      });
}

void ForEachDocument(const std::vector<std::string>& files, const Arguments& arguments,
                     const Setup& setup, Output& out, int* status,
                     const std::function<void(std::size_t, DecodedDocument&)>& take) {
  RunInOrder<Read>(
      files.size(), JobsFor(arguments),
      [&](std::size_t i) {
        Read read;
        const ReadingFile reading(files[i]);
        read.document = ReadDocument(files[i], setup, &read.error);
        return read;
      },
      [&](std::size_t i, Read& read) {
        if (!read.document) {
          out.Flush();
          PrintError(read.error);
          *status = kFileError;
          return;
        }
        const ReadingFile reading(files[i]);
        take(i, *read.document);
      });
}

}  // namespace tintel::cli
