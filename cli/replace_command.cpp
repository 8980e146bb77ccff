#include "cli/replace_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/output.h"
#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "colour/source_view.h"
#include "files/document_file.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

using Pieces = std::span<const std::string_view>;

// What convert-all with --to and --from as the palette fields does: the code and the before
// colour as the conversion forms them from the field texts.
struct Request {
  std::string code;
  std::string before;
};

// The converted text as pieces: the stretches of text between the replaced ranges and the
// replacement texts, in order. The ranges are taken as a text box would take them
// (ClampedSpan), so this is what the source view would hold.
class ConvertedPieces {
 public:
  explicit ConvertedPieces(std::string_view text) : text_(text) {}

  void Add(Replacement replacement) {
    const ReplacedSpan span = ClampedSpan(replacement, copied_, text_.size());
    Push(text_.substr(copied_, span.start - copied_));
    texts_.push_back(std::move(replacement.text));  // a deque keeps every earlier one in place
    Push(texts_.back());
    copied_ = span.end;
  }
  // The rest of the text after the last replacement.
  void Finish() {
    Push(text_.substr(copied_));
    copied_ = text_.size();
  }

  Pieces Get() const { return pieces_; }
  std::size_t Bytes() const { return bytes_; }
  std::size_t Count() const { return pieces_.size(); }
  // Forgets the pieces handed out so far; the text goes on from where they ended.
  void Clear() {
    pieces_.clear();
    texts_.clear();
    bytes_ = 0;
  }

 private:
  void Push(std::string_view piece) {
    pieces_.push_back(piece);
    bytes_ += piece.size();
  }

  std::string_view text_;
  std::size_t copied_ = 0;
  std::deque<std::string> texts_;
  std::vector<std::string_view> pieces_;
  std::size_t bytes_ = 0;
};

// How much to write at a time to fd. A writer that fills a pipe waits for its reader, so a pipe
// is first widened where the system allows (a pipe holds 64 KiB as a rule; an unprivileged
// program may ask for up to 1 MiB), then written in batches of a quarter of what it holds: the
// reader takes one while the next is found. Anything else takes large writes.
std::size_t BatchBytesFor(int fd) {
  constexpr int kWidePipe = 1024 * 1024;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
    int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    const bool narrow = capacity > 0 && capacity < kWidePipe;
    if (narrow && ::fcntl(fd, F_SETPIPE_SZ, kWidePipe) > 0) capacity = ::fcntl(fd, F_GETPIPE_SZ);
    return capacity > 0 ? static_cast<std::size_t>(capacity) / 4 : 16 * 1024;
  }
  return 1024 * 1024;
}

// Writes the converted document to standard output while the walk goes on, a batch at a time,
// so that whoever reads it (a pipe) takes the first part while the rest is still being found.
// Returns 0 or the errno of the failed write.
int StreamConverted(std::string_view text, ConvertAllWalk& walk, std::size_t& replaced) {
  // Nothing else goes to standard output, so its stream holds nothing to go first.
  if (std::fflush(stdout) != 0) return EIO;
  const std::size_t kBatchBytes = BatchBytesFor(STDOUT_FILENO);
  constexpr std::size_t kBatchPieces = 512;
  ConvertedPieces pieces(text);
  replaced = 0;
  while (std::optional<Replacement> next = walk.Next()) {
    pieces.Add(std::move(*next));
    ++replaced;
    if (pieces.Bytes() >= kBatchBytes || pieces.Count() >= kBatchPieces) {
      if (const int error = WritePiecesTo(STDOUT_FILENO, pieces.Get())) return error;
      pieces.Clear();
    }
  }
  pieces.Finish();
  return WritePiecesTo(STDOUT_FILENO, pieces.Get());
}

// The whole converted document as pieces.
void AddAll(ConvertAllWalk& walk, ConvertedPieces& pieces, std::size_t& replaced) {
  replaced = 0;
  while (std::optional<Replacement> next = walk.Next()) {
    pieces.Add(std::move(*next));
    ++replaced;
  }
  pieces.Finish();
}

std::string Joined(Pieces pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string joined;
  joined.reserve(size);
  for (std::string_view piece : pieces) joined.append(piece);
  return joined;
}

// Where a converted document goes: standard output, or the file it came from.
struct Destination {
  bool toStandardOutput = false;
  bool outputFailed = false;  // a write to standard output failed
};

// Reads, decodes, converts and writes one document. Returns the count of replaced values, or
// nothing on failure with the reason already on standard error (apart from a failed write to
// standard output, which the caller reports).
std::optional<std::size_t> ConvertFile(const std::string& path, const Request& request,
                                       const Setup& setup, Destination& destination) {
  FileBytes file;
  if (const FileResult read = MapWholeFile(path, file); !read.ok) {
    PrintError(read.error);
    return std::nullopt;
  }
  const std::string_view bytes = file.View();
  auto writeFile = [&](Pieces pieces, std::size_t replaced) {
    // A document with nothing to replace is left alone, its time stamp included.
    if (replaced == 0) return true;
    const FileResult written = WriteWholeFilePieces(path, pieces);
    if (!written.ok) PrintError(written.error);
    return written.ok;
  };

  std::size_t replaced = 0;
  if (setup.codePage.IsUtf8()) {
    // The text is the bytes: the new document goes out from the buffer as read, with the
    // codes between its stretches, and no second copy of it is made.
    ConvertAllWalk walk(bytes, request.code, request.before, setup.table);
    if (destination.toStandardOutput) {
      if (const int error = StreamConverted(bytes, walk, replaced)) {
        // A write that cannot read its bytes met a part of the mapped file that was cut off.
        if (error == EFAULT) {
          PrintError(messages::FileCutShort(path));
        } else {
          destination.outputFailed = true;
        }
        return std::nullopt;
      }
      return replaced;
    }
    ConvertedPieces pieces(bytes);
    AddAll(walk, pieces, replaced);
    if (!writeFile(pieces.Get(), replaced)) return std::nullopt;
    return replaced;
  }

  const std::string text = setup.codePage.Decode(bytes);
  ConvertAllWalk walk(text, request.code, request.before, setup.table);
  ConvertedPieces pieces(text);
  AddAll(walk, pieces, replaced);
  // In place, a file without a replacement is not written, so it need not be encoded.
  if (!destination.toStandardOutput && replaced == 0) return replaced;
  std::string problem;
  const std::optional<std::string> encoded = setup.codePage.Encode(Joined(pieces.Get()), &problem);
  if (!encoded) {
    PrintError(messages::CannotWriteIn(path, setup.codePage.Name(), problem));
    return std::nullopt;
  }
  const std::string_view whole = *encoded;
  if (destination.toStandardOutput) {
    destination.outputFailed =
        std::fflush(stdout) != 0 || WritePiecesTo(STDOUT_FILENO, Pieces(&whole, 1)) != 0;
    if (destination.outputFailed) return std::nullopt;
    return replaced;
  }
  if (!writeFile(Pieces(&whole, 1), replaced)) return std::nullopt;
  return replaced;
}

void ReportCount(const std::string& path, std::size_t replaced) {
  const std::string line = messages::ReplacedCount(path, replaced) + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

bool IsValidTargetCode(const std::string& code) { return IsColorCode(NormaliseCodeText(code)); }

int RunReplace(const Arguments& arguments, const Setup& setup) {
  const Request request{NormaliseCodeText(*arguments.to), NormaliseCodeText(*arguments.from)};
  if (!arguments.inPlace) {
    const std::string& path = arguments.files.front();
    Destination destination{true};
    const std::optional<std::size_t> replaced = ConvertFile(path, request, setup, destination);
    if (destination.outputFailed) {
      PrintError(messages::kCannotWriteStandardOutput);
      return kFileError;
    }
    if (!replaced) return kFileError;
    ReportCount(path, *replaced);
    return kSuccess;
  }

  int status = kSuccess;
  for (const std::string& path : arguments.files) {
    Destination destination;
    const std::optional<std::size_t> replaced = ConvertFile(path, request, setup, destination);
    if (!replaced) {
      status = kFileError;
      continue;
    }
    ReportCount(path, *replaced);
  }
  return status;
}

}  // namespace tintel::cli
