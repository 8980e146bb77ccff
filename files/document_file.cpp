#include "files/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <random>

#include "files/system_error_text.h"

namespace tintel {

namespace {

namespace fs = std::filesystem;

FileResult Failure(std::string error) { return FileResult{false, std::move(error)}; }

std::string CannotOpen(const fs::path& path, int error) {
  return "ファイル「" + path.string() + "」を開けません: " + SystemErrorText(error);
}

std::string CannotRead(const fs::path& path, int error) {
  return "ファイル「" + path.string() + "」を読めません: " + SystemErrorText(error);
}

std::string CannotWrite(const fs::path& path, const std::string& why) {
  return "ファイル「" + path.string() + "」に書き込めません: " + why;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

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

// Writes all of bytes; 0 or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// The file a save goes to: through a symbolic link to the file it names, so the link stays.
fs::path SaveTarget(const fs::path& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    const fs::path resolved = fs::canonical(path, error);
    if (!error) return resolved;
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

}  // namespace

FileResult ReadWholeFile(const fs::path& path, std::string& bytes) {
  // Non-blocking, so that a named pipe without a writer is reported instead of waiting.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return Failure(CannotOpen(path, errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Failure(CannotOpen(path, errno));
  if (S_ISDIR(info.st_mode)) return Failure(CannotOpen(path, EISDIR));
  if (!S_ISREG(info.st_mode))
    return Failure("ファイル「" + path.string() + "」を開けません: 通常のファイルではありません");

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

FileResult WriteWholeFile(const fs::path& path, std::string_view bytes) {
  const fs::path target = SaveTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return Failure(CannotWrite(path, SystemErrorText(errno)));
  if (exists && S_ISDIR(existing.st_mode))
    return Failure(CannotWrite(path, SystemErrorText(EISDIR)));
  if (exists && !S_ISREG(existing.st_mode))
    return Failure(CannotWrite(path, "通常のファイルではありません"));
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
  if (const int error = WriteAll(file.get(), bytes)) return fail(error);
  if (::fsync(file.get()) != 0) return fail(errno);
  if (const int error = file.Close()) return fail(error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable; a folder that cannot be synced is no failure of the save.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return FileResult{true, {}};
}

}  // namespace tintel
