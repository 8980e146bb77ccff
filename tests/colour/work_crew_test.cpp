// The crew that runs a job's parts on its kept threads: every part runs once in every job, one
// job after another on the same threads, and a part's failure comes back to the caller.

#include "colour/work_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tintel::testing {
namespace {

TEST(WorkCrew, EveryPartOfEveryJobRunsOnce) {
  WorkCrew crew;
  // Jobs of every size against crews of every size, again and again on the same threads: a
  // thread that wakes late for one job must neither run a part of it twice nor miss the next.
  for (int round = 0; round < 300; ++round) {
    const std::size_t parts = static_cast<std::size_t>(round % 23);
    const unsigned threads = 1 + static_cast<unsigned>(round % 7);
    std::vector<std::atomic<int>> runs(parts);
    crew.Run(parts, threads, [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < parts; ++i)
      ASSERT_EQ(runs[i].load(), 1) << "part " << i << " of " << parts << ", round " << round;
  }
}

TEST(WorkCrew, AFailedPartIsThrownAgainAndTheCrewGoesOn) {
  WorkCrew crew;
  EXPECT_THROW(crew.Run(40, 4,
                        [](std::size_t i) {
                          if (i == 17) throw std::runtime_error("part 17");
                        }),
               std::runtime_error);
  std::atomic<int> ran = 0;
  crew.Run(40, 4, [&](std::size_t) { ++ran; });
  EXPECT_EQ(ran.load(), 40);
}

// A job asked for from inside a part, or from a second thread while the crew is busy, runs on
// the thread that asks, whole.
TEST(WorkCrew, AJobWhileTheCrewIsBusyRunsOnTheCallingThread) {
  WorkCrew crew;
  std::atomic<int> inner = 0;
  crew.Run(4, 4, [&](std::size_t) {
    const std::thread::id caller = std::this_thread::get_id();
    crew.Run(5, 4, [&](std::size_t) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      ++inner;
    });
  });
  EXPECT_EQ(inner.load(), 20);

  std::atomic<int> outer = 0;
  std::atomic<int> other = 0;
  std::thread second;
  crew.Run(8, 3, [&](std::size_t i) {
    if (i == 0) {
      second = std::thread([&] { crew.Run(6, 3, [&](std::size_t) { ++other; }); });
      second.join();
    }
    ++outer;
  });
  EXPECT_EQ(outer.load(), 8);
  EXPECT_EQ(other.load(), 6);
}

}  // namespace
}  // namespace tintel::testing
