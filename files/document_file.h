#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <sys/uio.h>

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

// The system calls that every read and write of a document goes through, as one table: tests
// put in calls that fail or stop at a chosen point, and a caller may wrap them (to count or put
// off the fsyncs of many writes, say). Each is called as the system's own would be, with errno
// set on failure.
struct FileCalls {
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*writev)(int fd, const iovec* pieces, int count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  // open(folder, flags, mode) with O_TMPFILE among the flags: a file without a name in folder.
  // Where it fails, the save goes on through a named temporary file.
  int (*openUnnamed)(const char* folder, int flags, mode_t mode);
  // syncfs(fd): everything written to fd's file system on the disk (SharedSyncs); where left
  // out of a table, the system's.
  int (*syncfs)(int fd) = nullptr;
};

// The system's own calls.
const FileCalls& SystemFileCalls();

// From now on documents are read and written through calls, which must stay alive while they
// are in use (a null pointer puts back the system's). Returns the table it replaces.
const FileCalls* SetFileCalls(const FileCalls* calls);

// The same for read() alone, the other calls kept as they are. Returns the one it replaces.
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
  // The bytes before end will not be read again soon: a mapped file's memory for them goes back
  // to the system (the file's pages stay in the page cache, and a read of them later maps them
  // again). Read bytes stay as they are.
  void ReleaseBefore(std::size_t end);

 private:
  friend FileResult MapWholeFile(const std::filesystem::path& path, FileBytes& bytes, bool atOnce);
  void Unmap();

  void* mapped_ = nullptr;
  std::size_t mappedSize_ = 0;
  std::string read_;
};

// The whole file as ReadWholeFile takes it (the same checks and messages), mapped where it can
// be when it is large (kMapFilesFrom bytes or more); a smaller file is read. bytes is set only on
// success. atOnce maps every page at once, for a reader that goes through the whole file;
// without it the pages are mapped as they are read, for one that releases them behind it
// (FileBytes::ReleaseBefore), so that the file is never resident whole.
inline constexpr std::size_t kMapFilesFrom = std::size_t{4} << 20;
FileResult MapWholeFile(const std::filesystem::path& path, FileBytes& bytes, bool atOnce = true);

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

// Saves that share their syncs, for a program that writes many files at once (tintel-cli
// replace --in-place over a site). While one is open, a save that replaces its file through an
// unnamed temporary file (the usual case) writes the new bytes there, starts their way to the
// disk and hands the file in instead of syncing and renaming it. A thread of the object's own
// takes the files handed in a batch at a time, all that wait once there are kMinBatch or a Flush
// asks for them: one syncfs of each file system puts their bytes on the disk, each is renamed
// over its file, and the next batch's syncfs, or one more where no file waits for it, makes the
// renames durable, while the writers go on. No file is renamed into place before its bytes
// are on the disk; each file holds its old bytes or its new ones whatever ends the program, and
// the new files have no name until they are renamed, so nothing is left behind. The replaced
// files are let go on threads of their own: where freeing a file's blocks waits for the disk (a
// file system mounted with discard), that wait holds up neither the renames nor the writers.
// Saves of other kinds (written over in place, or through a named temporary file) are made at
// once, as without it. One may be open at a time; Flush, or its end, waits until every file
// handed in is in place and its rename durable.
class SharedSyncs {
 public:
  // Files waiting at which a batch is taken without a Flush.
  static constexpr std::size_t kMinBatch = 64;

  // A file handed in whose replacement failed.
  struct Failed {
    std::filesystem::path path;  // as the save was asked for
    FileResult result;
  };

  // A file handed in: its new bytes, written to fd, unnamed, are to replace target.
  struct Waiting {
    int fd = -1;
    dev_t device = 0;            // the file system fd's file is on
    std::filesystem::path path;  // as the save was asked for, for the messages
    std::filesystem::path target;
    std::filesystem::path folder;
  };

  SharedSyncs();
  ~SharedSyncs();
  SharedSyncs(const SharedSyncs&) = delete;
  SharedSyncs& operator=(const SharedSyncs&) = delete;

  // Waits until every file handed in so far is in place, its rename durable, or has failed; the
  // failures since the last call, in the order the files were handed in.
  std::vector<Failed> Flush();

  // For the writer: takes fd, whose bytes are written, to replace target. Waits while the files
  // held open have used up the descriptors set aside for them.
  void HandIn(Waiting waiting);

 private:
  void Run();
  void PutInPlace(std::vector<Waiting>& batch);
  // A descriptor to sync device through, kept open until the end (a copy of fd, of a file there).
  int DeviceHandle(dev_t device, int fd);
  // One syncfs of each file system with renames not yet made durable.
  void SyncRenames();
  // Hands the descriptors of replaced files to the threads that close them.
  void LetGo(std::vector<int>& replaced);
  void CloseReplaced();
  // Files whose descriptors are closed: room for as many more.
  void Release(std::size_t files);

  std::mutex mutex_;
  std::condition_variable changed_;  // for the thread and for Flush
  std::condition_variable room_;     // for writers waiting for descriptors
  std::condition_variable replacedWaiting_;
  std::vector<Waiting> waiting_;  // handed in, not yet taken
  std::size_t held_ = 0;          // files handed in whose descriptors are still open
  std::size_t mostHeld_ = 0;      // the descriptors set aside for them
  std::size_t flushing_ = 0;      // callers of Flush waiting
  bool busy_ = false;             // the thread is putting a batch in place
  bool ending_ = false;
  bool closersEnding_ = false;
  std::vector<Failed> failed_;
  std::vector<int> replaced_;  // the old files of the renames, still open, to be closed
  // The thread's alone: the file systems it syncs through, and those whose renames are not yet
  // durable (with a folder there, should no descriptor be kept).
  std::vector<std::pair<dev_t, int>> devices_;
  std::vector<std::pair<dev_t, std::filesystem::path>> renamedOn_;
  std::thread thread_;
  std::vector<std::thread> closers_;
};

// Removes the named temporary files of saves in progress, at once. Safe in a signal handler: for
// a program whose own handler ends it during a save (a mapped document lost while it is read).
void RemovePendingTemporaryFiles();

// Removes the named temporary file of a save in progress when SIGINT, SIGTERM or SIGHUP
// arrives, then lets the signal end the program as it would have. For a program without
// handlers of its own for these signals (tintel-cli holds them instead, until its files are
// whole).
void RemoveTemporaryFileOnSignals();

// Writes the pieces one after the other to an open descriptor, in as few calls as the system
// takes; 0 when all went out, else the errno of the failed write.
int WritePiecesTo(int fd, std::span<const std::string_view> pieces);

}  // namespace tintel
