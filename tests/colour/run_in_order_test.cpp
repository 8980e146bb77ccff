/*
 * Drives RunInOrder with a work callback that makes one result per index and an emit callback that
 * receives the results, and checks their order, their values, how far work runs ahead of a slow
 * result, and how exceptions come out. Work callbacks share state through atomics, while emit
 * callbacks write to plain vectors and counters, so the tests rely on emit calls not overlapping.
 */
#include "colour/run_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tintel::testing {
namespace {

TEST(RunInOrderTest, ResultsComeInOrderOnAnyNumberOfThreads) {
  for (const unsigned jobs : {1u, 2u, 5u, 16u}) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{3000}}) {
      SCOPED_TRACE(::testing::Message() << jobs << " threads, " << count << " results");
      std::vector<std::size_t> emitted;
      RunInOrder<std::size_t>(
          count, jobs,
          [](std::size_t i) {
            // Uneven work, so that later results are often ready first.
            if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            return i * 3 + 1;
          },
          [&](std::size_t i, std::size_t& result) {
            EXPECT_EQ(result, i * 3 + 1);
            emitted.push_back(i);
          });
      // The size is asserted first, so the loop below cannot read past the end of emitted.
      ASSERT_EQ(emitted.size(), count);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(emitted[i], i);
    }
  }
}

TEST(RunInOrderTest, WorkersRunAheadOfASlowResultUpToTheWindowAndNoFurther) {
  constexpr unsigned kJobs = 4;
  constexpr std::size_t kWindow = kJobs * kFilesAheadPerThread;
  std::atomic<std::size_t> done{0}, furthest{0};
  std::atomic<bool> headWaited{false};
  RunInOrder<int>(
      kWindow * 3, kJobs,
      [&](std::size_t i) {
        std::size_t seen = furthest.load();
        // Raises furthest to the largest index begun. A failed exchange reloads seen, so the loop
        // ends once this index is stored or another thread has stored one at least as large.
        while (i > seen && !furthest.compare_exchange_weak(seen, i)) {
        }
        if (i == 0) {
          // The head waits until every other result of the window is done (or gives up).
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          // The head adds itself to done only after this wait, hence kWindow - 1. The deadline
          // turns a stall into a failed expectation instead of a hang.
          while (done.load() < kWindow - 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          headWaited = done.load() == kWindow - 1;
          // Nothing past the window was begun meanwhile.
          EXPECT_LT(furthest.load(), kWindow);
        }
        ++done;
        return 0;
      },
      [](std::size_t, int&) {}, kFilesAheadPerThread);
  EXPECT_TRUE(headWaited.load());
  EXPECT_EQ(done.load(), kWindow * 3);
}

TEST(RunInOrderTest, AFailureOfWorkOrEmitIsThrownOnceTheWorkersStop) {
  for (const unsigned jobs : {1u, 6u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::size_t> emitted;
    EXPECT_THROW(RunInOrder<int>(
                     2000, jobs,
                     [](std::size_t i) {
                       if (i == 500) throw std::runtime_error("work");
                       return 0;
                     },
                     [&](std::size_t i, int&) { emitted.push_back(i); }),
                 std::runtime_error);
    // Item 500 yields no result, so at most items 0 to 499 can be emitted. Fewer is accepted, but
    // no gap.
    ASSERT_LE(emitted.size(), 500u);
    for (std::size_t i = 0; i < emitted.size(); ++i) EXPECT_EQ(emitted[i], i);

    std::size_t emits = 0;
    EXPECT_THROW(RunInOrder<int>(
                     2000, jobs, [](std::size_t) { return 0; },
                     [&](std::size_t i, int&) {
                       ++emits;
                       if (i == 10) throw std::logic_error("emit");
                     }),
                 std::logic_error);
    // Indices 0 to 10 make 11 calls, the throwing one included because emits is raised before the
    // throw.
    EXPECT_EQ(emits, 11u);
  }
}

}  // namespace
}  // namespace tintel::testing
