#include "files/document_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "messages/messages.h"

namespace tintel {

namespace {

namespace fs = std::filesystem;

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
  // Closes now and reports the error a delayed write may give only here.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The file a save goes to: through symbolic links to the file they name, also one that does
// not exist yet, so the links stay links.
fs::path SaveTarget(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)) || error) break;
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// A fresh, exclusively created file in folder, named after the target so a user who finds
// it after a power cut knows what it was. Created with mode 0666 so the umask applies.
int CreateTemporary(const fs::path& folder, const fs::path& name, fs::path& temporary) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string hidden = ".";
    hidden += name.string();
    hidden += '.';
    hidden += std::to_string(random() % 1000000000);
    hidden += ".tmp";
    temporary = folder / hidden;
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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
      const ssize_t got = ::read(file.get(), into, room);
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
  struct stat info {};
  if (FileResult opened = OpenForReading(path, file, info); !opened.ok) return opened;
  return ReadOpenFile(path, file, info, bytes);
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

void FileBytes::Unmap() {
  if (mapped_) ::munmap(mapped_, mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
}

FileResult MapWholeFile(const fs::path& path, FileBytes& bytes) {
  FileDescriptor file;
  struct stat info {};
  if (FileResult opened = OpenForReading(path, file, info); !opened.ok) return opened;
  FileBytes result;
  // A file that says it is empty may still have content (as those under /proc do): only a
  // length the system knows can be mapped.
  if (info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
    if (mapped != MAP_FAILED) {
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
    const ssize_t written = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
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

FileResult WriteWholeFile(const fs::path& path, std::string_view bytes) {
  return WriteWholeFilePieces(path, std::span<const std::string_view>(&bytes, 1));
}

FileResult WriteWholeFilePieces(const fs::path& path, std::span<const std::string_view> pieces) {
  const fs::path target = SaveTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return Failure(CannotWrite(path, SystemErrorText(errno)));
  if (exists && S_ISDIR(existing.st_mode))
    return Failure(CannotWrite(path, SystemErrorText(EISDIR)));
  if (exists && !S_ISREG(existing.st_mode))
    return Failure(CannotWrite(path, messages::kNotARegularFile));
  if (target.filename().empty()) return Failure(CannotWrite(path, SystemErrorText(EISDIR)));

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temporary;
  FileDescriptor file(CreateTemporary(folder, target.filename(), temporary));
  if (file.get() < 0) return Failure(CannotWrite(path, SystemErrorText(errno)));

  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    return Failure(CannotWrite(path, SystemErrorText(error)));
  };
  if (exists) {
    // Keep the owner where we may (root saving another user's file) and the permission
    // bits; the owner goes first because a change of owner clears set-id bits.
    if (::fchown(file.get(), existing.st_uid, existing.st_gid) != 0) {
      // Not permitted for an ordinary user: the file then belongs to whoever saves it.
    }
    if (::fchmod(file.get(), existing.st_mode & 07777) != 0) return fail(errno);
  }
  if (const int error = WritePiecesTo(file.get(), pieces)) return fail(error);
  if (::fsync(file.get()) != 0) return fail(errno);
  if (const int error = file.Close()) return fail(error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return FileResult{true, {}};
}

}  // namespace tintel
