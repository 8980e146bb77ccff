#include "cli/each_document.h"

namespace tintel::cli {

namespace {

struct Read {
  std::optional<DecodedDocument> document;
  std::string error;
};

}  // namespace

void ForEachDocument(const std::vector<std::string>& files, const Arguments& arguments,
                     const Setup& setup, Output& out, int* status,
                     const std::function<std::string(std::size_t, DecodedDocument&)>& work,
                     const std::function<void(std::size_t, std::string&)>& take) {
  ForEachDocumentOf<std::string>(files, arguments, setup, out, status, work, take);
}

// Whole documents are large results (a mapped page holds its memory while it waits): the
// reading runs as far ahead as RunInOrder's own stretches do.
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
