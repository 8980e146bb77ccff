// The file writer under system calls that fail, fall short or are interrupted by a signal, put
// in through its table of calls.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/document_file.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

// What the calls below do instead of the system's, set by each case. Plain functions go in the
// table, so they read it from here.
struct Faults {
  int unnamedError = 0;                // O_TMPFILE refused with this errno
  int fsyncError = 0;                  // every fsync fails with this errno
  int renameError = 0;                 // rename fails with this errno
  std::size_t writeAtMost = SIZE_MAX;  // the most a single writev takes (a short write)
  std::size_t writeRoom = SIZE_MAX;    // bytes written before writev fails with ENOSPC
  int signalAtWrite = 0;               // raised at the first writev
};
Faults faults;
// The calls made, in order.
std::vector<std::string> calls;

// Whether fd is a file with a name in some folder (a file made with O_TMPFILE has none).
bool HasName(int fd) {
  struct stat info{};
  return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

ssize_t FakeWritev(int fd, const iovec* pieces, int count) {
  calls.push_back(HasName(fd) ? "writev named" : "writev unnamed");
  if (faults.signalAtWrite != 0) {
    // The signal is meant to meet a temporary file that has a name.
    if (!HasName(fd)) ::_exit(4);
    ::raise(faults.signalAtWrite);
  }
  std::size_t wanted = 0;
  for (int i = 0; i < count; ++i) wanted += pieces[i].iov_len;
  if (faults.writeRoom == 0) {
    errno = ENOSPC;
    return -1;
  }
  const std::size_t take = std::min({wanted, faults.writeAtMost, faults.writeRoom});
  faults.writeRoom -= faults.writeRoom == SIZE_MAX ? 0 : take;
  // The first take bytes of the pieces, through the system's call.
  std::vector<iovec> part;
  for (int i = 0, left = static_cast<int>(take); i < count && left > 0; ++i) {
    const std::size_t length = std::min(pieces[i].iov_len, static_cast<std::size_t>(left));
    part.push_back({pieces[i].iov_base, length});
    left -= static_cast<int>(length);
  }
  return SystemFileCalls().writev(fd, part.data(), static_cast<int>(part.size()));
}

int FakeFsync(int fd) {
  calls.push_back("fsync");
  if (faults.fsyncError != 0) {
    errno = faults.fsyncError;
    return -1;
  }
  return SystemFileCalls().fsync(fd);
}

int FakeRename(const char* from, const char* to) {
  calls.push_back("rename");
  if (faults.renameError != 0) {
    errno = faults.renameError;
    return -1;
  }
  return SystemFileCalls().rename(from, to);
}

int FakeOpenUnnamed(const char* folder, int flags, mode_t mode) {
  if (faults.unnamedError != 0) {
    errno = faults.unnamedError;
    return -1;
  }
  return SystemFileCalls().openUnnamed(folder, flags, mode);
}

const FileCalls kFakeCalls{SystemFileCalls().read, &FakeWritev, &FakeFsync, &FakeRename,
                           &FakeOpenUnnamed};

class DocumentFileCallsTest : public TempFolderTest {
 protected:
  DocumentFileCallsTest() : TempFolderTest("tintel-document-calls-") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    faults = Faults{};
    calls.clear();
    SetFileCalls(&kFakeCalls);
  }
  void TearDown() override {
    SetFileCalls(nullptr);
    TempFolderTest::TearDown();
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.insert(entry.path().filename().string());
    return names;
  }
};

// With O_TMPFILE and without it: each save writes the temporary file the one way or the other.
constexpr int kUnnamedOrNot[] = {0, EOPNOTSUPP};

TEST_F(DocumentFileCallsTest, TheNewFileIsOnDiskBeforeItTakesTheOldOnesPlace) {
  for (const int unnamedError : kUnnamedOrNot) {
    const fs::path file = folder_ / "a.html";
    Put(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    faults = Faults{};
    faults.unnamedError = unnamedError;
    calls.clear();
    const FileResult result = WriteWholeFile(file, "new text");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Get(file), "new text");
    EXPECT_EQ(Entries(), std::set<std::string>{"a.html"});
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The written file synced, then renamed over the old one, then the folder synced.
    const std::string written = unnamedError != 0 ? "writev named" : "writev unnamed";
    EXPECT_EQ(calls, (std::vector<std::string>{written, "fsync", "rename", "fsync"}))
        << "O_TMPFILE refused: " << (unnamedError != 0);
  }
}

TEST_F(DocumentFileCallsTest, AFailedCallFailsTheSaveAndKeepsTheOldFile) {
  const struct Case {
    const char* what;
    Faults faults;
    const char* why;
  } cases[] = {
      {"fsync fails", {.fsyncError = EIO}, "入力/出力エラーです"},
      {"rename fails", {.renameError = EXDEV}, "別のファイルシステムにまたがっています"},
      {"the disk fills part-way",
       {.writeAtMost = 3, .writeRoom = 5},
       "デバイスに空き領域がありません"},
      {"nothing fits", {.writeRoom = 0}, "デバイスに空き領域がありません"},
  };
  const fs::path file = folder_ / "a.html";
  for (const Case& c : cases) {
    for (const int unnamedError : kUnnamedOrNot) {
      Put(file, "the old text");
      faults = c.faults;
      faults.unnamedError = unnamedError;
      const FileResult result = WriteWholeFile(file, "the new text, longer than the old");
      const std::string row =
          std::string(c.what) + (unnamedError != 0 ? ", O_TMPFILE refused" : "");
      EXPECT_FALSE(result.ok) << row;
      EXPECT_EQ(result.error, "ファイル「" + file.string() + "」に書き込めません: " + c.why) << row;
      EXPECT_EQ(Get(file), "the old text") << row;
      EXPECT_EQ(Entries(), std::set<std::string>{"a.html"}) << row;
    }
  }
}

TEST_F(DocumentFileCallsTest, ShortWritesGoOnUntilEveryPieceIsOut) {
  const std::vector<std::string_view> pieces{"<p ", "", "color=", "#00ff00", ">text</p>\n"};
  std::string whole;
  for (std::string_view piece : pieces) whole += piece;
  for (const std::size_t atMost : {std::size_t{1}, std::size_t{4}, std::size_t{9}}) {
    faults = Faults{};
    faults.writeAtMost = atMost;
    const FileResult result = WriteWholeFilePieces(folder_ / "a.html", pieces);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Get(folder_ / "a.html"), whole) << atMost << " bytes a write";
  }
}

TEST_F(DocumentFileCallsTest, ASignalDuringASaveRemovesTheNamedTemporaryFile) {
  // Without O_TMPFILE the temporary file has a name while it is written: a signal that ends
  // the program then must take it away, and still end the program by that signal.
  const fs::path file = folder_ / "a.html";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Put(file, "the old text");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RemoveTemporaryFileOnSignals();
      faults = Faults{};
      faults.unnamedError = EOPNOTSUPP;
      faults.signalAtWrite = signal;
      WriteWholeFile(file, "the new text");
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 3: the save went on after the signal; 4: the file written had no name.
    ASSERT_TRUE(WIFSIGNALED(status))
        << strsignal(signal) << ": exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Get(file), "the old text") << strsignal(signal);
    EXPECT_EQ(Entries(), std::set<std::string>{"a.html"}) << strsignal(signal);
  }
}

}  // namespace
}  // namespace tintel::testing
