#include "cli/replace_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "cli/write_in_order.h"
#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "colour/css_reach.h"
#include "colour/source_view.h"
#include "files/document_file.h"
#include "files/text_position.h"
#include "messages/messages.h"

// Every document goes one way: a plan (its file, bytes, code page and text), the conversion of
// the plan (the pieces of the new text, found as they are handed on), and one sink that takes
// them: standard output, the atomic file writer, the diff, or the count alone.

namespace tintel::cli {

namespace {

using Pieces = std::span<const std::string_view>;

// The colour changes of a replace (--from and --to as convert-all with the palette fields makes
// them, or the lines of --map), and what takes a colour value.
struct Request {
  ColourChanges changes;
  Reach reach;
};

// --- The plan ---

// One document as the replace takes it. The text is the bytes (UTF-8) or their decoding.
struct Plan {
  std::string path;                // as given; "-" is standard input
  std::filesystem::path resolved;  // the file written, resolved once when it was read
  FileBytes file;
  std::string standardInput;
  std::string_view bytes;
  std::optional<CodePage> codePage;
  std::optional<std::string> decoded;
  std::string_view text;
};

bool IsStandardInput(const std::string& path) { return path == "-"; }

// Reads path (mapped, or standard input) and decodes it; nothing on failure, *error set. With
// asRead, a file is mapped as its pages are read rather than all at once.
std::optional<Plan> MakePlan(const std::string& path, const Setup& setup, std::string* error,
                             bool asRead = false) {
  std::optional<Plan> plan(std::in_place);
  plan->path = path;
  if (IsStandardInput(path)) {
    if (!ReadStandardInput(plan->standardInput, error)) return std::nullopt;
    plan->bytes = plan->standardInput;
  } else {
    plan->resolved = ResolveLinks(path);
    if (const FileResult read = MapWholeFile(plan->resolved, plan->file, !asRead); !read.ok) {
      *error = read.error;
      return std::nullopt;
    }
    plan->bytes = plan->file.View();
  }
  std::optional<CodePage> codePage = CodePageOf(path, plan->bytes, setup, error);
  if (!codePage) return std::nullopt;
  plan->codePage = std::move(codePage);
  plan->text = plan->bytes;
  if (!plan->codePage->IsUtf8()) {
    // Decoded, the text is a copy, checked to come back as the very bytes.
    std::string problem;
    plan->decoded = plan->codePage->DecodeDocument(std::string(plan->bytes), &problem);
    if (!plan->decoded) {
      *error = messages::CannotRead(path, problem);
      return std::nullopt;
    }
    plan->text = *plan->decoded;
  }
  return plan;
}

// --- The conversion ---

bool IsWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The converted text as pieces: the stretches of text between the replaced ranges and the new
// values, in order. text must outlive the pieces.
class ConvertedPieces {
 public:
  explicit ConvertedPieces(std::string_view text) : text_(text) {}

  // The value at span becomes written; where that is code (the change's own code, which
  // outlives the pieces) no copy of it is kept.
  void Add(ReplacedSpan span, std::string&& written, std::string_view code) {
    if (written == code) {
      AddCode(span, code);
      return;
    }
    Push(text_.substr(copied_, span.start - copied_));
    written_.push_back(std::move(written));
    Push(written_.back());
    copied_ = span.end;
  }
  // The value at span becomes code, which outlives the pieces.
  void AddCode(ReplacedSpan span, std::string_view code) {
    Push(text_.substr(copied_, span.start - copied_));
    Push(code);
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
constexpr std::size_t kBatchPieces = 1024;
// A document of at least two stretches of this size is walked on several threads.
constexpr std::size_t kParallelStretchBytes = std::size_t{2} << 20;
// The CSS reach scans a document in parts of this many bytes for each thread: a part's values
// are all that is held of the scan at a time.
constexpr std::size_t kCssStretchBytes = std::size_t{1} << 20;
// The bytes of a file released behind the conversion at a time: each release stops every core
// the process runs on.
constexpr std::size_t kReleaseStepBytes = std::size_t{32} << 20;

// Jobs of a document's pieces held at once on their way out (WriteInOrder).
constexpr std::size_t kJobsHeld = 8;

// A stretch of a large document's converted values on its way out (DocumentConversion::
// GiveInOrder): the values as the scan or the walk handed them on, then the pieces of the new
// text made of them and what they counted.
struct PieceJob {
  std::vector<CssConvertedValue> css;  // the CSS reach's, their new texts written
  std::vector<ChangedValue> plain;     // the windows' reach's
  std::size_t from = 0;                // where the first value begins
  // The pieces from the first value that changes (at first) to the end of the last (at end),
  // pieces[0] left for the text before; none changes where first is unset.
  std::vector<std::string_view> pieces;
  std::optional<std::size_t> first;
  std::size_t end = 0;
  std::vector<std::string> owned;  // new texts the values do not hold
  std::size_t changed = 0;
  std::size_t insideWords = 0;
  std::vector<Selection> words;
};

// The conversion of one document: the values convert-all replaces whose text the new value
// changes (a value already written as its new value is no change), as pieces of the new document
// from its start. A PieceSource: each call of Give walks the text again and gives the same bytes.
class DocumentConversion {
 public:
  // jobs threads walk a large document. With countWords the values inside words are counted,
  // and words, when given, gets them.
  DocumentConversion(const Plan& plan, const Request& request, unsigned jobs, bool countWords,
                     std::vector<Selection>* words = nullptr)
      : plan_(plan),
        request_(request),
        // A scan of its own: documents on other threads would wait for the shared cache's
        // lock, and push this one's scan out of it.
        reach_(request.reach.Unshared()),
        jobs_(jobs),
        countWords_(countWords),
        // A value is written anew as the colour of its change in its own form: the same bytes
        // only where the change keeps its colour.
        bareCode_(WritesBareCode(request.reach)),
        mayStay_(std::any_of(request.changes.begin(), request.changes.end(),
                             [&](const ColourChange& change) {
                               return ChangeKeyOf(change.after, request.reach) == change.before;
                             })),
        words_(words),
        css_(request.reach.Kind() == ReachKind::kCss) {}

  // Whether the document changes at all: walks to the first value that changes (kept for the
  // first Give).
  bool Changes() {
    if (css_) {
      // The scan stops at the first part with a value that changes; Give scans again.
      if (!cssChanges_) {
        cssChanges_ = ConvertCssInParts(plan_.text, request_.changes, reach_, jobs_,
                                        [&](std::vector<CssConvertedValue>& values) {
                                          for (const CssConvertedValue& v : values)
                                            if (Differs(CssSpan(v.value), v.written)) return 1;
                                          return 0;
                                        }) != 0;
      }
      return *cssChanges_;
    }
    if (!head_) {
      walk_.emplace(plan_.text, request_.changes, reach_);
      head_ = NextChange(*walk_);
    }
    return head_->has_value();
  }

  // Hands the new document's bytes to sink, a batch of about batchBytes at a time (a batch
  // lives through its call). 0, else what sink returned, or -1 when the text cannot be written
  // in its code page (Error says why).
  int Give(const PieceSink& sink, std::size_t batchBytes) {
    if (plan_.decoded) return GiveEncoded(sink);
    return GiveText(sink, batchBytes);
  }

  // The file's bytes behind what has been handed on go back to the system as it goes.
  void ReleaseBehind(FileBytes* file) { release_ = file; }

  std::size_t Changed() const { return changed_; }
  std::size_t InsideWords() const { return insideWords_; }
  const std::string& Error() const { return error_; }

 private:
  // The next replacement the walk gives that changes the text, or nothing.
  std::optional<Replacement> NextChange(ConvertAllWalk& walk) {
    for (std::optional<Replacement> next = walk.Next(); next; next = walk.Next())
      if (Differs(Span(*next), next->text)) return next;
    return std::nullopt;
  }

  ReplacedSpan Span(const Replacement& replacement) const {
    return ClampedSpan(replacement, copied_, plan_.text.size());
  }
  ReplacedSpan CssSpan(Selection value) const {
    return ClampedSpan(Replacement{value.start, value.length, {}}, copied_, plan_.text.size());
  }

  // Looks at the text only where it may stay as it is.
  bool Differs(ReplacedSpan span, std::string_view written) const {
    return !mayStay_ || plan_.text.substr(span.start, span.end - span.start) != written;
  }

  // Whether the value at span stands inside a word: a letter or digit touches it.
  bool IsInsideWord(ReplacedSpan span) const {
    const std::string_view text = plan_.text;
    return (span.start > 0 && IsWordByte(text[span.start - 1])) ||
           (span.end < text.size() && IsWordByte(text[span.end]));
  }

  void Count(ReplacedSpan span) {
    ++changed_;
    if (!countWords_ || !IsInsideWord(span)) return;
    ++insideWords_;
    if (words_) words_->push_back({span.start, span.end - span.start});
  }

  int GiveText(const PieceSink& sink, std::size_t batchBytes) {
    if (jobs_ > 1 && plan_.text.size() >= 2 * kParallelStretchBytes) return GiveInOrder(sink);
    ConvertedPieces pieces(plan_.text);
    changed_ = insideWords_ = 0;
    copied_ = 0;
    if (words_) words_->clear();
    const auto flush = [&] {
      if (pieces.Bytes() < batchBytes && pieces.Count() < kBatchPieces) return 0;
      const int failed = sink(pieces.Get());
      pieces.Clear();
      if (release_ && !plan_.decoded && copied_ >= released_ + kReleaseStepBytes) {
        release_->ReleaseBefore(copied_);
        released_ = copied_;
      }
      return failed;
    };
    const auto add = [&](ReplacedSpan span, std::string&& written, std::string_view code) {
      Count(span);
      pieces.Add(span, std::move(written), code);
      copied_ = span.end;
      return flush();
    };
    int error = 0;
    if (css_) {
      // Converted as the scan's parts come, so that the scan of a large page is never held whole.
      error = ConvertCssInParts(
          plan_.text, request_.changes, reach_, jobs_,
          [&](std::vector<CssConvertedValue>& values) {
            for (CssConvertedValue& changed : values) {
              const ReplacedSpan span = CssSpan(changed.value);
              if (!Differs(span, changed.written)) continue;
              if (const int failed =
                      add(span, std::move(changed.written), request_.changes[changed.change].after))
                return failed;
            }
            return 0;
          },
          cssStretchBytes_);
    } else {
      // The first call goes on from where Changes stopped; a later one walks from the start.
      std::optional<Replacement> next;
      if (head_ && walk_ && !given_) {
        next = std::move(*head_);
      } else {
        walk_.emplace(plan_.text, request_.changes, reach_);
        next = NextChange(*walk_);
      }
      given_ = true;
      for (; next && error == 0; next = NextChange(*walk_))
        error = add(Span(*next), std::move(next->text), walk_->Code());
    }
    if (error != 0) return error;
    pieces.Finish();
    return sink(pieces.Get());
  }

  // A large document on several threads: the values the walk or the scan finds go on a stretch
  // at a time, the pieces of the new text are made of them on other threads and handed to sink
  // in order on one more. Made on the one thread that the values pass through in order, with
  // the writes, they took 0.07 s of a map of 20 colours on the 200 MiB page.
  int GiveInOrder(const PieceSink& sink) {
    changed_ = insideWords_ = 0;
    if (words_) words_->clear();
    const std::string_view text = plan_.text;
    std::size_t written = 0;  // the text before this has gone to sink
    const auto write = [&](PieceJob& job) {
      // A first value that begins inside the last one written is clamped as on one thread.
      if (job.from < written) Build(job, written);
      changed_ += job.changed;
      insideWords_ += job.insideWords;
      if (words_) words_->insert(words_->end(), job.words.begin(), job.words.end());
      if (!job.first) return 0;
      job.pieces.front() = text.substr(written, *job.first - written);
      written = job.end;
      const int failed = sink(job.pieces);
      if (release_ && written >= released_ + kReleaseStepBytes) {
        release_->ReleaseBefore(written);
        released_ = written;
      }
      return failed;
    };
    const unsigned builders = std::clamp(jobs_ / 4, 1u, 4u);
    WriteInOrder<PieceJob> out(
        builders, kJobsHeld, [&](PieceJob& job) { Build(job, job.from); }, write);
    constexpr int kStopped = -2;  // the writing stopped: Finish says why
    const auto hand = [&](PieceJob&& job) { return out.Put(std::move(job)) ? 0 : kStopped; };
    int error = 0;
    if (css_) {
      error = ConvertCssInParts(
          text, request_.changes, reach_, jobs_,
          [&](std::vector<CssConvertedValue>& values) {
            if (values.empty()) return 0;
            PieceJob job;
            job.from = values.front().value.start;
            job.css = std::move(values);
            return hand(std::move(job));
          },
          cssStretchBytes_);
    } else {
      error = ConvertAllInParallel(text, request_.changes, reach_, jobs_, kParallelStretchBytes,
                                   [&](std::span<const ChangedValue> values, std::string_view) {
                                     if (values.empty()) return 0;
                                     PieceJob job;
                                     job.from = values.front().value.start;
                                     job.plain.assign(values.begin(), values.end());
                                     return hand(std::move(job));
                                   });
    }
    if (const int failed = out.Finish()) return failed;
    if (error != 0) return error;
    const std::string_view rest = text.substr(written);
    return sink(Pieces(&rest, 1));
  }

  // Makes job's pieces, from its first value that changes to the end of its last, with the
  // text before that first one left out (pieces[0], for the writer), as the one thread would
  // make them after a replacement that ended at copied.
  void Build(PieceJob& job, std::size_t copied) const {
    const std::string_view text = plan_.text;
    job.pieces.assign(1, {});
    job.first.reset();
    job.changed = job.insideWords = 0;
    job.words.clear();
    job.owned.clear();
    const auto add = [&](ReplacedSpan span, std::string_view written) {
      if (job.first) {
        job.pieces.push_back(text.substr(copied, span.start - copied));
      } else {
        job.first = span.start;
      }
      job.pieces.push_back(written);
      copied = job.end = span.end;
      ++job.changed;
      if (countWords_ && IsInsideWord(span)) {
        ++job.insideWords;
        if (words_) job.words.push_back({span.start, span.end - span.start});
      }
    };
    // The new texts point into the job's own values (a vector's move keeps them in place).
    for (const CssConvertedValue& value : job.css) {
      const ReplacedSpan span =
          ClampedSpan(value.value.start, value.value.length, copied, text.size());
      if (Differs(span, value.written)) add(span, value.written);
    }
    if (!bareCode_) job.owned.reserve(job.plain.size());
    for (const ChangedValue& changed : job.plain) {
      const ReplacedSpan span =
          ClampedSpan(changed.value.start, changed.value.length, copied, text.size());
      const std::string_view code = request_.changes[changed.change].after;
      if (bareCode_) {
        if (Differs(span, code)) add(span, code);
        continue;
      }
      job.owned.push_back(WriteCode(text, changed.value, code, reach_));
      if (Differs(span, job.owned.back())) {
        add(span, job.owned.back());
      } else {
        job.owned.pop_back();
      }
    }
  }

  // A decoded document is encoded whole, so that the round trip is checked before anything is
  // written: the new text is joined, encoded once, and given as one piece.
  int GiveEncoded(const PieceSink& sink) {
    if (!encoded_) {
      std::string joined;
      joined.reserve(plan_.text.size());
      const int error = GiveText(
          [&](Pieces pieces) {
            for (std::string_view piece : pieces) joined.append(piece);
            return 0;
          },
          std::size_t(-1));
      if (error != 0) return error;
      std::string problem;
      encoded_ = plan_.codePage->EncodeDocument(joined, &problem);
      if (!encoded_) {
        error_ = messages::CannotWriteIn(plan_.path, plan_.codePage->Name(), problem);
        return -1;
      }
    }
    const std::string_view whole = *encoded_;
    return sink(Pieces(&whole, 1));
  }

  const Plan& plan_;
  const Request& request_;
  Reach reach_;
  unsigned jobs_;
  bool countWords_;
  bool bareCode_;  // each value is written as its change's code (WritesBareCode)
  bool mayStay_;
  std::vector<Selection>* words_;
  std::optional<ConvertAllWalk> walk_;
  std::optional<std::optional<Replacement>> head_;  // set once Changes has looked
  bool given_ = false;
  std::size_t copied_ = 0;  // where the last replacement ended, for ClampedSpan
  std::size_t changed_ = 0;
  std::size_t insideWords_ = 0;
  std::optional<std::string> encoded_;
  std::string error_;
  bool css_;  // the CSS reach: its own conversion, a part of the scan at a time
  std::optional<bool> cssChanges_;
  std::size_t cssStretchBytes_ = kCssStretchBytes;
  FileBytes* release_ = nullptr;
  std::size_t released_ = 0;
};

// --- The sinks ---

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

// Where a converted document goes: standard output, the file it came from, a diff of what
// would change, or nowhere but the count (a dry run, or the look before an --in-place run).
enum class Sink { kStandardOutput, kFile, kDiff, kCount };

// What one document gave.
struct Converted {
  bool ok = false;
  std::size_t changed = 0;      // values changed
  std::size_t insideWords = 0;  // of them, those inside a word
  std::vector<Selection> words;
  // Where each of words begins, and the word it stands in.
  std::vector<std::pair<LineColumn, std::string>> wordPlaces;
  std::string error;          // why it failed, for standard error
  std::string diff;           // with Sink::kDiff
  bool outputFailed = false;  // a write to standard output failed
  bool skipped = false;       // not begun: the run was asked to stop
};

// The message for a write whose bytes could not be read: a part of the mapped file was cut off.
std::string WriteFailure(const Plan& plan, const DocumentConversion& conversion, int error,
                         const std::string& fallback) {
  if (error == -1) return conversion.Error();
  if (error == EFAULT) return messages::FileCutShort(plan.path);
  return fallback;
}

void ToStandardOutput(const Plan& plan, DocumentConversion& conversion, Converted& result) {
  // Nothing else goes to standard output, so its stream holds nothing to go first.
  if (std::fflush(stdout) != 0) {
    result.outputFailed = true;
    return;
  }
  const int error =
      conversion.Give([](Pieces pieces) { return WritePiecesTo(STDOUT_FILENO, pieces); },
                      BatchBytesFor(STDOUT_FILENO));
  if (error == -1 || error == EFAULT) {
    result.error = WriteFailure(plan, conversion, error, {});
  } else if (error != 0) {
    result.outputFailed = true;
  } else {
    result.ok = true;
  }
}

void ToFile(const Plan& plan, DocumentConversion& conversion, Converted& result) {
  // A document whose new bytes are its bytes is left alone, its inode and time stamp included.
  if (!conversion.Changes()) {
    result.ok = true;
    return;
  }
  int failure = 0;
  const FileResult written = WriteResolvedFileFrom(plan.resolved, [&](const PieceSink& write) {
    failure = conversion.Give(write, 1024 * 1024);
    return failure;
  });
  if (!written.ok) {
    result.error =
        WriteFailure(plan, conversion, failure != 0 ? failure : written.errorNumber, written.error);
    return;
  }
  result.ok = true;
}

void ToDiff(const Plan& plan, DocumentConversion& conversion, bool colour, Converted& result) {
  if (!conversion.Changes()) {
    result.ok = true;
    return;
  }
  std::string joined;
  joined.reserve(plan.bytes.size());
  const int error = conversion.Give(
      [&](Pieces pieces) {
        for (std::string_view piece : pieces) joined.append(piece);
        return 0;
      },
      std::size_t(-1));
  if (error != 0) {
    result.error = WriteFailure(plan, conversion, error, {});
    return;
  }
  result.diff = UnifiedDiff(plan.path, plan.bytes, joined, colour);
  result.ok = true;
}

void ToCount(DocumentConversion& conversion, Converted& result) {
  // A document without a change has nothing to count, and its text writes back as the bytes it
  // was read from (checked when it was read).
  if (!conversion.Changes()) {
    result.ok = true;
    return;
  }
  // The pieces are found and dropped; only the counts are kept.
  if (conversion.Give([](Pieces) { return 0; }, std::size_t(-1)) == 0) {
    result.ok = true;
  } else {
    result.error = conversion.Error();
  }
}

// SIGINT, SIGTERM and SIGHUP during an --in-place run: held, so that every file being written
// is written whole; no further file is begun, and the run ends with a message.
std::atomic<int> stopSignal{0};

extern "C" void OnStopAsked(int signal) { stopSignal.store(signal); }

void HoldStopSignals() {
  struct sigaction action{};
  action.sa_handler = OnStopAsked;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Ends the program as the held signal would have, once the files begun are whole.
[[noreturn]] void StopForSignal(int signal, std::size_t left) {
  PrintError(messages::StoppedBySignal(signal, left));
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  ::_exit(128 + signal);
}

// The word a value inside a word stands in: the letters and digits around it, with the value.
std::string_view WordAround(std::string_view text, Selection value) {
  std::size_t start = value.start, end = value.start + value.length;
  while (start > 0 && IsWordByte(text[start - 1])) --start;
  while (end < text.size() && IsWordByte(text[end])) ++end;
  return text.substr(start, end - start);
}

// Plans, converts and hands one document to its sink; jobs threads walk a large one on its way
// to standard output; words gets the places of the values inside words.
Converted ConvertFile(const std::string& path, const Request& request, const Setup& setup,
                      Sink sink, bool colour, bool words, unsigned jobs = 1) {
  Converted result;
  if (sink == Sink::kFile && stopSignal.load() != 0) {
    result.skipped = true;
    return result;
  }
  const ReadingFile reading(path);
  // A page on its way to standard output, or counted, is read once from start to end, a part of
  // the CSS reach's scan at a time or a stretch of the walk on several threads: the bytes handed
  // on need not stay. (The rare walk that goes back over them, ConvertAllInParallel's, has them
  // mapped again.) The windows' reach on one thread takes the page mapped whole at once: mapped
  // as it was read and given back, the 200 MiB page took 0.24 s instead of 0.20 s.
  const bool passing = (sink == Sink::kStandardOutput || sink == Sink::kCount) &&
                       (request.reach.Kind() == ReachKind::kCss || jobs > 1);
  // Such a page, and one read by several threads, is mapped as it is read: released behind, it
  // is never mapped whole, and the threads map their own stretches at once (mapped all at once
  // first, the 200 MiB page took 10 ms on one thread before the walk began).
  std::optional<Plan> plan = MakePlan(path, setup, &result.error, passing || jobs > 1);
  if (!plan) return result;
  const bool countWords = sink == Sink::kFile || sink == Sink::kCount;
  DocumentConversion conversion(*plan, request, jobs, countWords, words ? &result.words : nullptr);
  if (passing) conversion.ReleaseBehind(&plan->file);
  switch (sink) {
    case Sink::kStandardOutput:
      ToStandardOutput(*plan, conversion, result);
      break;
    case Sink::kFile:
      ToFile(*plan, conversion, result);
      break;
    case Sink::kDiff:
      ToDiff(*plan, conversion, colour, result);
      break;
    case Sink::kCount:
      ToCount(conversion, result);
      break;
  }
  result.changed = conversion.Changed();
  result.insideWords = conversion.InsideWords();
  if (!result.words.empty()) {
    LineColumnCounter counter(plan->text);
    for (const Selection& word : result.words)
      result.wordPlaces.emplace_back(counter.At(word.start), WordAround(plan->text, word));
  }
  return result;
}

void ReportCount(const std::string& path, std::size_t replaced) {
  PrintMessage(messages::ReplacedCount(path, replaced));
}

// The one document of a replace without --in-place, to standard output.
int ReplaceToStandardOutput(const std::string& path, const Request& request, const Setup& setup,
                            unsigned jobs) {
  std::error_code ignored;
  if (!IsStandardInput(path) && std::filesystem::is_directory(path, ignored)) {
    PrintError(messages::FolderNeedsInPlace(path));
    return kUsageError;
  }
  const Converted converted =
      ConvertFile(path, request, setup, Sink::kStandardOutput, false, false, jobs);
  if (converted.outputFailed) {
    PrintError(messages::kCannotWriteStandardOutput);
    return kFileError;
  }
  if (!converted.ok) {
    PrintError(converted.error);
    return kFileError;
  }
  ReportCount(path, converted.changed);
  return FoundStatus(kSuccess, converted.changed > 0);
}

bool ColourDiff(const Arguments& arguments) {
  if (arguments.colour == DiffColour::kAuto) return ColoursWanted(STDOUT_FILENO);
  return arguments.colour == DiffColour::kAlways;
}

// What the files of a run gave in all.
struct Totals {
  std::size_t changedFiles = 0, changed = 0, insideWords = 0, failed = 0, skipped = 0;
};

// Runs every file to sink, in the order of the files; each result goes to take on this thread.
Totals ConvertAll(const std::vector<std::string>& files, const Request& request, const Setup& setup,
                  Sink sink, bool colour, bool words, unsigned jobs, Output& out, int& status,
                  const std::function<void(std::size_t, Converted&)>& take) {
  Totals totals;
  // One file has every thread to itself.
  const unsigned each = files.size() == 1 ? jobs : 1;
  RunInOrder<Converted>(
      files.size(), jobs,
      [&](std::size_t i) {
        return ConvertFile(files[i], request, setup, sink, colour, words, each);
      },
      [&](std::size_t i, Converted& converted) {
        if (converted.skipped) {
          ++totals.skipped;
          return;
        }
        if (!converted.ok) {
          out.Flush();
          PrintError(converted.error);
          ++totals.failed;
          status = kFileError;
          return;
        }
        if (converted.changed > 0) ++totals.changedFiles;
        totals.changed += converted.changed;
        totals.insideWords += converted.insideWords;
        take(i, converted);
      },
      kFilesAheadPerThread);
  return totals;
}

// Whether an --in-place run works on files that no one named (a folder's, or a list's), where no
// one sees each value before it changes.
bool OverManyFiles(const Arguments& arguments) {
  if (arguments.filesFrom) return true;
  std::error_code ignored;
  return std::any_of(arguments.files.begin(), arguments.files.end(), [&](const std::string& path) {
    return std::filesystem::is_directory(path, ignored);
  });
}

// The changes of --map, or of --from and --to; nothing, with the reason (the refused lines of the
// map) on standard error, when they cannot be used. --from is read as a map line's FROM is: a
// code, with or without #, or a name of the table; anything else is refused as a wrong --to is.
std::optional<Request> RequestOf(const Arguments& arguments, const Setup& setup) {
  const Reach reach = setup.ColourReach();
  if (!arguments.map) {
    const std::optional<std::string> before =
        ChangeKeyOf(NormaliseCodeText(*arguments.from), reach);
    if (!before) {
      PrintError(messages::WrongBeforeColour(*arguments.from));
      return std::nullopt;
    }
    return Request{OneChange(NormaliseCodeText(*arguments.to), *before), reach};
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

}  // namespace

bool IsValidTargetCode(const std::string& code) { return IsColourCode(NormaliseCodeText(code)); }

int RunReplace(const Arguments& arguments, const Setup& setup) {
  std::optional<Request> read = RequestOf(arguments, setup);
  if (!read) return kUsageError;
  const Request request = std::move(*read);
  if (!arguments.inPlace && !arguments.dryRun && !arguments.diff)
    return ReplaceToStandardOutput(arguments.files.front(), request, setup, JobsFor(arguments));
  for (const std::string& path : arguments.files) {
    if (IsStandardInput(path)) {
      PrintError(messages::kStandardInputAlone);
      return kUsageError;
    }
  }

  const Sink sink = arguments.inPlace ? Sink::kFile : arguments.dryRun ? Sink::kCount : Sink::kDiff;
  const bool colour = sink == Sink::kDiff && ColourDiff(arguments);
  int status = kSuccess;
  const std::vector<std::string> files = FilesToWork(arguments, &status);
  const unsigned jobs = JobsFor(arguments);
  Output out(stdout);

  // Over many files in the windows' reach, the values inside words are counted before anything
  // is written, and none is written while there are any unless --yes says so.
  if (sink == Sink::kFile) HoldStopSignals();
  const bool bounded = request.reach.Bounded();
  if (sink == Sink::kFile && !bounded && !arguments.yes && OverManyFiles(arguments)) {
    int looked = kSuccess;
    const Totals found = ConvertAll(files, request, setup, Sink::kCount, false, false, jobs, out,
                                    looked, [](std::size_t, Converted&) {});
    if (const int signal = stopSignal.load()) StopForSignal(signal, files.size());
    if (found.insideWords > 0) {
      PrintMessage(messages::InsideWordsCount(found.insideWords, found.changed));
      PrintError(messages::kInsideWordsNeedYes);
      return kUsageError;
    }
  }

  const bool words = sink == Sink::kCount && !bounded;
  // The files written in place share two syncs of the disk, and are renamed into place between
  // them, a few hundred at a time (files/document_file.h).
  std::optional<SharedSyncs> sharedSyncs;
  std::unordered_map<std::string, std::size_t> changedIn;  // by path, while they wait
  if (sink == Sink::kFile) sharedSyncs.emplace();
  Totals totals = ConvertAll(
      files, request, setup, sink, colour, words, jobs, out, status,
      [&](std::size_t i, Converted& converted) {
        if (sink == Sink::kFile) {
          if (converted.changed == 0) return;
          changedIn[files[i]] = converted.changed;
          ReportCount(files[i], converted.changed);
        } else if (sink == Sink::kCount) {
          out.Write(InMessageEncoding(messages::WouldReplaceCount(files[i], converted.changed)) +
                    '\n');
          // The values inside words, each with the word it stands in.
          for (const auto& [at, word] : converted.wordPlaces)
            out.Write(
                InMessageEncoding(messages::InsideWordPlace(files[i], at.line, at.column, word)) +
                '\n');
        } else {
          out.Write(converted.diff);
        }
      });
  if (sharedSyncs) {
    // A file whose new bytes could not be put in place is as it was.
    for (const SharedSyncs::Failed& late : sharedSyncs->Flush()) {
      PrintError(late.result.error);
      ++totals.failed;
      --totals.changedFiles;
      // The writer names the file it resolved the path to.
      for (auto it = changedIn.begin(); it != changedIn.end(); ++it) {
        if (ResolveLinks(it->first) != late.path) continue;
        totals.changed -= it->second;
        changedIn.erase(it);
        break;
      }
      status = kFileError;
    }
  }
  if (sink == Sink::kCount) {
    out.Write(InMessageEncoding(
                  messages::WouldReplaceTotal(files.size(), totals.changedFiles, totals.changed)) +
              '\n');
    if (!bounded)
      out.Write(InMessageEncoding(messages::InsideWordsCount(totals.insideWords, totals.changed)) +
                '\n');
  }
  if (!out.Flush()) {
    PrintError(messages::kCannotWriteStandardOutput);
    return kFileError;
  }
  if (sink == Sink::kFile) {
    PrintMessage(messages::ReplaceSummary(totals.changedFiles, totals.changed, totals.failed));
    if (!bounded && totals.insideWords > 0)
      PrintMessage(messages::InsideWordsCount(totals.insideWords, totals.changed));
    if (const int signal = stopSignal.load()) StopForSignal(signal, totals.skipped);
  } else if (sink == Sink::kDiff) {
    PrintMessage(messages::WouldReplaceTotal(files.size(), totals.changedFiles, totals.changed));
  }
  return FoundStatus(status, totals.changed > 0);
}

}  // namespace tintel::cli
