#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintel::cli {

// Which files a walk through folders takes.
struct WalkFilter {
  // Name endings without the dot, lower case; a name is taken when it ends in "." and one of
  // them, letter case ignored.
  std::vector<std::string> extensions{"html", "htm", "shtml", "xhtml", "css"};
  bool hidden = false;  // also names starting with "."
};

// The endings of an --ext list ("html,htm" or ".html,.htm"), lower-cased; nothing when an
// item is empty or could not end a file name.
std::optional<std::vector<std::string>> ParseExtensions(std::string_view list);

// Which file a name leads to, and whether the name is a symbolic link; unknown where the walk
// could not tell without a call of its own.
struct FileIdentity {
  bool known = false;
  bool link = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// The files that the commands work on, in one sorted list without repeats.
struct WalkResult {
  std::vector<std::string> files;
  std::vector<FileIdentity> identities;  // beside files
  std::vector<std::string> problems;     // messages for standard error, in the order of their paths
};

// A file given is taken as it is, whatever its name. A folder given is walked through: its
// files whose names the filter takes, and the same in its subfolders; a symbolic link to a
// folder is not followed, so no walk goes round in a loop. A path that does not exist, or a
// folder that cannot be read, is a problem; the walk goes on with the rest. The paths come as
// the walk found them (a folder's path, "/", the names below it), sorted byte for byte, so
// that output in their order is the same at every run. The folders are read on up to threads
// threads.
WalkResult WalkPaths(const std::vector<std::string>& paths, const WalkFilter& filter,
                     unsigned threads = 1);

// Whether a file system is mounted somewhere below folder (an absolute path without links),
// going by the mount table mountinfo (as /proc/self/mountinfo gives it): where one is, a file's
// entry in its folder may not tell which file it is.
bool MountedBelow(std::string_view mountinfo, std::string_view folder);

// The paths listed in a file (or standard input for "-"), one a line, or separated by NUL
// bytes; empty entries are skipped. Nothing when it cannot be read, with *error set.
std::optional<std::vector<std::string>> ReadPathList(const std::string& source, bool nulSeparated,
                                                     std::string* error);

}  // namespace tintel::cli
