#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tintel {

// Whole-file reading and writing. Failures come back as a description in Japanese that
// names the file, ready for a message box.
struct FileResult {
  bool ok = false;
  std::string error;  // set when !ok
};

// The whole file as bytes.
FileResult ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Writes exactly bytes to path through a temporary file in the same folder renamed over the
// target, keeping the target's permission bits; on failure the old file is untouched.
FileResult WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tintel
