#include "cli/file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

#include "messages/messages.h"

namespace tintel::cli {

namespace {

// Changes ASCII letters only, whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the name is lowered, so the filter's extensions must be lower-case already. For "Page.HTML"
// and "html" the dot is expected at 9 - 4 - 1 = 4. With no extensions nothing is taken.
bool Takes(const WalkFilter& filter, std::string_view name) {
  for (const std::string& extension : filter.extensions) {
    // Also keeps the subtraction below from wrapping round.
    if (name.size() <= extension.size() + 1) continue;  // ".html" alone is a hidden name
    const std::size_t dot = name.size() - extension.size() - 1;
    if (name[dot] != '.') continue;
    if (std::equal(extension.begin(), extension.end(), name.begin() + dot + 1,
                   [](char e, char n) { return e == Lower(n); }))
      return true;
  }
  return false;
}

std::string Below(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (!folder.ends_with('/')) path += '/';
  path += name;
  return path;
}

struct Found {
  std::string path;
  FileIdentity identity;
};

// A problem and the path it is about, by which the problems are put in order.
struct Problem {
  std::string path;
  std::string message;
};

// What one thread of a walk found.
struct Share {
  std::vector<Found> files;
  std::vector<Problem> problems;
};

// The walk of one folder and everything below it on several threads, each taking the next
// folder waiting to be read. The kind of each entry comes with the folder's listing (d_type),
// and, where no other file system is mounted below the folder, so does which file it is
// (d_ino): only a link, or an entry of a file system that does not tell, is looked at with a
// call of its own, so a site of thousands of pages costs no call per page before it is read.
class FolderWalk {
 public:
  FolderWalk(const WalkFilter& filter, dev_t device, bool entriesTell)
      : filter_(filter), device_(device), entriesTell_(entriesTell) {}

  void Run(const std::string& top, unsigned threads, std::vector<Found>& files,
           std::vector<Problem>& problems) {
    pending_.push_back(top);
    std::vector<Share> shares(std::max(1u, threads));
    std::vector<std::thread> helpers;
    std::exception_ptr failure;
    std::mutex failureMutex;
    for (std::size_t t = 1; t < shares.size(); ++t) {
      helpers.emplace_back([&, t] {
        try {
          Work(shares[t]);
        } catch (...) {
          const std::lock_guard lock(failureMutex);
          if (!failure) failure = std::current_exception();
          Abandon();
        }
      });
    }
    try {
      Work(shares[0]);
    } catch (...) {
      Abandon();
      for (std::thread& helper : helpers) helper.join();
      throw;
    }
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
    for (Share& share : shares) {
      files.insert(files.end(), std::make_move_iterator(share.files.begin()),
                   std::make_move_iterator(share.files.end()));
      problems.insert(problems.end(), std::make_move_iterator(share.problems.begin()),
                      std::make_move_iterator(share.problems.end()));
    }
  }

 private:
  void Work(Share& mine) {
    std::vector<std::string> below;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !pending_.empty() || busy_ == 0; });
      if (pending_.empty()) return;
      const std::string folder = std::move(pending_.back());
      pending_.pop_back();
      ++busy_;
      lock.unlock();
      below.clear();
      List(folder, mine, below);
      lock.lock();
      --busy_;
      for (std::string& subfolder : below) pending_.push_back(std::move(subfolder));
      if (!below.empty() || (busy_ == 0 && pending_.empty())) wake_.notify_all();
    }
  }

  // A thread failed: the others stop at their next folder.
  void Abandon() {
    const std::lock_guard lock(mutex_);
    pending_.clear();
    wake_.notify_all();
  }

  // The entries of folder: its files into mine, its subfolders into below.
  void List(const std::string& folder, Share& mine, std::vector<std::string>& below) const {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      mine.problems.push_back(
          {folder, messages::CannotOpenFolder(folder, messages::SystemErrorText(errno))});
      return;
    }
    alignas(dirent64) char listing[32 * 1024];
    int failure = 0;
    for (;;) {
      const ssize_t got = ::getdents64(fd, listing, sizeof listing);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failure = errno;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
        at += entry->d_reclen;
        Take(fd, folder, *entry, mine, below);
      }
    }
    ::close(fd);
    if (failure != 0)
      mine.problems.push_back(
          {folder, messages::CannotOpenFolder(folder, messages::SystemErrorText(failure))});
  }

  void Take(int fd, const std::string& folder, const dirent64& entry, Share& mine,
            std::vector<std::string>& below) const {
    const std::string_view name = entry.d_name;
    if (name == "." || name == "..") return;
    if (!filter_.hidden && name.starts_with('.')) return;
    unsigned char type = entry.d_type;
    FileIdentity identity;
    if (type == DT_UNKNOWN || (type == DT_REG && !entriesTell_)) {
      struct stat own{};
      if (::fstatat(fd, entry.d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since the folder was read is no problem; out of reach is.
        if (errno != ENOENT && type == DT_UNKNOWN) {
          const std::string path = Below(folder, name);
          mine.problems.push_back(
              {path, messages::CannotOpen(path, messages::SystemErrorText(errno))});
        }
        if (type == DT_UNKNOWN) return;
      } else {
        type = S_ISDIR(own.st_mode)   ? DT_DIR
               : S_ISLNK(own.st_mode) ? DT_LNK
               : S_ISREG(own.st_mode) ? DT_REG
                                      : DT_UNKNOWN;
        if (type == DT_REG) identity = {true, false, own.st_dev, own.st_ino};
      }
    } else if (type == DT_REG) {
      identity = {true, false, device_, static_cast<ino_t>(entry.d_ino)};
    }
    if (type == DT_DIR) {
      below.push_back(Below(folder, name));
      return;
    }
    if (!Takes(filter_, name)) return;
    // A link is taken when it leads to a file; a link to a folder is not followed. Pipes and
    // devices are no documents (and opening a pipe would wait for a writer).
    if (type == DT_LNK) {
      struct stat target{};
      if (::fstatat(fd, entry.d_name, &target, 0) != 0 || !S_ISREG(target.st_mode)) return;
      identity = {true, true, target.st_dev, target.st_ino};
    } else if (type != DT_REG) {
      return;
    }
    mine.files.push_back({Below(folder, name), identity});
  }

  const WalkFilter& filter_;
  const dev_t device_;
  const bool entriesTell_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::string> pending_;
  unsigned busy_ = 0;
};

// The mount table of this process, read once; empty when it cannot be read.
const std::string& MountTable() {
  static const std::string table = [] {
    std::string bytes;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[16 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
  }();
  return table;
}

// Whether the entries of the folders below top tell which file each is: top is on a file
// system whose entries carry the inode that stat gives, with one device for all its files (not
// so on btrfs, whose subvolumes each have their own device and inode numbers, nor on an overlay
// whose layers may number theirs alike), and no other file system is mounted below it (a file
// mounted over another keeps the other's entry).
bool EntriesTell(const std::string& top) {
  constexpr long kExt4 = 0xEF53, kXfs = 0x58465342, kTmpfs = 0x01021994;
  struct statfs system{};
  if (::statfs(top.c_str(), &system) != 0) return false;
  const long type = static_cast<long>(system.f_type);
  if (type != kExt4 && type != kXfs && type != kTmpfs) return false;
  const std::string& table = MountTable();
  if (table.empty()) return false;
  char* real = ::realpath(top.c_str(), nullptr);
  if (real == nullptr) return false;
  const bool tell = !MountedBelow(table, real);
  std::free(real);
  return tell;
}

// How many threads read the folders: a few cores take a site's folders as fast as the system
// lists them.
constexpr unsigned kMostWalkThreads = 8;

}  // namespace

// ".HTML,htm" gives "html" and "htm". An empty item fails the whole list, so "html,,css" and a
// trailing comma are refused, as is a space after a comma.
std::optional<std::vector<std::string>> ParseExtensions(std::string_view list) {
  std::vector<std::string> extensions;
  for (;;) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    if (item.starts_with('.')) item.remove_prefix(1);
    if (item.empty() || item.find_first_of("/\\*?[] \t\n") != std::string_view::npos)
      return std::nullopt;
    std::string lower;
    for (const char c : item) lower += Lower(c);
    if (std::find(extensions.begin(), extensions.end(), lower) == extensions.end())
      extensions.push_back(std::move(lower));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return extensions;
}

bool MountedBelow(std::string_view mountinfo, std::string_view folder) {
  std::string below(folder);
  if (!below.ends_with('/')) below += '/';
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    // ID, parent ID, device, root, then the mount point, written with octal escapes.
    for (int field = 0; field < 4; ++field) {
      const std::size_t space = line.find(' ');
      line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    }
    const std::string_view written = line.substr(0, line.find(' '));
    std::string point;
    for (std::size_t i = 0; i < written.size(); ++i) {
      const std::string_view digits = written.substr(i + 1, 3);
      if (written[i] == '\\' && digits.size() == 3 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        point +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
      point += written[i];
    }
    if (point.size() > below.size() && point.starts_with(below)) return true;
  }
  return false;
}

WalkResult WalkPaths(const std::vector<std::string>& paths, const WalkFilter& filter,
                     unsigned threads) {
  std::vector<Found> found;
  WalkResult result;
  for (const std::string& path : paths) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
      result.problems.push_back(messages::CannotOpen(path, messages::SystemErrorText(errno)));
    } else if (S_ISDIR(info.st_mode)) {
      std::vector<Problem> problems;
      FolderWalk(filter, info.st_dev, EntriesTell(path))
          .Run(path, std::min(threads, kMostWalkThreads), found, problems);
      // The threads met them in no set order.
      std::stable_sort(problems.begin(), problems.end(),
                       [](const Problem& a, const Problem& b) { return a.path < b.path; });
      for (Problem& problem : problems) result.problems.push_back(std::move(problem.message));
    } else {
      // A file named is taken as it is; reading it tells what is wrong with it, if anything.
      found.push_back({path, {}});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.path < b.path; });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Found& a, const Found& b) { return a.path == b.path; }),
              found.end());
  result.files.reserve(found.size());
  result.identities.reserve(found.size());
  for (Found& file : found) {
    result.files.push_back(std::move(file.path));
    result.identities.push_back(file.identity);
  }
  return result;
}

std::optional<std::vector<std::string>> ReadPathList(const std::string& source, bool nulSeparated,
                                                     std::string* error) {
  const bool standardInput = source == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = messages::CannotReadPathList(source, messages::SystemErrorText(errno));
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  int failure = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Saved at once, because the close below may overwrite errno.
    if (got < 0) failure = errno;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // Standard input was not opened here, so it is left open.
  if (!standardInput) ::close(fd);
  // A list read only in part is dropped, not used.
  if (failure != 0) {
    *error = messages::CannotReadPathList(source, messages::SystemErrorText(failure));
    return std::nullopt;
  }
  std::vector<std::string> paths;
  // NUL separators allow paths that contain a newline.
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    // Empty entries are skipped: "a\n\nb\n" gives "a" and "b". A last entry without a separator
    // still counts.
    if (end > start) paths.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace tintel::cli
