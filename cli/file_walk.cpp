#include "cli/file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "messages/messages.h"

namespace tintel::cli {

namespace {

namespace fs = std::filesystem;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Takes(const WalkFilter& filter, std::string_view name) {
  for (const std::string& extension : filter.extensions) {
    if (name.size() <= extension.size() + 1) continue;  // ".html" alone is a hidden name
    const std::size_t dot = name.size() - extension.size() - 1;
    if (name[dot] != '.') continue;
    if (std::equal(extension.begin(), extension.end(), name.begin() + dot + 1,
                   [](char e, char n) { return e == Lower(n); }))
      return true;
  }
  return false;
}

std::string Below(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

// Every file the filter takes below folder, into files; folders met are walked in turn. The
// kind of each entry comes with the folder's listing (d_type): only a link, or an entry of a
// file system that does not tell, is looked at with a call of its own, so a site of thousands
// of pages costs no call per page before it is read.
void WalkFolder(const std::string& top, const WalkFilter& filter, WalkResult& result) {
  std::vector<std::string> pending{top};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
      result.problems.push_back(
          messages::CannotOpenFolder(folder, messages::SystemErrorText(errno)));
      continue;
    }
    int failure = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(listing);
      if (entry == nullptr) {
        failure = errno;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!filter.hidden && name.starts_with('.')) continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat own{};
        if (::fstatat(::dirfd(listing), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
          // Gone since the folder was read is no problem; out of reach is.
          if (errno != ENOENT)
            result.problems.push_back(messages::CannotOpen(Below(folder, std::string(name)),
                                                           messages::SystemErrorText(errno)));
          continue;
        }
        type = S_ISDIR(own.st_mode)   ? DT_DIR
               : S_ISLNK(own.st_mode) ? DT_LNK
               : S_ISREG(own.st_mode) ? DT_REG
                                      : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        pending.push_back(Below(folder, std::string(name)));
        continue;
      }
      if (!Takes(filter, name)) continue;
      // A link is taken when it leads to a file; a link to a folder is not followed. Pipes and
      // devices are no documents (and opening a pipe would wait for a writer).
      if (type == DT_LNK) {
        struct stat target{};
        if (::fstatat(::dirfd(listing), entry->d_name, &target, 0) != 0 || !S_ISREG(target.st_mode))
          continue;
      } else if (type != DT_REG) {
        continue;
      }
      result.files.push_back(Below(folder, std::string(name)));
    }
    ::closedir(listing);
    if (failure != 0)
      result.problems.push_back(
          messages::CannotOpenFolder(folder, messages::SystemErrorText(failure)));
  }
}

}  // namespace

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

WalkResult WalkPaths(const std::vector<std::string>& paths, const WalkFilter& filter) {
  WalkResult result;
  for (const std::string& path : paths) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
      result.problems.push_back(
          messages::CannotOpen(path, messages::SystemErrorText(error.value())));
    } else if (fs::is_directory(status)) {
      WalkFolder(path, filter, result);
    } else {
      // A file named is taken as it is; reading it tells what is wrong with it, if anything.
      result.files.push_back(path);
    }
  }
  std::sort(result.files.begin(), result.files.end());
  result.files.erase(std::unique(result.files.begin(), result.files.end()), result.files.end());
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
    if (got < 0) failure = errno;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (!standardInput) ::close(fd);
  if (failure != 0) {
    *error = messages::CannotReadPathList(source, messages::SystemErrorText(failure));
    return std::nullopt;
  }
  std::vector<std::string> paths;
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) paths.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace tintel::cli
