// Saves that share their syncs: every new file's bytes reach the disk (a syncfs) before it is
// renamed into place, a failed sync or rename leaves the files it meets as they were, and
// nothing is left in the folders.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/document_file.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

struct Faults {
  int syncfsError = 0;        // syncfs fails with this errno
  std::string renameFailsTo;  // rename onto a path ending so fails with EACCES
  bool slowSyncs = false;     // each syncfs takes 20 ms, as on a busy disk
};
Faults faults;
std::mutex callsMutex;
std::vector<std::string> calls;  // the calls made, in order; "rename NAME" names the target
// The same calls with the file each wrote or renamed (its inode number; 0 for a sync).
std::vector<std::pair<std::string, ino_t>> filesCalled;

void Note(std::string call, ino_t file = 0) {
  std::lock_guard lock(callsMutex);
  filesCalled.emplace_back(call.substr(0, call.find(' ')), file);
  calls.push_back(std::move(call));
}

ino_t InodeOf(int fd) {
  struct stat info{};
  return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

ssize_t FakeWritev(int fd, const iovec* pieces, int count) {
  Note("writev", InodeOf(fd));
  return SystemFileCalls().writev(fd, pieces, count);
}
int FakeFsync(int fd) {
  Note("fsync");
  return SystemFileCalls().fsync(fd);
}
int FakeRename(const char* from, const char* to) {
  const std::string target = fs::path(to).filename().string();
  struct stat info{};
  Note("rename " + target, ::lstat(from, &info) == 0 ? info.st_ino : 0);
  if (!faults.renameFailsTo.empty() && target == faults.renameFailsTo) {
    errno = EACCES;
    return -1;
  }
  return SystemFileCalls().rename(from, to);
}
int FakeSyncfs(int fd) {
  Note("syncfs");
  if (faults.slowSyncs) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (faults.syncfsError != 0) {
    errno = faults.syncfsError;
    return -1;
  }
  return SystemFileCalls().syncfs(fd);
}

const FileCalls kFakeCalls{SystemFileCalls().read,        &FakeWritev, &FakeFsync, &FakeRename,
                           SystemFileCalls().openUnnamed, &FakeSyncfs};

class SharedSyncsTest : public TempFolderTest {
 protected:
  SharedSyncsTest() : TempFolderTest("tintel-shared-syncs-") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    faults = Faults{};
    calls.clear();
    filesCalled.clear();
    SetFileCalls(&kFakeCalls);
    Fill(folder_);
  }
  void TearDown() override {
    SetFileCalls(nullptr);
    TempFolderTest::TearDown();
  }

  static void Fill(const fs::path& folder) {
    for (const char* name : kNames) Put(folder / name, std::string("old ") + name);
  }

  std::set<std::string> Entries() const { return Entries(folder_); }
  static std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }

  static constexpr const char* kNames[] = {"a.html", "b.html", "c.css"};
};

TEST_F(SharedSyncsTest, EveryNewFileIsOnDiskBeforeItIsRenamedAndTheSyncsAreShared) {
  std::vector<SharedSyncs::Failed> failed;
  {
    SharedSyncs shared;
    for (const char* name : kNames) {
      const FileResult result = WriteResolvedFile(folder_ / name, std::string("new ") + name);
      ASSERT_TRUE(result.ok) << result.error;
      // Handed in, not yet in place, and without a name of its own meanwhile.
      EXPECT_EQ(Get(folder_ / name), std::string("old ") + name);
    }
    EXPECT_EQ(Entries(), std::set<std::string>(std::begin(kNames), std::end(kNames)));
    failed = shared.Flush();
  }
  EXPECT_TRUE(failed.empty());
  for (const char* name : kNames) EXPECT_EQ(Get(folder_ / name), std::string("new ") + name);
  EXPECT_EQ(Entries(), std::set<std::string>(std::begin(kNames), std::end(kNames)));
  // All bytes written, one sync, the renames, one sync: no fsync of a file or a folder.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"writev", "writev", "writev", "syncfs", "rename a.html",
                                      "rename b.html", "rename c.css", "syncfs"}));
}

TEST_F(SharedSyncsTest, AFailedSyncOrRenameLeavesItsFilesAsTheyWere) {
  struct Case {
    const char* what;
    int syncfsError;
    const char* renameFailsTo;
    std::set<std::string> unchanged;
  };
  const Case cases[] = {
      {"the sync of the new bytes fails", EIO, "", {"a.html", "b.html", "c.css"}},
      {"one rename fails", 0, "b.html", {"b.html"}},
  };
  for (const Case& c : cases) {
    // Each case in a folder of its own.
    const fs::path folder = folder_ / (c.syncfsError != 0 ? "sync" : "rename");
    fs::create_directory(folder);
    Fill(folder);
    faults.syncfsError = c.syncfsError;
    faults.renameFailsTo = c.renameFailsTo;
    calls.clear();
    std::vector<SharedSyncs::Failed> failed;
    {
      SharedSyncs shared;
      for (const char* name : kNames)
        ASSERT_TRUE(WriteResolvedFile(folder / name, std::string("new ") + name).ok);
      failed = shared.Flush();
    }
    std::set<std::string> failedNames;
    for (const SharedSyncs::Failed& f : failed) {
      failedNames.insert(f.path.filename().string());
      EXPECT_FALSE(f.result.ok);
      EXPECT_NE(f.result.error.find(f.path.filename().string()), std::string::npos)
          << f.result.error;
    }
    EXPECT_EQ(failedNames, c.unchanged) << c.what;
    for (const char* name : kNames) {
      const std::string expected = (c.unchanged.count(name) ? "old " : "new ") + std::string(name);
      EXPECT_EQ(Get(folder / name), expected) << c.what;
    }
    // A rename never comes before the sync of the bytes; nothing is left in the folder.
    const auto firstSync = std::find(calls.begin(), calls.end(), "syncfs");
    for (auto it = calls.begin(); it != firstSync; ++it) EXPECT_NE(it->rfind("rename", 0), 0u);
    if (c.syncfsError != 0) {
      EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                              [](const std::string& call) { return call.rfind("rename", 0) == 0; }),
                0)
          << c.what;
    }
    EXPECT_EQ(Entries(folder), std::set<std::string>(std::begin(kNames), std::end(kNames)))
        << c.what;
  }
}

TEST_F(SharedSyncsTest, ABatchWhoseSyncFailsLeavesItsFilesAsTheyWereAndNotTheBatchBefore) {
  std::vector<SharedSyncs::Failed> first, second;
  {
    SharedSyncs shared;
    ASSERT_TRUE(WriteResolvedFile(folder_ / "a.html", "new a").ok);
    ASSERT_TRUE(WriteResolvedFile(folder_ / "b.html", "new b").ok);
    first = shared.Flush();
    faults.syncfsError = EIO;
    ASSERT_TRUE(WriteResolvedFile(folder_ / "c.css", "new c").ok);
    second = shared.Flush();
  }
  EXPECT_TRUE(first.empty());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].path, folder_ / "c.css");
  EXPECT_EQ(Get(folder_ / "a.html"), "new a");
  EXPECT_EQ(Get(folder_ / "b.html"), "new b");
  EXPECT_EQ(Get(folder_ / "c.css"), "old c.css");
  EXPECT_EQ(Entries(), std::set<std::string>(std::begin(kNames), std::end(kNames)));
  // No batch followed the first at once: its renames had a sync of their own before the Flush
  // returned. The second batch's failed sync renamed nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"writev", "writev", "syncfs", "rename a.html",
                                             "rename b.html", "syncfs", "writev", "syncfs"}));
}

TEST_F(SharedSyncsTest, OverManyBatchesEachFileIsSyncedAfterItsWriteAndBeforeItsRename) {
  // Files written on several threads at once, in batches that the writers and the slow syncs
  // cut as they go; where the test may raise the limit again (as root), under a limit of
  // descriptors that holds the writers back.
  constexpr int kFiles = 600;
  constexpr int kThreads = 4;
  for (int i = 0; i < kFiles; ++i) {
    fs::create_directories(folder_ / std::to_string(i % 7));
    Put(folder_ / std::to_string(i % 7) / (std::to_string(i) + ".html"), "old");
  }
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (::geteuid() == 0) {
    const rlimit few{150, 150};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  }
  const auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  const auto descriptorsBefore = openDescriptors();
  std::vector<SharedSyncs::Failed> failed;
  std::atomic<int> writeFailures = 0;
  faults.slowSyncs = true;
  {
    SharedSyncs shared;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&, t] {
        for (int i = t; i < kFiles; i += kThreads) {
          const fs::path file = folder_ / std::to_string(i % 7) / (std::to_string(i) + ".html");
          if (!WriteResolvedFile(file, "new " + std::to_string(i)).ok) ++writeFailures;
        }
      });
    }
    for (std::thread& writer : writers) writer.join();
    failed = shared.Flush();
  }
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(writeFailures.load(), 0);
  EXPECT_TRUE(failed.empty());
  for (int i = 0; i < kFiles; ++i)
    ASSERT_EQ(Get(folder_ / std::to_string(i % 7) / (std::to_string(i) + ".html")),
              "new " + std::to_string(i));
  // The replaced files were all let go, none left open.
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
  // Each rename has a sync between it and the last write of its file, and a sync follows the
  // last rename.
  std::map<ino_t, std::size_t> lastWrite;
  std::size_t lastSync = 0, lastRename = 0, renames = 0;
  for (std::size_t at = 1; at <= filesCalled.size(); ++at) {
    const auto& [call, file] = filesCalled[at - 1];
    if (call == "writev") lastWrite[file] = at;
    if (call == "syncfs") lastSync = at;
    if (call != "rename") continue;
    ++renames;
    lastRename = at;
    ASSERT_TRUE(lastWrite.count(file)) << "a rename of a file never written, call " << at;
    EXPECT_GT(lastSync, lastWrite[file]) << "renamed before a sync of its bytes, call " << at;
  }
  EXPECT_EQ(renames, static_cast<std::size_t>(kFiles));
  EXPECT_GT(lastSync, lastRename);
  // Batched: far fewer syncs than files.
  EXPECT_LT(std::count(calls.begin(), calls.end(), "syncfs"), kFiles / 8);
}

// Saves made without shared syncs, or written over in place, sync each file as before.
TEST_F(SharedSyncsTest, WithoutItEachSaveSyncsItsFileAndFolder) {
  ASSERT_TRUE(WriteResolvedFile(folder_ / "a.html", "new").ok);
  EXPECT_EQ(Get(folder_ / "a.html"), "new");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "syncfs"), 0);

  calls.clear();
  ASSERT_EQ(::link((folder_ / "b.html").c_str(), (folder_ / "b-link.html").c_str()), 0);
  {
    SharedSyncs shared;
    ASSERT_TRUE(WriteResolvedFile(folder_ / "b.html", "new b").ok);
    // A file with two links is written over at once, not handed in.
    EXPECT_EQ(Get(folder_ / "b-link.html"), "new b");
    EXPECT_TRUE(shared.Flush().empty());
  }
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "syncfs"), 0);
}

}  // namespace
}  // namespace tintel::testing
