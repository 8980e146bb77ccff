#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tintel {

// Whole-file reading and writing. Failures come back as a description in Japanese that
// names the file, ready for a message box.
struct FileResult {
  bool ok = false;
  std::string error;  // set when !ok
};

// The whole file as bytes; a folder, a device or a pipe is refused. bytes is set only on
// success.
FileResult ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Writes exactly bytes to path through a temporary file in the same folder renamed over the
// target, keeping the target's permission bits (and its owner where allowed); on failure the
// old file is untouched and no temporary file is left. A symbolic link is written through, so
// the link stays; a target that is a folder, a device or a pipe is refused.
FileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tintel
