#include "cli/replace_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "cli/colour_map.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "cli/unified_diff.h"
#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "colour/source_view.h"
#include "files/document_file.h"
#include "messages/messages.h"

namespace tintel::cli {

namespace {

using Pieces = std::span<const std::string_view>;

// The colour changes of a replace (--from and --to as convert-all with the palette fields makes
// them, or the lines of --map), and what takes a colour value.
struct Request {
  ColourChanges changes;
  Reach reach;
};

// The converted text as pieces: the stretches of text between the replaced ranges and the
// new values, in order. The ranges are taken as a text box would take them (ClampedSpan), so
// this is what the source view would hold. text must outlive the pieces.
class ConvertedPieces {
 public:
  explicit ConvertedPieces(std::string_view text) : text_(text) {}

  // The value [start, start + length) becomes written; where that is code (the change's own
  // code, which outlives the pieces) no copy of it is kept.
  void Add(std::size_t start, std::size_t length, std::string written, std::string_view code) {
    const ReplacedSpan span = ClampedSpan(Replacement{start, length, {}}, copied_, text_.size());
    Push(text_.substr(copied_, span.start - copied_));
    if (written == code) {
      Push(code);
    } else {
      written_.push_back(std::move(written));
      Push(written_.back());
    }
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
    written_.clear();
    bytes_ = 0;
  }

 private:
  void Push(std::string_view piece) {
    pieces_.push_back(piece);
    bytes_ += piece.size();
  }

  std::string_view text_;
  std::deque<std::string> written_;  // the new values of the pieces held (stable in a deque)
  std::size_t copied_ = 0;
  std::vector<std::string_view> pieces_;
  std::size_t bytes_ = 0;
};

// A batch of converted pieces goes out once it holds this many, or its bytes: few enough for one
// writev.
constexpr std::size_t kBatchPieces = 512;

// How much to write at a time to fd. A writer that fills a pipe waits for its reader, so a pipe
// is first widened where the system allows (a pipe holds 64 KiB as a rule; an unprivileged
// program may ask for up to 1 MiB), then written in batches of a quarter of what it holds: the
// reader takes one while the next is found. Anything else takes large writes.
std::size_t BatchBytesFor(int fd) {
  constexpr int kWidePipe = 1024 * 1024;
  struct stat info{};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
    int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    const bool narrow = capacity > 0 && capacity < kWidePipe;
    if (narrow && ::fcntl(fd, F_SETPIPE_SZ, kWidePipe) > 0) capacity = ::fcntl(fd, F_GETPIPE_SZ);
    return capacity > 0 ? static_cast<std::size_t>(capacity) / 4 : 16 * 1024;
  }
  return 1024 * 1024;
}

// Hands the converted document to write while the walk goes on, a batch at a time: once it
// reaches batchBytes or 512 pieces, so that no more than a batch of codes is held whatever the
// size of the document. first is the walk's first replacement where the caller has taken it.
// Returns 0 or what write returned when it failed.
int ConvertInBatches(std::string_view text, ConvertAllWalk& walk, std::optional<Replacement> first,
                     std::size_t batchBytes, const PieceSink& write, std::size_t& replaced) {
  ConvertedPieces pieces(text);
  replaced = 0;
  for (std::optional<Replacement> next = first ? std::move(first) : walk.Next(); next;
       next = walk.Next()) {
    pieces.Add(next->start, next->length, std::move(next->text), walk.Code());
    ++replaced;
    if (pieces.Bytes() >= batchBytes || pieces.Count() >= kBatchPieces) {
      if (const int error = write(pieces.Get())) return error;
      pieces.Clear();
    }
  }
  pieces.Finish();
  return write(pieces.Get());
}

// Writes the converted document to standard output while the walk goes on, so that whoever
// reads it (a pipe) takes the first part while the rest is still being found. Returns 0 or the
// errno of the failed write.
int StreamConverted(std::string_view text, ConvertAllWalk& walk, std::size_t& replaced) {
  // Nothing else goes to standard output, so its stream holds nothing to go first.
  if (std::fflush(stdout) != 0) return EIO;
  return ConvertInBatches(
      text, walk, std::nullopt, BatchBytesFor(STDOUT_FILENO),
      [](Pieces pieces) { return WritePiecesTo(STDOUT_FILENO, pieces); }, replaced);
}

// A document of at least two stretches of this size is walked on several threads.
constexpr std::size_t kParallelStretchBytes = std::size_t{2} << 20;

// StreamConverted for a large document, walked on up to jobs threads (ConvertAllInParallel); the
// same bytes go out in the same batches.
int StreamConvertedInParallel(std::string_view text, const Request& request, unsigned jobs,
                              std::size_t& replaced) {
  if (std::fflush(stdout) != 0) return EIO;
  const std::size_t batchBytes = BatchBytesFor(STDOUT_FILENO);
  ConvertedPieces pieces(text);
  replaced = 0;
  const int error = ConvertAllInParallel(
      text, request.changes, request.reach, jobs, kParallelStretchBytes,
      [&](std::span<const ChangedValue> values) {
        for (const ChangedValue& changed : values) {
          const Selection value = changed.value;
          const std::string_view code = request.changes[changed.change].after;
          pieces.Add(value.start, value.length, WriteCode(text, value, code, request.reach), code);
          ++replaced;
          if (pieces.Bytes() >= batchBytes || pieces.Count() >= kBatchPieces) {
            if (const int failed = WritePiecesTo(STDOUT_FILENO, pieces.Get())) return failed;
            pieces.Clear();
          }
        }
        return 0;
      });
  if (error != 0) return error;
  pieces.Finish();
  return WritePiecesTo(STDOUT_FILENO, pieces.Get());
}

// The line for standard error should the document being written over its file be cut short
// while it is read (SIGBUS in this thread); nothing outside such a write.
thread_local const std::string* lostWhileWriting = nullptr;
struct sigaction lostElsewhere{};

// A document is converted while its file is written, so the mapping it is read from may be
// found cut short then: the temporary file goes, and the program stops as a failed write of
// that file. Anywhere else the handler set before this one hears the signal.
extern "C" void OnLostWhileWriting(int signal) {
  if (const std::string* line = lostWhileWriting) {
    RemovePendingTemporaryFiles();
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line->data(), line->size());
    ::_exit(kFileError);
  }
  if (lostElsewhere.sa_handler != SIG_DFL && lostElsewhere.sa_handler != SIG_IGN) {
    lostElsewhere.sa_handler(signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void StopCleanlyOnLostWhileWriting() {
  struct sigaction action{};
  action.sa_handler = OnLostWhileWriting;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &lostElsewhere);
}

// Writes the converted document over file while the walk goes on, so that no more of it is
// held than the mapped text and a batch. first is the walk's first replacement, taken to know
// that the file changes at all.
FileResult WriteConverted(const std::string& path, const std::filesystem::path& file,
                          std::string_view text, const Request& request, ConvertAllWalk& walk,
                          Replacement first, std::size_t& replaced) {
  constexpr std::size_t kBatchBytes = 1024 * 1024;
  std::optional<Replacement> head = std::move(first);
  bool walked = false;
  const PieceSource source = [&](const PieceSink& write) {
    // Each call gives the document from its start: a later one walks the text once more.
    std::optional<ConvertAllWalk> again;
    ConvertAllWalk* from = &walk;
    if (walked) from = &again.emplace(text, request.changes, request.reach);
    walked = true;
    return ConvertInBatches(text, *from, std::move(head), kBatchBytes, write, replaced);
  };
  const std::string line = std::string(messages::kCliPrefix) + messages::FileCutShort(path) + '\n';
  lostWhileWriting = &line;
  FileResult written = WriteResolvedFileFrom(file, source);
  lostWhileWriting = nullptr;
  return written;
}

// The whole converted document as pieces.
void AddAll(ConvertAllWalk& walk, ConvertedPieces& pieces, std::size_t& replaced) {
  replaced = 0;
  while (std::optional<Replacement> next = walk.Next()) {
    pieces.Add(next->start, next->length, std::move(next->text), walk.Code());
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

// Where a converted document goes: standard output, the file it came from, or nowhere (a dry
// run, or a diff of what would change).
enum class Mode { kStandardOutput, kInPlace, kDryRun, kDiff };

// What one document gave.
struct Converted {
  std::optional<std::size_t> replaced;  // nothing on failure
  std::string error;                    // why it failed, for standard error
  std::string diff;                     // with Mode::kDiff
  bool outputFailed = false;            // a write to standard output failed
};

// Reads, decodes, converts and writes one document; jobs threads walk a large one on its way
// to standard output.
Converted ConvertFile(const std::string& path, const Request& request, const Setup& setup,
                      Mode mode, bool colour, unsigned jobs = 1) {
  Converted result;
  // Resolved once: the new document goes to the file read, not through a link put in its place.
  const std::filesystem::path resolved = ResolveLinks(path);
  FileBytes file;
  if (const FileResult read = MapWholeFile(resolved, file); !read.ok) {
    result.error = read.error;
    return result;
  }
  const std::string_view bytes = file.View();
  const CodePage codePage = setup.encoding.For(bytes, path);
  // Writes the new document as mode says; false on failure, with result.error set.
  auto finish = [&](Pieces pieces, std::size_t replaced) {
    // A document with nothing to replace is left alone, its time stamp included.
    if (replaced == 0 || mode == Mode::kDryRun) return true;
    if (mode == Mode::kDiff) {
      result.diff = UnifiedDiff(path, bytes, Joined(pieces), colour);
      return true;
    }
    const FileResult written = WriteResolvedFilePieces(resolved, pieces);
    // A write that cannot read its bytes met a part of the mapped file that was cut off.
    if (!written.ok)
      result.error = written.errorNumber == EFAULT ? messages::FileCutShort(path) : written.error;
    return written.ok;
  };

  std::size_t replaced = 0;
  if (codePage.IsUtf8()) {
    // The text is the bytes: the new document goes out from the buffer as read, with the
    // codes between its stretches, and no second copy of it is made.
    ConvertAllWalk walk(bytes, request.changes, request.reach);
    if (mode == Mode::kStandardOutput) {
      const bool parallel = jobs > 1 && bytes.size() >= 2 * kParallelStretchBytes;
      if (const int error = parallel ? StreamConvertedInParallel(bytes, request, jobs, replaced)
                                     : StreamConverted(bytes, walk, replaced)) {
        // A write that cannot read its bytes met a part of the mapped file that was cut off.
        if (error == EFAULT) {
          result.error = messages::FileCutShort(path);
        } else {
          result.outputFailed = true;
        }
        return result;
      }
      result.replaced = replaced;
      return result;
    }
    if (mode == Mode::kInPlace) {
      std::optional<Replacement> first = walk.Next();
      // A document with nothing to replace is left alone, its time stamp included.
      if (!first) {
        result.replaced = 0;
        return result;
      }
      const FileResult written =
          WriteConverted(path, resolved, bytes, request, walk, std::move(*first), replaced);
      // A write that cannot read its bytes met a part of the mapped file that was cut off.
      if (!written.ok) {
        result.error = written.errorNumber == EFAULT ? messages::FileCutShort(path) : written.error;
        return result;
      }
      result.replaced = replaced;
      return result;
    }
    ConvertedPieces pieces(bytes);
    AddAll(walk, pieces, replaced);
    if (finish(pieces.Get(), replaced)) result.replaced = replaced;
    return result;
  }

  // Decoded, the text is a copy, and it is encoded whole so that the round trip can be checked
  // before anything is written: this path holds the document more than once.

  std::string problem;
  const std::optional<std::string> decoded = codePage.DecodeDocument(std::string(bytes), &problem);
  if (!decoded) {
    result.error = messages::CannotRead(path, problem);
    return result;
  }
  const std::string& text = *decoded;
  ConvertAllWalk walk(text, request.changes, request.reach);
  ConvertedPieces pieces(text);
  AddAll(walk, pieces, replaced);
  // A file without a replacement is not written, so it need not be encoded.
  if (mode != Mode::kStandardOutput && replaced == 0) {
    result.replaced = replaced;
    return result;
  }
  const std::optional<std::string> encoded =
      codePage.EncodeDocument(Joined(pieces.Get()), &problem);
  if (!encoded) {
    result.error = messages::CannotWriteIn(path, codePage.Name(), problem);
    return result;
  }
  const std::string_view whole = *encoded;
  if (mode == Mode::kStandardOutput) {
    result.outputFailed =
        std::fflush(stdout) != 0 || WritePiecesTo(STDOUT_FILENO, Pieces(&whole, 1)) != 0;
    if (!result.outputFailed) result.replaced = replaced;
    return result;
  }
  if (finish(Pieces(&whole, 1), replaced)) result.replaced = replaced;
  return result;
}

void ReportCount(const std::string& path, std::size_t replaced) {
  const std::string line = messages::ReplacedCount(path, replaced) + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The one document of a replace without --in-place, to standard output.
int ReplaceToStandardOutput(const std::string& path, const Request& request, const Setup& setup,
                            unsigned jobs) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    PrintError(messages::FolderNeedsInPlace(path));
    return kUsageError;
  }
  const Converted converted = ConvertFile(path, request, setup, Mode::kStandardOutput, false, jobs);
  if (converted.outputFailed) {
    PrintError(messages::kCannotWriteStandardOutput);
    return kFileError;
  }
  if (!converted.replaced) {
    PrintError(converted.error);
    return kFileError;
  }
  ReportCount(path, *converted.replaced);
  return kSuccess;
}

// The changes of --map, or of --from and --to; nothing, with the refused lines of the map on
// standard error, when the map cannot be used.
std::optional<Request> RequestOf(const Arguments& arguments, const Setup& setup) {
  const Reach reach = setup.ColourReach();
  if (!arguments.map) {
    return Request{OneChange(NormaliseCodeText(*arguments.to), NormaliseCodeText(*arguments.from)),
                   reach};
  }
  std::string text;
  if (const FileResult loaded = ReadWholeFile(*arguments.map, text); !loaded.ok) {
    PrintError(loaded.error);
    return std::nullopt;
  }
  ColourMap map = ParseColourMap(text, reach);
  if (!map.errors.empty()) {
    for (const MapError& error : map.errors) PrintError(DescribeMapError(*arguments.map, error));
    PrintError(messages::kMapRefused);
    return std::nullopt;
  }
  return Request{std::move(map.changes), reach};
}

bool ColourDiff(const Arguments& arguments) {
  if (arguments.colour == DiffColour::kAuto) return ::isatty(STDOUT_FILENO) == 1;
  return arguments.colour == DiffColour::kAlways;
}

}  // namespace

bool IsValidTargetCode(const std::string& code) { return IsColourCode(NormaliseCodeText(code)); }

int RunReplace(const Arguments& arguments, const Setup& setup) {
  std::optional<Request> read = RequestOf(arguments, setup);
  if (!read) return kUsageError;
  const Request request = std::move(*read);
  if (!arguments.inPlace && !arguments.dryRun && !arguments.diff)
    return ReplaceToStandardOutput(arguments.files.front(), request, setup, JobsFor(arguments));

  const Mode mode = arguments.inPlace  ? Mode::kInPlace
                    : arguments.dryRun ? Mode::kDryRun
                                       : Mode::kDiff;
  const bool colour = mode == Mode::kDiff && ColourDiff(arguments);
  // Ctrl+C, SIGTERM or SIGHUP during a save leave no temporary file behind.
  if (mode == Mode::kInPlace) {
    RemoveTemporaryFileOnSignals();
    StopCleanlyOnLostWhileWriting();
  }
  int status = kSuccess;
  const std::vector<std::string> files = FilesToWork(arguments, &status);
  std::size_t changed = 0, replacedInAll = 0, failed = 0;
  // The files written in place share two syncs of the disk, and are renamed into place between
  // them, a few hundred at a time (files/document_file.h).
  std::optional<SharedSyncs> sharedSyncs;
  std::unordered_map<std::string, std::size_t> replacedIn;  // by path, while they wait
  if (mode == Mode::kInPlace) sharedSyncs.emplace();
  Output out(stdout);
  RunInOrder<Converted>(
      files.size(), JobsFor(arguments),
      [&](std::size_t i) { return ConvertFile(files[i], request, setup, mode, colour); },
      [&](std::size_t i, Converted& converted) {
        if (!converted.replaced) {
          out.Flush();
          PrintError(converted.error);
          ++failed;
          status = kFileError;
          return;
        }
        const std::size_t replaced = *converted.replaced;
        if (replaced > 0) ++changed;
        replacedInAll += replaced;
        if (mode == Mode::kInPlace) {
          if (replaced > 0) replacedIn[files[i]] = replaced;
          ReportCount(files[i], replaced);
        } else if (mode == Mode::kDryRun) {
          out.Write(messages::WouldReplaceCount(files[i], replaced) + '\n');
        } else {
          out.Write(converted.diff);
        }
      });
  if (sharedSyncs) {
    // A file whose new bytes could not be put in place is as it was.
    for (const SharedSyncs::Failed& late : sharedSyncs->Flush()) {
      PrintError(late.result.error);
      ++failed;
      --changed;
      // The writer names the file it resolved the path to.
      for (auto it = replacedIn.begin(); it != replacedIn.end(); ++it) {
        if (ResolveLinks(it->first) != late.path) continue;
        replacedInAll -= it->second;
        replacedIn.erase(it);
        break;
      }
      status = kFileError;
    }
  }
  if (mode == Mode::kDryRun)
    out.Write(messages::WouldReplaceTotal(files.size(), changed, replacedInAll) + '\n');
  if (!out.Flush()) {
    PrintError(messages::kCannotWriteStandardOutput);
    return kFileError;
  }
  if (mode == Mode::kInPlace) {
    const std::string line = messages::ReplaceSummary(changed, replacedInAll, failed) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  } else if (mode == Mode::kDiff) {
    const std::string line =
        messages::WouldReplaceTotal(files.size(), changed, replacedInAll) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return status;
}

}  // namespace tintel::cli
