/*
 * Reads and saves real files in a temporary folder, then checks the result, its message and what
 * is left in the folder. Comparing the folder's entries before and after is how a forgotten
 * temporary file is noticed. Some saves run in a forked child or as an unprivileged user, because
 * they may end the process or because root passes permission checks. The umask, file-size limit
 * and signal handling belong to the whole process, so a test that changes them in the parent puts
 * them back for the tests that follow.
 */
#include "files/document_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "messages/messages.h"
#include "tests/interrupted_write.h"
#include "tests/temp_folder.h"
#include "tests/unprivileged.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class DocumentFileTest : public testing::TempFolderTest {
 protected:
  DocumentFileTest() : TempFolderTest("tintel-document-") {}

  // Hidden names are listed too, since directory_iterator leaves out just "." and "..", so a
  // temporary file shows up even if its name starts with a dot.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Follows symbolic links, and keeps the set-id and sticky bits along with the permissions. If
  // stat fails, the zeroed struct makes the result 0 and the check is recorded as failed.
  static unsigned Mode(const fs::path& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
};

TEST_F(DocumentFileTest, ReadsEveryByteAsItStands) {
  // The length is given because of the NUL in the middle: without it the string would end after
  // seven of its eleven bytes.
  const std::string content("a\r\nb\rc\n\0\xFF\x82\xA0", 11);
  Put(folder_ / "a.html", content);
  Put(folder_ / "empty.html", "");
  // Filled beforehand to show that reading replaces the contents instead of appending. The empty
  // file then has to clear what the first read left.
  std::string bytes = "left over";
  ASSERT_TRUE(ReadWholeFile(folder_ / "a.html", bytes).ok);
  EXPECT_EQ(bytes, content);
  ASSERT_TRUE(ReadWholeFile(folder_ / "empty.html", bytes).ok);
  EXPECT_EQ(bytes, "");
}

TEST_F(DocumentFileTest, AFailedReadSaysWhyAndNamesTheFile) {
  Put(folder_ / "plain", "x");
  // A pipe without a writer must be refused, not waited on.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  const struct {
    fs::path path;
    const char* why;
  } cases[] = {
      {folder_ / "missing.html", "を開けません: そのようなファイルやディレクトリはありません"},
      {folder_, "を開けません: ディレクトリです"},
      {folder_ / "plain" / "a.html", "を開けません: ディレクトリではありません"},
      {folder_ / "pipe", "を開けません: 通常のファイルではありません"},
  };
  for (const auto& c : cases) {
    // A failed read must leave the caller's string untouched, which the last check of the loop
    // confirms.
    std::string bytes = "kept";
    const FileResult result = ReadWholeFile(c.path, bytes);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "ファイル「" + c.path.string() + "」" + c.why);
    EXPECT_EQ(bytes, "kept");
  }
}

TEST_F(DocumentFileTest, AnUnreadableFileIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Put(folder_ / "secret.html", "x");
  fs::permissions(folder_ / "secret.html", fs::perms::none);
  std::string bytes;
  const FileResult result = ReadWholeFile(folder_ / "secret.html", bytes);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("許可がありません"), std::string::npos) << result.error;
}

TEST_F(DocumentFileTest, WritesExactlyTheBytesAndNothingOfTheOldFile) {
  const fs::path file = folder_ / "a.html";
  // Longer than either new text, so a tail of the old file would show. The second round writes
  // nothing over the nine bytes of the first.
  Put(file, std::string(1000, 'x'));
  for (const std::string& bytes : {std::string("short\r\n\x82\xA0"), std::string()}) {
    ASSERT_TRUE(WriteWholeFile(file, bytes).ok);
    EXPECT_EQ(Get(file), bytes);
    EXPECT_EQ(Entries(), std::set<std::string>{"a.html"});
  }
  ASSERT_TRUE(WriteWholeFile(folder_ / "new.html", "new").ok);
  EXPECT_EQ(Get(folder_ / "new.html"), "new");
}

TEST_F(DocumentFileTest, KeepsPermissionBitsAndSymbolicLinks) {
  const fs::path file = folder_ / "a.html";
  // Under a umask of 022: the last two are modes the new file is not made with, and must be given.
  const mode_t mask = ::umask(022);
  // Creation alone would not do for 0666, which the umask cuts to 0644.
  for (unsigned mode : {0640u, 0755u, 0600u, 0666u, 02755u}) {
    Put(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_TRUE(WriteWholeFile(file, "new").ok);
    EXPECT_EQ(Mode(file), mode) << std::oct << mode;
  }
  // A new file gets the mode the umask allows, as any program's new file would.
  ASSERT_TRUE(WriteWholeFile(folder_ / "fresh.html", "x").ok);
  ::umask(mask);
  // Saved by a user who is not root, whose writes clear set-id bits, a set-gid file keeps its bit.
  fs::permissions(folder_, fs::perms::all);
  const fs::path setId = folder_ / "set-gid.cgi";
  // Gives 0 on failure instead of recording a failed check, so that the function below can fold
  // the outcome into its return value.
  const auto modeOf = [](const fs::path& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  // Returns 2 if the file could not be set up, 1 if the save failed or lost the bit, and 0 if all
  // is well. The mode is read back before the save because chmod may succeed and still drop the
  // set-gid bit when the caller is not in the file's group.
  EXPECT_EQ(RunUnprivileged([&] {
              Put(setId, "old");
              if (::chmod(setId.c_str(), 02755) != 0 || modeOf(setId) != 02755u) return 2;
              return WriteWholeFile(setId, "new").ok && modeOf(setId) == 02755u ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Mode(folder_ / "fresh.html"), 0644u);

  fs::create_symlink("a.html", folder_ / "link.html");
  ASSERT_TRUE(WriteWholeFile(folder_ / "link.html", "through the link").ok);
  // A rename onto the link's own path would have put a regular file here and left a.html with its
  // old text.
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.html"));
  EXPECT_EQ(Get(file), "through the link");
}

TEST_F(DocumentFileTest, AFailedWriteLeavesEverythingAsItWas) {
  Put(folder_ / "plain", "regular file");
  fs::create_directory(folder_ / "folder.html");
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  // Taken once the folder, the pipe and the plain file exist, so that any later difference comes
  // from a save.
  const std::set<std::string> before = Entries();
  const struct {
    fs::path path;
    const char* why;
  } cases[] = {
      {folder_ / "folder.html", "ディレクトリです"},
      {folder_ / "missing" / "a.html", "そのようなファイルやディレクトリはありません"},
      {folder_ / "plain" / "a.html", "ディレクトリではありません"},
      {folder_ / "pipe", "通常のファイルではありません"},
  };
  for (const auto& c : cases) {
    const FileResult result = WriteWholeFile(c.path, "new text");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "ファイル「" + c.path.string() + "」に書き込めません: " + c.why);
    EXPECT_EQ(Entries(), before) << c.path;
  }
  EXPECT_EQ(Get(folder_ / "plain"), "regular file");
  EXPECT_TRUE(fs::is_empty(folder_ / "folder.html"));
  EXPECT_TRUE(fs::is_fifo(folder_ / "pipe"));
}

TEST_F(DocumentFileTest, AWriteThatBreaksOffMidwayKeepsTheOldFile) {
  // A file-size limit makes the write of the temporary file fail part way, as a full disk
  // would; root cannot write past it either.
  const fs::path file = folder_ / "a.html";
  Put(file, "the old text");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignored before the limit is lowered: a write past the limit then fails with EFBIG instead of
  // ending the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Copied so that the hard limit stays as it was; a process without privileges can raise its soft
  // limit again, but not a lowered hard one.
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The outcome is kept and checked after the limit is restored, since the test's own output could
  // run into the limit if it goes to a file.
  const FileResult result = WriteWholeFile(file, std::string(100000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "ファイル「" + file.string() + "」に書き込めません: ファイルが大きすぎます");
  EXPECT_EQ(Get(file), "the old text");
  EXPECT_EQ(Entries(), std::set<std::string>{"a.html"});
}

TEST_F(DocumentFileTest, AFolderWithoutWritePermissionIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into every folder";
  const fs::path file = folder_ / "a.html";
  Put(file, "old");
  // The file can still be found and opened, but no entry can be added or replaced in the folder.
  // Full access is given back before the checks.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  const FileResult result = WriteWholeFile(file, "new");
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("許可がありません"), std::string::npos) << result.error;
  EXPECT_EQ(Get(file), "old");
}

// --- Saves under faults ---

TEST_F(DocumentFileTest, AReadOnlyFileIsRefusedAndLeftAsItWas) {
  // For the saver who is not root (in a folder that lets anyone replace files), and for root,
  // whom no permission stops: a file without any write permission is locked by its owner.
  fs::permissions(folder_, fs::perms::all);
  const fs::path file = folder_ / "locked.html";
  Put(file, "old");
  // Makes the unprivileged user the owner, so the refusal below comes from the mode 0444 and not
  // from the file being someone else's.
  ASSERT_EQ(::chown(file.c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const std::string expected =
      "ファイル「" + file.string() + "」に書き込めません: " + std::string(messages::kReadOnlyFile);
  EXPECT_EQ(RunUnprivileged([&] {
              const FileResult result = WriteWholeFile(file, "new");
              return !result.ok && result.error == expected ? 0 : 1;
            }),
            0);
  const FileResult result = WriteWholeFile(file, "new");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, expected);
  EXPECT_NE(result.error.find("read-only"), std::string::npos);
  EXPECT_EQ(Get(file), "old");
  EXPECT_EQ(Mode(file), 0444u);
  EXPECT_EQ(Entries(), std::set<std::string>{"locked.html"});
}

TEST_F(DocumentFileTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
  // SIGXFSZ left as the system sets it: the write must not end the process.
  const fs::path file = folder_ / "a.html";
  Put(file, "the old text");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Undoes any setting inherited from the parent, so the save meets the signal's default action,
    // which would end the child.
    std::signal(SIGXFSZ, SIG_DFL);
    // Lowers the hard limit too, which is fine in a child that exits right after. The 100000 bytes
    // go well past 4096.
    rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const FileResult result = WriteWholeFile(file, std::string(100000, 'n'));
    ::_exit(!result.ok && result.error.find("ファイルが大きすぎます") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Get(file), "the old text");
  EXPECT_EQ(Entries(), std::set<std::string>{"a.html"});
}

TEST_F(DocumentFileTest, AWriteKilledMidwayLeavesNoTemporaryFile) {
  const fs::path file = folder_ / "a.html";
  Put(file, "the old text");
  // 268435456 bytes, enough to keep the child writing while the parent looks for it. Built before
  // the fork, so the child starts on the save at once.
  const std::string large(256u << 20, 'x');
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(WriteWholeFile(file, large).ok ? 0 : 1);
  // Checked after the kill and the wait, so that a failed check does not leave the child running.
  const bool writing = WaitUntilWritingIn(child, folder_, file);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(writing) << "the write was not seen under way";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before it could be stopped";
  EXPECT_EQ(Get(file), "the old text");
  // SIGKILL gives the child no chance to clean up, so this holds only if the unfinished file had
  // no name in the folder.
  EXPECT_EQ(Entries(), std::set<std::string>{"a.html"});
}

TEST_F(DocumentFileTest, NamesUpToTheLongestTheFolderTakesSave) {
  // 255 bytes is the limit of most file systems: 85 Japanese characters of three bytes each.
  std::string japanese;
  for (int i = 0; i < 85; ++i) japanese += "色";
  // At 255 bytes a name leaves no room for a suffix, and at 241 just 14 bytes, so a temporary name
  // made by lengthening the file's own could be refused.
  for (const std::string& name : {std::string(241, 'a'), std::string(255, 'b'), japanese}) {
    const fs::path file = folder_ / name;
    Put(file, "old");
    ASSERT_EQ(Get(file), "old") << name.size();
    const FileResult result = WriteWholeFile(file, "new");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Get(file), "new");
    fs::remove(file);
    EXPECT_TRUE(fs::is_empty(folder_));
  }
}

TEST_F(DocumentFileTest, AResolvedFileIsWrittenItselfNotThroughALinkPutInItsPlace) {
  const fs::path file = folder_ / "a.html";
  const fs::path elsewhere = folder_ / "elsewhere.html";
  Put(file, "the document");
  Put(elsewhere, "must stay");
  fs::create_symlink("a.html", folder_ / "link.html");
  // Resolved while the link still leads to the document, as a program would do before reading it.
  const fs::path resolved = ResolveLinks(folder_ / "link.html");
  EXPECT_EQ(resolved, file);
  // Between the read and the save the document becomes a link to another file.
  fs::remove(file);
  fs::create_symlink("elsewhere.html", file);
  // The path is not resolved a second time: the link now standing at a.html is itself replaced,
  // and the file it points to is not written.
  ASSERT_TRUE(WriteResolvedFile(resolved, "saved").ok);
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Get(file), "saved");
  EXPECT_EQ(Get(elsewhere), "must stay");
  EXPECT_EQ(Entries(), (std::set<std::string>{"a.html", "elsewhere.html", "link.html"}));
}

TEST_F(DocumentFileTest, AFileWithSeveralLinksOrAnotherOwnerIsWrittenInPlace) {
  // The hard links keep sharing one file.
  const fs::path file = folder_ / "a.html";
  // Writing in place reuses the same file, so the 29 old bytes must be cut down to the three new
  // ones.
  Put(file, "old text, longer than the new");
  fs::create_hard_link(file, folder_ / "b.html");
  struct stat before{};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(WriteWholeFile(file, "new").ok);
  EXPECT_EQ(Get(folder_ / "b.html"), "new");
  struct stat after{};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A rename would give a.html a new inode and leave b.html with the old text.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"a.html", "b.html"}));

  // A file of root's that an ordinary user may write keeps its owner when that user saves it.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  // Lets the other user replace files here, so the owner is kept by the choice to write in place
  // and not because a rename was impossible.
  fs::permissions(folder_, fs::perms::all);
  const fs::path shared = folder_ / "shared.html";
  Put(shared, "old");
  ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
  EXPECT_EQ(RunUnprivileged([&] { return WriteWholeFile(shared, "saved by another").ok ? 0 : 1; }),
            0);
  EXPECT_EQ(Get(shared), "saved by another");
  ASSERT_EQ(::stat(shared.c_str(), &after), 0);
  // A file created by the saver and renamed into place would carry the saver's user id instead of
  // root's 0.
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(Mode(shared), 0666u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"a.html", "b.html", "shared.html"}));
}

}  // namespace
}  // namespace tintel::testing
