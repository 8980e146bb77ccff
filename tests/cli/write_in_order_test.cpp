// Jobs made ready on several threads and written on one more: written in the order they were
// handed on, each after it was made ready, and the first failed write (or a job that throws)
// stops the rest.

#include "cli/write_in_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tintel::cli {
namespace {

struct Job {
  int index = 0;
  bool built = false;
};

// Builds that take longer for the earlier jobs, so that later ones are ready first.
void SlowForEarly(Job& job, int count) {
  std::this_thread::sleep_for(std::chrono::microseconds((count - job.index) % 7 * 50));
  job.built = true;
}

TEST(WriteInOrder, JobsAreWrittenInTheirOrderEachOnceMadeReady) {
  constexpr int kJobs = 300;
  for (const unsigned builders : {1u, 4u}) {
    for (const std::size_t window : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
      std::vector<int> written;
      bool unbuilt = false;
      WriteInOrder<Job> out(
          builders, window, [](Job& job) { SlowForEarly(job, kJobs); },
          [&](Job& job) {
            unbuilt = unbuilt || !job.built;
            written.push_back(job.index);
            return 0;
          });
      for (int i = 0; i < kJobs; ++i) ASSERT_TRUE(out.Put(Job{i}));
      EXPECT_EQ(out.Finish(), 0);
      std::vector<int> expected(kJobs);
      for (int i = 0; i < kJobs; ++i) expected[i] = i;
      EXPECT_EQ(written, expected) << builders << " builders, window " << window;
      EXPECT_FALSE(unbuilt) << builders << " builders, window " << window;
    }
  }
}

TEST(WriteInOrder, AFailedWriteStopsTheWritingAndIsWhatFinishReturns) {
  std::vector<int> written;
  WriteInOrder<Job> out(
      3, 4, [](Job& job) { SlowForEarly(job, 100); },
      [&](Job& job) {
        written.push_back(job.index);
        return job.index == 10 ? 28 : 0;  // ENOSPC, say
      });
  int refused = -1;
  for (int i = 0; i < 100 && refused < 0; ++i)
    if (!out.Put(Job{i})) refused = i;
  EXPECT_EQ(out.Finish(), 28);
  // Nothing after the failed job is written, and the jobs handed on are refused soon after it.
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), 10);
  EXPECT_EQ(written.size(), 11u);
  EXPECT_GT(refused, 10);
  EXPECT_LE(refused, 10 + 4 + 2) << "the window is 4";
}

TEST(WriteInOrder, AJobThatThrowsIsThrownAgainByFinishAndNothingAfterItIsWritten) {
  for (const bool inWrite : {false, true}) {
    std::vector<int> written;
    WriteInOrder<Job> out(
        2, 8,
        [&](Job& job) {
          if (!inWrite && job.index == 20) throw std::runtime_error("build");
        },
        [&](Job& job) {
          if (inWrite && job.index == 20) throw std::runtime_error("write");
          written.push_back(job.index);
          return 0;
        });
    for (int i = 0; i < 60; ++i)
      if (!out.Put(Job{i})) break;
    EXPECT_THROW(out.Finish(), std::runtime_error) << (inWrite ? "write" : "build");
    ASSERT_FALSE(written.empty());
    EXPECT_LT(written.back(), 20) << (inWrite ? "write" : "build");
  }
}

TEST(WriteInOrder, LeftUnfinishedItStopsWithoutWritingTheRest) {
  std::vector<int> written;
  {
    WriteInOrder<Job> out(
        2, 100,
        [](Job& job) {
          std::this_thread::sleep_for(std::chrono::milliseconds(job.index == 0 ? 20 : 0));
        },
        [&](Job& job) {
          written.push_back(job.index);
          return 0;
        });
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(out.Put(Job{i}));
  }
  EXPECT_LE(written.size(), 1u);
}

}  // namespace
}  // namespace tintel::cli
