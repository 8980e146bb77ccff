#include "cli/cli_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>
#include <unordered_map>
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

// /proc/self/exe links to the running executable, so the search does not depend on the current
// folder unless that link cannot be read.
fs::path DefaultTablePath() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  // The program's own table, or where it lives when installed (the user's own first).
  return LocateProgramFiles(error ? fs::path(".") : executable.parent_path(),
                            Surroundings::OfProcess())
      .colourTable;
}

// The identity of each file the walk could not tell (a file named, or one where the walk's
// folder entries do not tell), looked up on up to jobs threads: one call for a file, two for a
// link (the file it leads to). One that fails stays unknown: the file is read anyway, and the
// read says why.
void LookUpIdentities(const std::vector<std::string>& files, std::vector<FileIdentity>& identities,
                      unsigned jobs) {
  std::vector<std::size_t> unknown;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!identities[i].known) unknown.push_back(i);
  const auto lookUp = [&](std::size_t begin, std::size_t end) {
    for (std::size_t u = begin; u < end; ++u) {
      const std::size_t i = unknown[u];
      struct stat info{};
      if (::lstat(files[i].c_str(), &info) != 0) continue;
      const bool link = S_ISLNK(info.st_mode);
      if (link && ::stat(files[i].c_str(), &info) != 0) continue;
      identities[i] = FileIdentity{true, link, info.st_dev, info.st_ino};
    }
  };
  constexpr std::size_t kFilesEach = 512;  // fewer are not worth a thread
  const std::size_t threads =
      std::clamp<std::size_t>(unknown.size() / kFilesEach, 1, std::max(1u, jobs));
  std::vector<std::thread> helpers;
  const std::size_t share = (unknown.size() + threads - 1) / threads;
  for (std::size_t t = 1; t < threads; ++t)
    helpers.emplace_back(lookUp, t * share, std::min(unknown.size(), (t + 1) * share));
  lookUp(0, std::min(unknown.size(), share));
  for (std::thread& helper : helpers) helper.join();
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

std::vector<std::string> FilesToWork(const Arguments& arguments, int* status, bool oncePerFile) {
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
  // Standard input is no path to walk; it comes first, once.
  const auto input = std::remove(paths.begin(), paths.end(), std::string("-"));
  const bool standardInput = input != paths.end();
  paths.erase(input, paths.end());
  WalkResult walked = WalkPaths(paths, arguments.filter, JobsFor(arguments));
  for (const std::string& problem : walked.problems) PrintError(problem);
  if (!walked.problems.empty()) *status = kFileError;
  std::vector<std::string> files;
  files.reserve(walked.files.size() + 1);
  if (standardInput) files.emplace_back("-");
  if (!oncePerFile) {
    files.insert(files.end(), std::make_move_iterator(walked.files.begin()),
                 std::make_move_iterator(walked.files.end()));
    return files;
  }
  // A file reached through several names is worked on once: under the first name that is no
  // symbolic link (which a diff's patch would refuse to write through), else the first.
  std::vector<FileIdentity>& identities = walked.identities;
  LookUpIdentities(walked.files, identities, JobsFor(arguments));
  struct Chosen {
    std::size_t index;
    bool link;
  };
  struct IdentityHash {
    std::size_t operator()(const std::pair<dev_t, ino_t>& id) const {
      return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(id.second) *
                                            0x9E3779B97F4A7C15ull ^
                                        static_cast<std::uint64_t>(id.first));
    }
  };
  std::unordered_map<std::pair<dev_t, ino_t>, Chosen, IdentityHash> chosen;
  chosen.reserve(walked.files.size());
  std::vector<bool> kept(walked.files.size(), true);
  for (std::size_t i = 0; i < walked.files.size(); ++i) {
    const FileIdentity& identity = identities[i];
    if (!identity.known) continue;
    const bool link = identity.link;
    const auto [at, first] = chosen.try_emplace({identity.device, identity.inode}, Chosen{i, link});
    if (first) continue;
    if (at->second.link && !link) {
      kept[at->second.index] = false;
      at->second = Chosen{i, link};
    } else {
      kept[i] = false;
    }
  }
  for (std::size_t i = 0; i < walked.files.size(); ++i)
    if (kept[i]) files.push_back(std::move(walked.files[i]));
  return files;
}

unsigned JobsFor(const Arguments& arguments) {
  return arguments.jobs != 0 ? arguments.jobs : AllCores();
}

std::optional<CodePage> CodePageOf(const std::string& path, std::string_view bytes,
                                   const Setup& setup, std::string* error) {
  if (!setup.encoding.IsAuto()) return setup.encoding.Fallback();
  const std::optional<std::string> declared =
      DeclaredCodePageName(bytes, IsStyleSheetPath(std::string_view(path)));
  if (!declared || *declared == setup.encoding.Fallback().Name()) return setup.encoding.Fallback();
  if (std::optional<CodePage> codePage = CodePage::Named(*declared)) return codePage;
  // Read in another code page, the page would change where its own is meant.
  *error = messages::CannotRead(path, messages::NoConverterFor(*declared));
  return std::nullopt;
}

bool ReadStandardInput(std::string& bytes, std::string* error) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = messages::CannotReadStandardInput(messages::SystemErrorText(errno));
      return false;
    }
    if (got == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::span<char> ReadBuffer::Room(std::size_t bytes, std::size_t keep) {
  if (bytes > size_) {
    const std::size_t size = std::max(bytes, std::max<std::size_t>(size_ * 2, 64 * 1024));
    std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(size);
    if (keep > 0) std::memcpy(larger.get(), bytes_.get(), std::min(keep, size_));
    bytes_ = std::move(larger);
    size_ = size;
  }
  return {bytes_.get(), size_};
}

ReadBuffer& ReadBuffer::OfThisThread() {
  thread_local ReadBuffer buffer;
  return buffer;
}

namespace {

// The bytes of a file smaller than kMapFilesFrom, read into buffer; nothing with *error set
// when it cannot be read; a larger file is left to MapWholeFile (false, *error empty).
std::optional<std::string_view> ReadIntoBuffer(const std::string& path, ReadBuffer& buffer,
                                               std::string* error) {
  DocumentReader reader;
  if (const FileResult opened = reader.Open(path); !opened.ok) {
    *error = opened.error;
    return std::nullopt;
  }
  if (reader.Size() >= kMapFilesFrom) return std::nullopt;
  // One byte more than its length: a file that has grown since is read on to its end.
  std::size_t have = 0;
  for (std::size_t room = reader.Size() + 1;; room = have * 2) {
    const std::span<char> into = buffer.Room(room, have);
    std::size_t got = 0;
    if (const FileResult read = reader.Read(into.subspan(have, room - have), got); !read.ok) {
      *error = read.error;
      return std::nullopt;
    }
    have += got;
    if (have < room) return std::string_view(into.data(), have);
  }
}

}  // namespace

std::optional<DecodedDocument> ReadDocument(const std::string& path, const Setup& setup,
                                            std::string* error, ReadBuffer* buffer) {
  FileBytes file;
  std::string bytes;
  std::optional<std::string_view> read;
  if (path == "-") {
    if (!ReadStandardInput(bytes, error)) return std::nullopt;
    read = bytes;
  } else if (buffer != nullptr) {
    read = ReadIntoBuffer(path, *buffer, error);
    if (!read && !error->empty()) return std::nullopt;
  }
  if (!read) {
    if (const FileResult mapped = MapWholeFile(path, file, false); !mapped.ok) {
      *error = mapped.error;
      return std::nullopt;
    }
  }
  const std::string_view view = read ? *read : file.View();
  std::optional<CodePage> found = CodePageOf(path, view, setup, error);
  if (!found) return std::nullopt;
  CodePage codePage = std::move(*found);
  // A file in UTF-8 is its own text: it is read where it lies.
  if (codePage.IsUtf8() && path != "-") {
    DecodedDocument document{std::move(file), {}, std::move(codePage), {}};
    if (read) document.borrowed = *read;
    return document;
  }
  if (path != "-") bytes.assign(view);
  file = FileBytes();
  std::string problem;
  std::optional<std::string> text = codePage.DecodeDocument(std::move(bytes), &problem);
  if (!text) {
    *error = messages::CannotRead(path, problem);
    return std::nullopt;
  }
  return DecodedDocument{FileBytes(), std::move(text), std::move(codePage), {}};
}

}  // namespace tintel::cli
