// Mapped reading and writing a document given as pieces, as tintel-cli does with large pages.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/document_file.h"
#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

namespace fs = std::filesystem;

class DocumentPiecesTest : public testing::TempFolderTest {
 protected:
  DocumentPiecesTest() : TempFolderTest("tintel-pieces-") {}
};

// Pieces of all sizes, empty ones among them, more than one system call takes at once.
struct PieceSet {
  // The strings hold the bytes, and the views in pieces point into them.
  std::vector<std::string> owned;
  std::vector<std::string_view> pieces;
  std::string joined;
};

// The fixed seed gives the same sizes on each run. Every fifth piece, starting with the very
// first, is empty, and neighbouring pieces have different letters, so pieces that change places
// alter the joined text.
PieceSet RandomPieces(std::size_t count, std::size_t largest) {
  std::mt19937 random(7);
  PieceSet set;
  set.owned.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t size =
        i % 5 == 0 ? 0 : std::uniform_int_distribution<std::size_t>(1, largest)(random);
    set.owned.emplace_back(size, static_cast<char>('a' + i % 26));
    set.joined += set.owned.back();
  }
  // The views are made once all strings are in place. Returning the set moves the vector and
  // leaves the strings where they are, but a copy of the set would have views into the original's
  // strings.
  for (const std::string& piece : set.owned) set.pieces.emplace_back(piece);
  return set;
}

TEST_F(DocumentPiecesTest, MappedReadingGivesTheBytesAndTheMessagesOfReading) {
  const std::string content("a\r\nb\rc\n\0\xFF\x82\xA0", 11);
  Put(folder_ / "a.html", content);
  Put(folder_ / "empty.html", "");
  // Large enough to be mapped; the others are read.
  std::string large(kMapFilesFrom + 4097, 'x');
  large.replace(kMapFilesFrom, content.size(), content);
  Put(folder_ / "large.html", large);
  for (const char* name : {"a.html", "empty.html", "large.html"}) {
    for (const bool atOnce : {true, false}) {
      FileBytes mapped;
      std::string read;
      ASSERT_TRUE(MapWholeFile(folder_ / name, mapped, atOnce).ok) << name;
      ASSERT_TRUE(ReadWholeFile(folder_ / name, read).ok) << name;
      EXPECT_EQ(mapped.View(), read) << name;
      // Bytes released are read again as they were.
      mapped.ReleaseBefore(read.size() / 2);
      mapped.ReleaseBefore(read.size() + 100);
      EXPECT_TRUE(mapped.View() == read) << name;
    }
  }
  // The bytes stay readable after the file is gone and when the holder moves.
  for (const auto& [name, bytes] : {std::pair{"a.html", content}, std::pair{"large.html", large}}) {
    FileBytes moved;
    {
      FileBytes mapped;
      ASSERT_TRUE(MapWholeFile(folder_ / name, mapped).ok);
      fs::remove(folder_ / name);
      moved = std::move(mapped);
    }
    EXPECT_TRUE(moved.View() == bytes) << name;
  }

  fs::create_directory(folder_ / "folder");
  for (const fs::path& bad : {folder_ / "missing.html", folder_ / "folder"}) {
    FileBytes mapped;
    std::string read;
    const FileResult mappedResult = MapWholeFile(bad, mapped);
    const FileResult readResult = ReadWholeFile(bad, read);
    EXPECT_FALSE(mappedResult.ok);
    EXPECT_EQ(mappedResult.error, readResult.error);
  }
}

TEST_F(DocumentPiecesTest, PiecesAreWrittenInOrderAsOneFile) {
  const PieceSet set = RandomPieces(3000, 300);
  const fs::path file = folder_ / "page.html";
  Put(file, "old");
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(WriteWholeFilePieces(file, set.pieces).ok);
  EXPECT_EQ(Get(file), set.joined);
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// An empty handler is needed because a signal set to SIG_IGN would not interrupt a blocked write.
extern "C" void IgnoreSignal(int) {}

TEST_F(DocumentPiecesTest, WritesThatStopShortGoOnWhereTheyStopped) {
  // A pipe write interrupted by a signal returns what it wrote so far; the next write must
  // begin inside the piece where that one stopped.
  struct sigaction quiet{}, previous{};
  quiet.sa_handler = IgnoreSignal;  // no SA_RESTART, so that writes come back short
  sigemptyset(&quiet.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &previous), 0);

  const PieceSet set = RandomPieces(4000, 2000);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  std::atomic<bool> done{false};
  const pthread_t writer = ::pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      ::pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const int error = WritePiecesTo(ends[1], set.pieces);
  done = true;
  interrupter.join();
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(error, 0);
  EXPECT_EQ(received.size(), set.joined.size());
  EXPECT_TRUE(received == set.joined);
}

TEST_F(DocumentPiecesTest, AFailedWriteGivesItsError) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  const std::string_view pieces[] = {"a", "", "b"};
  EXPECT_EQ(WritePiecesTo(ends[1], pieces), EPIPE);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(ends[1]);
}

}  // namespace
}  // namespace tintel::testing
