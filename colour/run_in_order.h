#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tintel {

// How far the workers of RunInOrder may run ahead of emit, in results for each thread, unless
// told: enough for stretches of one large text, whose results are large. Over many small files
// (tintel-cli) they run further ahead, so that a slow file at the head, or emit's thread
// waiting for a core on a busy machine, does not stop them.
inline constexpr std::size_t kRunAheadPerThread = 8;
inline constexpr std::size_t kFilesAheadPerThread = 64;

template <typename Result>
void RunInOrder(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
                const std::function<void(std::size_t, Result&)>& emit,
                std::size_t aheadPerThread = kRunAheadPerThread) {
  jobs = static_cast<unsigned>(
      std::min<std::size_t>(std::max(1u, jobs), std::max<std::size_t>(count, 1)));
  if (jobs == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = work(i);
      emit(i, result);
    }
    return;
  }
  const std::size_t window = std::size_t{jobs} * std::max<std::size_t>(aheadPerThread, 4);
  // A worker takes the next index and puts its result in that slot without a lock; a lock is
  // taken only by a side that must sleep or wake the other (a futex call per file cost more
  // than the work of a small file, and on a busy machine a thread holding a shared lock while
  // it waits for a core holds up every other).
  std::vector<std::optional<Result>> results(count);
  const std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[count]());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> emitted{0};  // results emitted so far
  std::atomic<std::size_t> awaited{0};  // 1 + the result emit sleeps for; 0 while it does not
  std::atomic<unsigned> workersWaiting{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable resultReady, roomFree;
  std::exception_ptr failure;
  const auto fail = [&](std::exception_ptr error) {
    {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::move(error);
      stop.store(true);
    }
    resultReady.notify_one();
    roomFree.notify_all();
  };

  auto worker = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count || stop.load()) return;
      if (i >= emitted.load() + window) {
        std::unique_lock lock(mutex);
        ++workersWaiting;
        roomFree.wait(lock, [&] { return stop.load() || i < emitted.load() + window; });
        --workersWaiting;
        if (stop.load()) return;
      }
      try {
        results[i] = work(i);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      // Seen by emit as it looks before it sleeps, or emit's wish seen here.
      ready[i].store(true);
      if (awaited.load() == i + 1) {
        {
          std::lock_guard lock(mutex);
        }
        resultReady.notify_one();
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);

  // Workers waiting for room are woken together, a quarter of the window at a time, and before
  // emit sleeps: woken at every result, all of them would wake for one to go on.
  const auto wakeWorkers = [&] {
    if (workersWaiting.load() == 0) return;
    {
      std::lock_guard lock(mutex);
    }
    roomFree.notify_all();
  };
  for (std::size_t i = 0; i < count && !stop.load(); ++i) {
    if (!ready[i].load()) {
      wakeWorkers();
      std::unique_lock lock(mutex);
      awaited.store(i + 1);
      resultReady.wait(lock, [&] { return stop.load() || ready[i].load(); });
      awaited.store(0);
    }
    if (stop.load()) break;
    Result result = std::move(*results[i]);
    results[i].reset();
    try {
      emit(i, result);
    } catch (...) {
      fail(std::current_exception());
      break;
    }
    emitted.store(i + 1);
    if ((i + 1) % (window / 4) == 0) wakeWorkers();
  }
  {
    std::lock_guard lock(mutex);
    stop.store(true);
  }
  roomFree.notify_all();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tintel
