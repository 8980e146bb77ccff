#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tintel {

// Whole-file reading and writing. Failures come back as a description in Japanese that
// names the file, ready for a message box (the texts of messages/messages.h).
struct FileResult {
  bool ok = false;
  std::string error;    // set when !ok
  int errorNumber = 0;  // the system's error number behind error, where there is one
};

// The file that path names: through its symbolic links to the file they lead to (also one that
// does not exist yet). A document is resolved once, when it is read, and written to what this
// gave then, so a link put in its place meanwhile cannot send the text elsewhere.
std::filesystem::path ResolveLinks(std::filesystem::path path);

// The whole file as bytes; a folder, a device or a pipe is refused. bytes is set only on
// success.
FileResult ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// A document read a piece at a time, with the checks and the messages of ReadWholeFile, so that
// a large one is never held whole beside where its bytes go.
class DocumentReader {
 public:
  DocumentReader() = default;
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // Opens path for reading; a folder, a device or a pipe is refused.
  FileResult Open(const std::filesystem::path& path);
  // The file's length when it was opened; it may still grow or shrink.
  std::size_t Size() const { return size_; }
  // Fills buffer from the file as far as it goes: got is short of the buffer's size only at the
  // end of the file, 0 once the end is reached.
  FileResult Read(std::span<char> buffer, std::size_t& got);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::size_t size_ = 0;
};

// The system's read(), which every read of a document goes through: tests put in one that fails
// part-way. Returns the one it replaces.
using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t count);
ReadCall SetReadCall(ReadCall call);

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
// target, keeping the target's permission bits and owner; on failure the old file is untouched
// and no temporary file is left. A symbolic link is written through, so the link stays; a
// target that is a folder, a device or a pipe is refused, and so is a file without write
// permission (read-only: the user has said it must not change).
//
// A file with more than one hard link, or whose owner the saver cannot give to a new file, is
// not replaced but written over in place once the new bytes have been found to fit (written to
// a temporary file first): the links and the owner stay, at the price that a crash during that
// last write leaves the file part written.
//
// The temporary file has no name while it is written where the system allows (O_TMPFILE), so
// that not even SIGKILL leaves it behind; a file-size limit (SIGXFSZ) is a failed write, not
// the end of the program.
FileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// The same for bytes given as pieces, written one after the other, so that a document with a
// few changes goes out straight from the buffers that hold it.
FileResult WriteWholeFilePieces(const std::filesystem::path& path,
                                std::span<const std::string_view> pieces);

// The same writes to file itself, as ResolveLinks gave it when the document was read: a
// symbolic link found there now is replaced by the new file, not written through.
FileResult WriteResolvedFile(const std::filesystem::path& file, std::string_view bytes);
FileResult WriteResolvedFilePieces(const std::filesystem::path& file,
                                   std::span<const std::string_view> pieces);

// A document produced a part at a time, for a writer that should not hold it whole. Called
// with a sink, it hands the sink the document's pieces from the start, in order, a batch at a
// time (a batch need only live through its call), and returns 0, else the first nonzero result
// of the sink or an errno of its own. The writer may call it more than once; each call must give
// the same bytes.
using PieceSink = std::function<int(std::span<const std::string_view>)>;
using PieceSource = std::function<int(const PieceSink&)>;

// WriteResolvedFile for a document that a source produces as it is written: the same checks,
// the same atomic replacement and the same messages, with no more of it held than a batch.
FileResult WriteResolvedFileFrom(const std::filesystem::path& file, const PieceSource& source);

// Removes the named temporary files of saves in progress, at once. Safe in a signal handler: for
// a program whose own handler ends it during a save (a mapped document lost while it is read).
void RemovePendingTemporaryFiles();

// Writes the pieces one after the other to an open descriptor, in as few calls as the system
// takes; 0 when all went out, else the errno of the failed write.
int WritePiecesTo(int fd, std::span<const std::string_view> pieces);

}  // namespace tintel
