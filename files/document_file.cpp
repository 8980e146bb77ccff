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
// after a power cut knows what it was; a generic one where that would be longer than the
// folder's names may be.
std::string TemporaryName(const fs::path& folder, const fs::path& name, std::uint64_t number) {
  const std::string digits = std::to_string(number % 1000000000);
  // Appended piece by piece: GCC 12 warns of an overlap that cannot happen in "." + string.
  std::string hidden = ".";
  hidden += name.string();
  hidden += '.';
  hidden += digits;
  hidden += ".tmp";
  long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  if (hidden.size() > static_cast<std::size_t>(longest)) hidden = ".tintel." + digits + ".tmp";
  return hidden;
}

// A fresh, exclusively created file in folder. Created with mode 0666 so the umask applies.
int CreateTemporary(const fs::path& folder, const fs::path& name, fs::path& temporary) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder / TemporaryName(folder, name, random());
    const int fd =
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file fd a fresh name in folder (so it can be renamed over the target).
// Where the system cannot, 0 with temporary empty; else 0 or the errno of the failure.
int NameTemporary(int fd, const fs::path& folder, const fs::path& name, fs::path& temporary,
                  int& noted) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / TemporaryName(folder, name, random());
    // Noted first: a signal between the link and the note would leave the name behind.
    noted = NoteTemporary(candidate);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary = candidate;
      return 0;
    }
    const int error = errno;
    ForgetTemporary(noted);
    if (error == EEXIST) continue;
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
// makes it durable; size is how many bytes went in. 0 or the errno of the failure.
int FillTemporary(int fd, const PieceSource& source, const struct stat* existing, std::size_t& size,
                  bool sync = true) {
  if (existing) {
    // The owner goes first because a change of owner clears set-id bits. Where it cannot be
    // kept, the caller has chosen to write in place and this file only proves the room.
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
    }
    if (::fchmod(fd, existing->st_mode & 07777) != 0) return errno;
  }
  size = 0;
  const int error = source([&](std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) size += piece.size();
    return WritePiecesTo(fd, pieces);
  });
  if (error) return error;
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
  // Unnamed while it is written: nothing is left behind whatever ends the program.
  FileDescriptor file(Calls().openUnnamed(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  const bool unnamed = file.get() >= 0;
  if (!unnamed) {
    file = FileDescriptor(CreateTemporary(folder, target.filename(), temporary));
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
  SharedSyncs* const shared = unnamed && !inPlace ? sharedSyncs.load() : nullptr;
  if (const int error =
          FillTemporary(file.get(), source, exists ? &existing : nullptr, size, shared == nullptr))
    return fail(error);
  if (shared != nullptr) {
    shared->HandIn({file.Release(), path, target, folder});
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
      file = FileDescriptor(CreateTemporary(folder, target.filename(), temporary));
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

SharedSyncs::SharedSyncs() {
  // Each waiting file holds a descriptor: room for two batches beside the program's own.
  struct rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < 3 * kBatch) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 3 * kBatch);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  thread_ = std::thread([this] { Run(); });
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
}

void SharedSyncs::HandIn(Waiting waiting) {
  // On its way to the disk now, so that the batch's sync finds little left to write.
  ::sync_file_range(waiting.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  std::unique_lock lock(mutex_);
  filling_.push_back(std::move(waiting));
  if (filling_.size() < kBatch) return;
  // At most one batch waits behind the one being put in place: the descriptors are limited.
  changed_.wait(lock, [&] { return batches_.empty(); });
  batches_.push_back(std::exchange(filling_, {}));
  changed_.notify_all();
}

std::vector<SharedSyncs::Failed> SharedSyncs::Flush() {
  std::unique_lock lock(mutex_);
  if (!filling_.empty()) {
    changed_.wait(lock, [&] { return batches_.empty(); });
    batches_.push_back(std::exchange(filling_, {}));
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return batches_.empty() && !busy_; });
  return std::exchange(failed_, {});
}

void SharedSyncs::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return ending_ || !batches_.empty(); });
    if (batches_.empty()) return;
    std::vector<Waiting> batch = std::move(batches_.front());
    batches_.erase(batches_.begin());
    busy_ = true;
    changed_.notify_all();
    lock.unlock();
    PutInPlace(batch);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

// The threads that rename the files of a batch into place, beside the one that flushes it.
constexpr std::size_t kRenameThreads = 7;

void SharedSyncs::PutInPlace(std::vector<Waiting>& batch) {
  const auto syncfsCall = Calls().syncfs ? Calls().syncfs : &::syncfs;
  std::vector<Failed> failed;
  // The new bytes on the disk before any rename: one sync of each file system. A file system
  // that cannot say they are fails the files on it, which then stay as they were.
  std::vector<dev_t> synced, unsynced;
  int syncError = 0;
  for (const Waiting& w : batch) {
    struct stat info{};
    if (::fstat(w.fd, &info) != 0) continue;
    if (std::find(synced.begin(), synced.end(), info.st_dev) != synced.end() ||
        std::find(unsynced.begin(), unsynced.end(), info.st_dev) != unsynced.end())
      continue;
    if (syncfsCall(w.fd) == 0) {
      synced.push_back(info.st_dev);
    } else {
      syncError = errno;
      unsynced.push_back(info.st_dev);
    }
  }
  // Each rename over a file costs ext4 a start of that file's write-back: they go on several
  // threads, the failures kept in the order of the batch.
  std::vector<std::optional<Failed>> outcomes(batch.size());
  std::atomic<std::size_t> next = 0;
  const auto putInPlace = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < batch.size();) {
      Waiting& w = batch[i];
      FileDescriptor file(std::exchange(w.fd, -1));
      struct stat info{};
      if (::fstat(file.get(), &info) != 0 ||
          std::find(synced.begin(), synced.end(), info.st_dev) == synced.end()) {
        outcomes[i] = Failed{w.path, WriteFailure(w.path, syncError != 0 ? syncError : EIO)};
        continue;
      }
      fs::path temporary;
      int noted = -1;
      const auto fail = [&](int error) {
        ForgetTemporary(noted);
        if (!temporary.empty()) ::unlink(temporary.c_str());
        outcomes[i] = Failed{w.path, WriteFailure(w.path, error)};
      };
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
      if (Calls().rename(temporary.c_str(), w.target.c_str()) != 0) {
        fail(errno);
        continue;
      }
      ForgetTemporary(noted);
    }
  };
  {
    // Fewer than the slots that name temporary files for the signal handler.
    std::vector<std::thread> helpers(std::min<std::size_t>(kRenameThreads, batch.size() / 64));
    for (std::thread& helper : helpers) helper = std::thread(putInPlace);
    putInPlace();
    for (std::thread& helper : helpers) helper.join();
  }
  for (std::optional<Failed>& outcome : outcomes) {
    if (outcome) failed.push_back(std::move(*outcome));
  }
  // The renames durable: one sync more of each file system, through a folder of it.
  std::vector<dev_t> seen;
  for (const Waiting& w : batch) {
    FileDescriptor folder(::open(w.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info{};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 ||
        std::find(seen.begin(), seen.end(), info.st_dev) != seen.end())
      continue;
    seen.push_back(info.st_dev);
    syncfsCall(folder.get());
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
