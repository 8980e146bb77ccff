#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tintel {

// Whole-file reading and writing. Failures come back as a description in Japanese that
// names the file, ready for a message box (the texts of messages/messages.h).
struct FileResult {
  bool ok = false;
  std::string error;  // set when !ok
};

// The whole file as bytes; a folder, a device or a pipe is refused. bytes is set only on
// success.
FileResult ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// A whole file's bytes for reading, mapped into memory where the system allows it (nothing is
// copied, so a large document is there at once), else read into a buffer. While the file is
// mapped, another program cutting it short makes a read of the lost part raise SIGBUS: a
// program that maps files must stop cleanly on that signal.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;

  std::string_view View() const;

 private:
  friend FileResult MapWholeFile(const std::filesystem::path& path, FileBytes& bytes);
  void Unmap();

  void* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
  std::string read_;
};

// The whole file as ReadWholeFile takes it (the same checks and messages), mapped where it can
// be. bytes is set only on success.
FileResult MapWholeFile(const std::filesystem::path& path, FileBytes& bytes);

// Writes exactly bytes to path through a temporary file in the same folder renamed over the
// target, keeping the target's permission bits (and its owner where allowed); on failure the
// old file is untouched and no temporary file is left. A symbolic link is written through, so
// the link stays; a target that is a folder, a device or a pipe is refused.
FileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// The same for bytes given as pieces, written one after the other, so that a document with a
// few changes goes out straight from the buffers that hold it.
FileResult WriteWholeFilePieces(const std::filesystem::path& path,
                                std::span<const std::string_view> pieces);

// Writes the pieces one after the other to an open descriptor, in as few calls as the system
// takes; 0 when all went out, else the errno of the failed write.
int WritePiecesTo(int fd, std::span<const std::string_view> pieces);

}  // namespace tintel
