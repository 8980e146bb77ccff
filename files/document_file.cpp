#include "files/document_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "messages/messages.h"

namespace tintel {

namespace {

namespace fs = std::filesystem;

int OpenUnnamed(const char* folder, int flags, mode_t mode) { return ::open(folder, flags, mode); }

constexpr FileCalls kSystemCalls{&::read, &::writev, &::fsync, &::rename, &OpenUnnamed, &::syncfs};

std::atomic<const FileCalls*> fileCalls{&kSystemCalls};

// The saves that share their syncs now, if any.
std::atomic<SharedSyncs*> sharedSyncs{nullptr};

const FileCalls& Calls() { return *fileCalls.load(); }

ssize_t ReadSome(int fd, void* buffer, std::size_t count) {
  return Calls().read(fd, buffer, count);
}

FileResult Failure(std::string error) { return FileResult{false, std::move(error)}; }

using messages::CannotWrite;
using messages::SystemErrorText;

// The failures that a system error number explains.
std::string CannotOpen(const fs::path& path, int error) {
  return messages::CannotOpen(path, SystemErrorText(error));
}

std::string CannotRead(const fs::path& path, int error) {
  return messages::CannotRead(path, SystemErrorText(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  int get() const { return fd_; }
  // Gives up the descriptor, open, to the caller.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and reports the error a delayed write may give only here.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The named temporary files of saves in progress (several threads may save at once), for the
// signal handler that removes them. A slot is claimed (1), filled, then marked ready (2); the
// handler reads only ready ones. Lock-free atomics may be used inside a signal handler.
struct PendingTemporary {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
PendingTemporary pendingTemporaries[64];
static_assert(std::atomic<int>::is_always_lock_free);

// The slot noted for temporary, or -1 when there is none free (or the name is too long).
int NoteTemporary(const fs::path& temporary) {
  const std::string& name = temporary.native();
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(pendingTemporaries)); ++i) {
    int expected = 0;
    PendingTemporary& slot = pendingTemporaries[i];
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot.path, name.c_str(), name.size() + 1);
    slot.state.store(2);
    return i;
  }
  return -1;
}

void ForgetTemporary(int& slot) {
  if (slot >= 0) pendingTemporaries[slot].state.store(0);
  slot = -1;
}

extern "C" void RemoveTemporaryAndStop(int signal) {
  RemovePendingTemporaryFiles();
  // The signal once more with its default action, so the program ends as it would have.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A file-size limit makes a write past it raise SIGXFSZ, which ends the program by default;
// ignored, the write fails with EFBIG and is reported as a full disk would be. A handler the
// program set itself is left alone.
void IgnoreFileSizeSignal() {
  struct sigaction current{};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  }
}

// The name of a temporary file for name, hidden and named after it so a user who finds one
// after a power cut knows what it was; generic, a short one, where the folder has refused that as
// too long.
std::string TemporaryName(const fs::path& name, std::uint64_t number, bool generic) {
  const std::string digits = std::to_string(number % 1000000000);
  if (generic) return ".tintel." + digits + ".tmp";
  // Appended piece by piece: GCC 12 warns of an overlap that cannot happen in "." + string.
  std::string hidden = ".";
  hidden += name.string();
  hidden += '.';
  hidden += digits;
  hidden += ".tmp";
  return hidden;
}

// The numbers of temporary names, seeded once for each thread (a random_device for each name cost
// more than the rest of the name's making).
std::uint64_t TemporaryNumber() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return random();
}

// A fresh, exclusively created file in folder with mode (as the umask allows it).
int CreateTemporary(const fs::path& folder, const fs::path& name, fs::path& temporary,
                    mode_t mode = 0666) {
  bool generic = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder / TemporaryName(name, TemporaryNumber(), generic);
    const int fd =
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) return fd;
    if (errno == ENAMETOOLONG && !generic) {
      generic = true;
      continue;
    }
    if (errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file fd a fresh name in folder (so it can be renamed over the target).
// Where the system cannot, 0 with temporary empty; else 0 or the errno of the failure.
int NameTemporary(int fd, const fs::path& folder, const fs::path& name, fs::path& temporary,
                  int& noted) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  bool generic = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / TemporaryName(name, TemporaryNumber(), generic);
    // Noted first: a signal between the link and the note would leave the name behind.
    noted = NoteTemporary(candidate);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary = candidate;
      return 0;
    }
    const int error = errno;
    ForgetTemporary(noted);
    if (error == EEXIST) continue;
    if (error == ENAMETOOLONG && !generic) {
      generic = true;
      continue;
    }
    // No /proc: the file cannot be given a name by this process.
    if (error == ENOENT || error == ENOTDIR) return 0;
    return error;
  }
  return EEXIST;
}

// Opens a file for reading as a document: a regular file only. Non-blocking, so that a named
// pipe without a writer is reported instead of waited for.
FileResult OpenForReading(const fs::path& path, FileDescriptor& file, struct stat& info) {
  file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return Failure(CannotOpen(path, errno));
  if (::fstat(file.get(), &info) != 0) return Failure(CannotOpen(path, errno));
  if (S_ISDIR(info.st_mode)) return Failure(CannotOpen(path, EISDIR));
  if (!S_ISREG(info.st_mode))
    return Failure(messages::CannotOpen(path, messages::kNotARegularFile));
  return FileResult{true, {}};
}

FileResult ReadOpenFile(const fs::path& path, const FileDescriptor& file, const struct stat& info,
                        std::string& bytes) {
  std::string content;
  try {
    // One read request of the whole length into a buffer of that size; then on to the end,
    // in case the file has grown since its length was taken.
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t have = 0;
    char more[16 * 1024];
    for (;;) {
      const bool inBuffer = have < content.size();
      char* into = inBuffer ? content.data() + have : more;
      const std::size_t room = inBuffer ? content.size() - have : sizeof more;
      const ssize_t got = ReadSome(file.get(), into, room);
      if (got < 0) {
        if (errno == EINTR) continue;
        return Failure(CannotRead(path, errno));
      }
      if (got == 0) break;
      if (!inBuffer) content.append(more, static_cast<std::size_t>(got));
      have += static_cast<std::size_t>(got);
    }
    content.resize(have);
  } catch (const std::bad_alloc&) {
    return Failure(CannotRead(path, ENOMEM));
  } catch (const std::length_error&) {
    return Failure(CannotRead(path, ENOMEM));
  }
  bytes = std::move(content);
  return FileResult{true, {}};
}

}  // namespace

FileResult ReadWholeFile(const fs::path& path, std::string& bytes) {
  FileDescriptor file;
  struct stat info{};
  if (FileResult opened = OpenForReading(path, file, info); !opened.ok) return opened;
  return ReadOpenFile(path, file, info, bytes);
}

const FileCalls& SystemFileCalls() { return kSystemCalls; }

const FileCalls* SetFileCalls(const FileCalls* calls) {
  return fileCalls.exchange(calls != nullptr ? calls : &kSystemCalls);
}

ReadCall SetReadCall(ReadCall call) {
  // Set while no document is read: the table is changed where it stands.
  static FileCalls table;
  table = Calls();
  const ReadCall replaced = table.read;
  table.read = call;
  SetFileCalls(&table);
  return replaced;
}

DocumentReader::~DocumentReader() {
  if (fd_ >= 0) ::close(fd_);
}

FileResult DocumentReader::Open(const fs::path& path) {
  FileDescriptor file;
  struct stat info{};
  if (FileResult opened = OpenForReading(path, file, info); !opened.ok) return opened;
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  size_ = static_cast<std::size_t>(info.st_size);
  fd_ = file.Release();
  return FileResult{true, {}};
}

FileResult DocumentReader::Read(std::span<char> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    const ssize_t read = ReadSome(fd_, buffer.data() + got, buffer.size() - got);
    if (read < 0) {
      if (errno == EINTR) continue;
      return Failure(CannotRead(path_, errno));
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return FileResult{true, {}};
}

FileBytes::~FileBytes() { Unmap(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      read_(std::move(other.read_)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Unmap();
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    read_ = std::move(other.read_);
  }
  return *this;
}

std::string_view FileBytes::View() const {
  return mapped_ ? std::string_view(static_cast<const char*>(mapped_), mappedSize_)
                 : std::string_view(read_);
}

void FileBytes::ReleaseBefore(std::size_t end) {
  if (!mapped_) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t whole = std::min(end, mappedSize_) / page * page;
  if (whole > 0) ::madvise(mapped_, whole, MADV_DONTNEED);
}

void FileBytes::Unmap() {
  if (mapped_) ::munmap(mapped_, mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
}

FileResult MapWholeFile(const fs::path& path, FileBytes& bytes, bool atOnce) {
  FileDescriptor file;
  struct stat info{};
  if (FileResult opened = OpenForReading(path, file, info); !opened.ok) return opened;
  FileBytes result;
  // A file that says it is empty may still have content (as those under /proc do): only a
  // length the system knows can be mapped. A small file is read: each unmapping stops every
  // core the process runs on to flush its page tables, so that over a site of small pages on
  // every core, mapping them cost more than copying them.
  if (static_cast<std::size_t>(info.st_size) >= kMapFilesFrom) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (atOnce ? MAP_POPULATE : 0), file.get(), 0);
    if (mapped != MAP_FAILED) {
      if (!atOnce) ::madvise(mapped, size, MADV_SEQUENTIAL);
      result.mapped_ = mapped;
      result.mappedSize_ = size;
      bytes = std::move(result);
      return FileResult{true, {}};
    }
  }
  // Where the file cannot be mapped, it is read.
  if (FileResult read = ReadOpenFile(path, file, info, result.read_); !read.ok) return read;
  bytes = std::move(result);
  return FileResult{true, {}};
}

int WritePiecesTo(int fd, std::span<const std::string_view> pieces) {
  // One writev takes at most IOV_MAX pieces, and may take less than it was given.
  std::vector<iovec> batch;
  std::size_t next = 0;
  std::size_t offset = 0;  // bytes of pieces[next] already written
  while (next < pieces.size()) {
    batch.clear();
    for (std::size_t i = next; i < pieces.size() && batch.size() < IOV_MAX; ++i) {
      const std::string_view piece = i == next ? pieces[i].substr(offset) : pieces[i];
      if (!piece.empty()) batch.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    if (batch.empty()) break;
    const ssize_t written = Calls().writev(fd, batch.data(), static_cast<int>(batch.size()));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress: give up rather than spin
    // Step over what went out, whole pieces first.
    auto left = static_cast<std::size_t>(written);
    while (next < pieces.size() && left >= pieces[next].size() - offset) {
      left -= pieces[next].size() - offset;
      offset = 0;
      ++next;
    }
    offset += left;
  }
  return 0;
}

namespace {

FileResult WriteFailure(const fs::path& path, int error) {
  return FileResult{false, CannotWrite(path, SystemErrorText(error)), error};
}

// Writes what source gives to the new file fd, with the mode (and owner) it is to have, and
// makes it durable unless told not to; size is how many bytes went in, device (if asked for)
// the file system the file is on, 0 where it cannot be told. 0 or the errno of the failure.
int FillTemporary(int fd, const PieceSource& source, const struct stat* existing, std::size_t& size,
                  bool sync = true, dev_t* device = nullptr) {
  struct stat made{};
  const bool known = (existing || device) && ::fstat(fd, &made) == 0;
  if (device) *device = known ? made.st_dev : 0;
  // Only what the new file lacks is set: each change of a file's owner or mode is a write of its
  // inode. The owner goes first because a change of owner clears set-id bits. Where it cannot be
  // kept, the caller has chosen to write in place and this file only proves the room.
  const bool owner =
      existing && (!known || made.st_uid != existing->st_uid || made.st_gid != existing->st_gid);
  if (owner && ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
  }
  size = 0;
  const int error = source([&](std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) size += piece.size();
    return WritePiecesTo(fd, pieces);
  });
  if (error) return error;
  // The mode after the bytes: a write by a process that may not keep set-id bits clears them.
  if (existing && (owner || (made.st_mode & 07777) != (existing->st_mode & 07777)) &&
      ::fchmod(fd, existing->st_mode & 07777) != 0)
    return errno;
  if (sync && Calls().fsync(fd) != 0) return errno;
  return 0;
}

// Copies the first size bytes of the file from to fd. 0 or the errno of the failure.
int CopyFile(int from, int fd, std::size_t size) {
  std::vector<char> buffer(256 * 1024);
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = ::pread(from, buffer.data(), std::min(buffer.size(), size - done),
                                static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the temporary file is shorter than was written to it
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
    if (const int error = WritePiecesTo(fd, std::span<const std::string_view>(&piece, 1)))
      return error;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

// Whether a new file made by this process could not carry the owner of existing.
bool OwnerCannotBeKept(const struct stat& existing) {
  if (::geteuid() == 0) return false;
  if (existing.st_uid != ::geteuid()) return true;
  if (existing.st_gid == ::getegid()) return false;
  // A group of one's own may be given; another may not.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(got, 0), existing.st_gid) ==
         groups.begin() + std::max(got, 0);
}

// Writes the size bytes of the temporary file from over the file at target where it stands (the
// same file that lstat saw). Copied from the temporary rather than made again: the document may
// be read from a mapping of this very file, which the write changes under it.
FileResult WriteInPlace(const fs::path& path, const fs::path& target, const struct stat& existing,
                        int from, std::size_t size) {
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) return WriteFailure(path, errno);
  struct stat now{};
  if (::fstat(file.get(), &now) != 0) return WriteFailure(path, errno);
  if (now.st_dev != existing.st_dev || now.st_ino != existing.st_ino)
    return WriteFailure(path, EAGAIN);  // replaced meanwhile: nothing written
  const auto damaged = [&](int error) {
    return FileResult{false, messages::CannotWritePartly(path, SystemErrorText(error)), error};
  };
  if (const int error = CopyFile(from, file.get(), size)) return damaged(error);
  if (::ftruncate(file.get(), static_cast<off_t>(size)) != 0) return damaged(errno);
  if (Calls().fsync(file.get()) != 0) return damaged(errno);
  if (const int error = file.Close()) return damaged(error);
  return FileResult{true, {}};
}

FileResult WriteTo(const fs::path& path, const fs::path& target, const PieceSource& source) {
  IgnoreFileSizeSignal();
  struct stat existing{};
  bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return WriteFailure(path, errno);
  // A link found where the file was read is replaced, not followed.
  if (exists && S_ISLNK(existing.st_mode)) exists = false;
  if (exists && S_ISDIR(existing.st_mode)) return WriteFailure(path, EISDIR);
  if (exists && !S_ISREG(existing.st_mode))
    return Failure(CannotWrite(path, messages::kNotARegularFile));
  if (target.filename().empty()) return WriteFailure(path, EISDIR);
  if (exists) {
    // A file without write permission is one the user has locked; replacing it through the
    // folder would override that (and root passes every access test).
    const int denied = ::access(target.c_str(), W_OK) == 0 ? 0 : errno;
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || denied == EACCES)
      return FileResult{false, CannotWrite(path, messages::kReadOnlyFile), EACCES};
    if (denied == EROFS) return WriteFailure(path, EROFS);
  }
  const bool inPlace = exists && (existing.st_nlink > 1 || OwnerCannotBeKept(existing));

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temporary;
  int noted = -1;  // the slot that names temporary for the signal handler
  // Made with the mode it is to have where the umask allows, so that it seldom needs a change.
  const mode_t mode = exists ? existing.st_mode & 0777 : 0666;
  // Unnamed while it is written: nothing is left behind whatever ends the program.
  FileDescriptor file(Calls().openUnnamed(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  const bool unnamed = file.get() >= 0;
  if (!unnamed) {
    file = FileDescriptor(CreateTemporary(folder, target.filename(), temporary, mode));
    if (file.get() < 0) return WriteFailure(path, errno);
    noted = NoteTemporary(temporary);
  }
  const auto discard = [&] {
    ForgetTemporary(noted);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
  };
  const auto fail = [&](int error) {
    discard();
    return WriteFailure(path, error);
  };
  std::size_t size = 0;
  // With shared syncs, the unnamed file waits for one sync of many and its rename after it.
  SharedSyncs* shared = unnamed && !inPlace ? sharedSyncs.load() : nullptr;
  dev_t device = 0;
  if (const int error = FillTemporary(file.get(), source, exists ? &existing : nullptr, size,
                                      shared == nullptr, shared ? &device : nullptr))
    return fail(error);
  // A file whose file system cannot be told is synced on its own, as without shared syncs.
  if (shared != nullptr && device == 0) {
    if (Calls().fsync(file.get()) != 0) return fail(errno);
    shared = nullptr;
  }
  if (shared != nullptr) {
    shared->HandIn({file.Release(), device, path, target, folder});
    return FileResult{true, {}};
  }

  if (inPlace) {
    // The new bytes fit beside the old ones: now they go over the file itself. The temporary
    // file loses its name first; it is read through the open descriptor.
    discard();
    return WriteInPlace(path, target, existing, file.get(), size);
  }

  if (unnamed) {
    if (const int error = NameTemporary(file.get(), folder, target.filename(), temporary, noted))
      return fail(error);
    if (temporary.empty()) {
      // The system made the file but cannot name it: once more as a named file.
      file = FileDescriptor(CreateTemporary(folder, target.filename(), temporary, mode));
      if (file.get() < 0) return WriteFailure(path, errno);
      noted = NoteTemporary(temporary);
      if (const int error = FillTemporary(file.get(), source, exists ? &existing : nullptr, size))
        return fail(error);
    }
  }
  if (const int error = file.Close()) return fail(error);
  if (Calls().rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  ForgetTemporary(noted);

  // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) Calls().fsync(directory.get());
  return FileResult{true, {}};
}

// Pieces held whole, as a source that gives them in one batch.
PieceSource AllAtOnce(std::span<const std::string_view> pieces) {
  return [pieces](const PieceSink& sink) { return sink(pieces); };
}

}  // namespace

fs::path ResolveLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)) || error) break;
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

FileResult WriteWholeFile(const fs::path& path, std::string_view bytes) {
  return WriteWholeFilePieces(path, std::span<const std::string_view>(&bytes, 1));
}

FileResult WriteWholeFilePieces(const fs::path& path, std::span<const std::string_view> pieces) {
  const fs::path target = ResolveLinks(path);
  std::error_code error;
  // Still a link after the resolver gave up: a loop of links.
  if (fs::is_symlink(fs::symlink_status(target, error))) return WriteFailure(path, ELOOP);
  return WriteTo(path, target, AllAtOnce(pieces));
}

FileResult WriteResolvedFile(const fs::path& file, std::string_view bytes) {
  return WriteResolvedFilePieces(file, std::span<const std::string_view>(&bytes, 1));
}

FileResult WriteResolvedFilePieces(const fs::path& file, std::span<const std::string_view> pieces) {
  return WriteTo(file, file, AllAtOnce(pieces));
}

FileResult WriteResolvedFileFrom(const fs::path& file, const PieceSource& source) {
  return WriteTo(file, file, source);
}

namespace {

// The most files SharedSyncs holds open (each with a descriptor, new or replaced), and the
// descriptors left beside them for the rest of the program.
constexpr std::size_t kMostHeld = 4096;
constexpr std::size_t kOtherDescriptors = 256;
// The threads that rename the files of a batch into place, beside the one that syncs it: fewer
// than the slots that name temporary files for the signal handler.
constexpr std::size_t kRenameThreads = 7;
// The threads that close replaced files. Freeing a file's blocks may wait for the disk (with
// discard, once for each file), and the disk answers many such waits at once: over a site of
// 20,000 pages, 32 to 64 of them finished sooner than 16.
constexpr std::size_t kClosingThreads = 48;
constexpr std::size_t kClosedTogether = 8;

bool Holds(const std::vector<dev_t>& devices, dev_t device) {
  return std::find(devices.begin(), devices.end(), device) != devices.end();
}

}  // namespace

SharedSyncs::SharedSyncs() {
  // Room for the files held open beside the program's own descriptors.
  struct rlimit limit{};
  std::size_t descriptors = kMostHeld + kOtherDescriptors;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    if (limit.rlim_cur < descriptors) {
      limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, descriptors);
      ::setrlimit(RLIMIT_NOFILE, &limit);
      ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    descriptors = static_cast<std::size_t>(limit.rlim_cur);
  }
  const std::size_t room =
      descriptors > 2 * kOtherDescriptors ? descriptors - kOtherDescriptors : descriptors / 2;
  mostHeld_ = std::clamp<std::size_t>(room, kMinBatch + 1, kMostHeld);
  thread_ = std::thread([this] { Run(); });
  closers_.resize(kClosingThreads);
  for (std::thread& closer : closers_) closer = std::thread([this] { CloseReplaced(); });
  sharedSyncs.store(this);
}

SharedSyncs::~SharedSyncs() {
  sharedSyncs.store(nullptr);
  Flush();
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
  // The replaced files closed on every closing thread before the end, not one by one at the
  // program's exit.
  {
    std::lock_guard lock(mutex_);
    closersEnding_ = true;
  }
  replacedWaiting_.notify_all();
  for (std::thread& closer : closers_) closer.join();
  for (const auto& [device, fd] : devices_) ::close(fd);
}

void SharedSyncs::HandIn(Waiting waiting) {
  // On its way to the disk now, so that the batch's sync finds little left to write.
  ::sync_file_range(waiting.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return held_ < mostHeld_; });
  ++held_;
  waiting_.push_back(std::move(waiting));
  if (waiting_.size() == kMinBatch || flushing_ > 0) changed_.notify_all();
}

std::vector<SharedSyncs::Failed> SharedSyncs::Flush() {
  std::unique_lock lock(mutex_);
  ++flushing_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return waiting_.empty() && !busy_; });
  --flushing_;
  return std::exchange(failed_, {});
}

void SharedSyncs::Run() {
  std::unique_lock lock(mutex_);
  const auto batchDue = [&] {
    return waiting_.size() >= kMinBatch || (flushing_ > 0 && !waiting_.empty());
  };
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || batchDue(); });
    // Ending: Flush came first, so nothing is left.
    if (waiting_.empty()) return;
    std::vector<Waiting> batch = std::exchange(waiting_, {});
    busy_ = true;
    lock.unlock();
    PutInPlace(batch);
    lock.lock();
    // The next batch's sync makes these renames durable; where no file waits for one, a sync of
    // their own.
    if (waiting_.empty()) {
      lock.unlock();
      SyncRenames();
      lock.lock();
    }
    busy_ = false;
    changed_.notify_all();
  }
}

int SharedSyncs::DeviceHandle(dev_t device, int fd) {
  for (const auto& [known, handle] : devices_)
    if (known == device) return handle;
  const int handle = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (handle < 0) return fd;  // no descriptor to spare: synced through the file itself
  devices_.emplace_back(device, handle);
  return handle;
}

void SharedSyncs::SyncRenames() {
  const auto syncfsCall = Calls().syncfs ? Calls().syncfs : &::syncfs;
  // A file system that cannot be synced now is no failure of the saves: they are in place.
  for (const auto& [device, folder] : renamedOn_) {
    const auto kept = std::find_if(devices_.begin(), devices_.end(),
                                   [&](const auto& known) { return known.first == device; });
    if (kept != devices_.end()) {
      syncfsCall(kept->second);
      continue;
    }
    FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() >= 0) syncfsCall(handle.get());
  }
  renamedOn_.clear();
}

void SharedSyncs::LetGo(std::vector<int>& replaced) {
  if (replaced.empty()) return;
  {
    std::lock_guard lock(mutex_);
    replaced_.insert(replaced_.end(), replaced.begin(), replaced.end());
  }
  // As many closing threads woken as there are files for them.
  for (std::size_t i = 0; i < std::min(replaced.size(), kClosingThreads); ++i)
    replacedWaiting_.notify_one();
  replaced.clear();
}

void SharedSyncs::CloseReplaced() {
  std::vector<int> taken;
  std::unique_lock lock(mutex_);
  for (;;) {
    replacedWaiting_.wait(lock, [&] { return closersEnding_ || !replaced_.empty(); });
    if (replaced_.empty()) return;
    // A few at a time where many wait, so that the closing threads seldom meet at the lock.
    const std::size_t take =
        std::clamp<std::size_t>(replaced_.size() / kClosingThreads, 1, kClosedTogether);
    taken.assign(replaced_.end() - static_cast<std::ptrdiff_t>(take), replaced_.end());
    replaced_.resize(replaced_.size() - take);
    lock.unlock();
    // The last name of each old file is gone: its blocks are freed here.
    for (const int fd : taken) ::close(fd);
    lock.lock();
    held_ -= take;
    room_.notify_all();
  }
}

void SharedSyncs::Release(std::size_t files) {
  if (files == 0) return;
  {
    std::lock_guard lock(mutex_);
    held_ -= files;
  }
  room_.notify_all();
}

void SharedSyncs::PutInPlace(std::vector<Waiting>& batch) {
  const auto syncfsCall = Calls().syncfs ? Calls().syncfs : &::syncfs;
  // The new bytes on the disk before any rename: one sync of each file system, which makes the
  // renames before durable too. A file system that cannot say they are fails the files on it,
  // which then stay as they were.
  std::vector<dev_t> synced, unsynced;
  int syncError = 0;
  for (const Waiting& w : batch) {
    if (Holds(synced, w.device) || Holds(unsynced, w.device)) continue;
    if (syncfsCall(DeviceHandle(w.device, w.fd)) == 0) {
      synced.push_back(w.device);
    } else {
      syncError = errno;
      unsynced.push_back(w.device);
    }
  }
  std::erase_if(renamedOn_, [&](const auto& renamed) { return Holds(synced, renamed.first); });
  // The files of a folder on one thread, in the order they came: two renames in one folder wait
  // for each other's lock of it.
  std::vector<std::size_t> order(batch.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return batch[a].folder.native() < batch[b].folder.native();
  });
  std::vector<std::size_t> folderStarts;
  for (std::size_t k = 0; k < order.size(); ++k)
    if (k == 0 || batch[order[k]].folder != batch[order[k - 1]].folder) folderStarts.push_back(k);
  folderStarts.push_back(order.size());
  // The failures kept in the order of the batch.
  std::vector<std::optional<Failed>> outcomes(batch.size());
  std::atomic<std::size_t> nextFolder = 0;
  const auto putInPlace = [&] {
    std::vector<int> replaced;
    std::size_t closed = 0;  // files whose descriptors are all closed here
    for (std::size_t f; (f = nextFolder.fetch_add(1)) + 1 < folderStarts.size();) {
      for (std::size_t k = folderStarts[f]; k < folderStarts[f + 1]; ++k) {
        const std::size_t i = order[k];
        Waiting& w = batch[i];
        FileDescriptor file(std::exchange(w.fd, -1));
        fs::path temporary;
        int noted = -1;
        const auto fail = [&](int error) {
          ForgetTemporary(noted);
          if (!temporary.empty()) ::unlink(temporary.c_str());
          outcomes[i] = Failed{w.path, WriteFailure(w.path, error)};
          ++closed;
        };
        if (!Holds(synced, w.device)) {
          fail(syncError != 0 ? syncError : EIO);
          continue;
        }
        if (const int error =
                NameTemporary(file.get(), w.folder, w.target.filename(), temporary, noted)) {
          fail(error);
          continue;
        }
        // Without /proc the file cannot be given a name, so it cannot be put in place.
        if (temporary.empty()) {
          fail(ENOENT);
          continue;
        }
        if (const int error = file.Close()) {
          fail(error);
          continue;
        }
        // The file replaced, held open through the rename so that its blocks are freed when it
        // is closed on another thread, not in the rename. (Only file systems with unnamed files
        // come here, which keep a replaced file that is open without a name of its own.)
        FileDescriptor old(
            ::open(w.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (Calls().rename(temporary.c_str(), w.target.c_str()) != 0) {
          fail(errno);
          continue;
        }
        ForgetTemporary(noted);
        if (old.get() >= 0) {
          replaced.push_back(old.Release());
        } else {
          ++closed;
        }
      }
    }
    LetGo(replaced);
    Release(closed);
  };
  {
    std::vector<std::thread> helpers(std::min<std::size_t>(kRenameThreads, batch.size() / 64));
    for (std::thread& helper : helpers) helper = std::thread(putInPlace);
    putInPlace();
    for (std::thread& helper : helpers) helper.join();
  }
  for (const dev_t device : synced) {
    const auto renamed = std::find_if(batch.begin(), batch.end(),
                                      [&](const Waiting& w) { return w.device == device; });
    renamedOn_.emplace_back(device, renamed->folder);
  }
  std::vector<Failed> failed;
  for (std::optional<Failed>& outcome : outcomes) {
    if (outcome) failed.push_back(std::move(*outcome));
  }
  std::lock_guard lock(mutex_);
  failed_.insert(failed_.end(), failed.begin(), failed.end());
}

void RemovePendingTemporaryFiles() {
  for (PendingTemporary& slot : pendingTemporaries)
    if (slot.state.load() == 2) ::unlink(slot.path);
}

void RemoveTemporaryFileOnSignals() {
  struct sigaction action{};
  action.sa_handler = RemoveTemporaryAndStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace tintel
