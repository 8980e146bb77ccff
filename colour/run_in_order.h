#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tintel {

// Runs work(i) for i in 0..count-1 on up to jobs threads and hands each result to emit(i,
// result) on the calling thread in the order of i, so that what emit prints is the same
// whatever the number of threads. Workers stay at most a window ahead of emit, so the results
// waiting to be emitted stay few. An exception thrown by work is thrown again here once the
// workers have stopped.
template <typename Result>
void RunInOrder(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
                const std::function<void(std::size_t, Result&)>& emit) {
  jobs = static_cast<unsigned>(
      std::min<std::size_t>(std::max(1u, jobs), std::max<std::size_t>(count, 1)));
  if (jobs == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = work(i);
      emit(i, result);
    }
    return;
  }
  const std::size_t window = std::size_t{jobs} * 8;
  std::vector<std::optional<Result>> results(count);
  std::mutex mutex;
  // Each side is woken only when it can go on: emit when the result it waits for is there, one
  // worker when a place in the window is free. Waking every thread at every result cost more
  // than the work of a small file (a futex call per thread per file).
  std::condition_variable resultReady, roomFree;
  std::size_t next = 0;     // the next i to hand to a worker
  std::size_t emitted = 0;  // results emitted so far
  std::size_t awaited = 0;  // the result emit waits for, while waiting
  bool emitWaits = false;
  std::size_t workersWaiting = 0;
  bool stop = false;
  std::exception_ptr failure;

  auto worker = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(mutex);
        if (!(stop || next >= count || next < emitted + window)) {
          ++workersWaiting;
          roomFree.wait(lock, [&] { return stop || next >= count || next < emitted + window; });
          --workersWaiting;
        }
        if (stop || next >= count) return;
        i = next++;
      }
      bool wake = false;
      try {
        Result result = work(i);
        std::lock_guard lock(mutex);
        results[i] = std::move(result);
        wake = emitWaits && awaited == i;
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
        wake = true;
      }
      if (wake) resultReady.notify_one();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);

  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Result> result;
    {
      std::unique_lock lock(mutex);
      if (!stop && !results[i].has_value()) {
        emitWaits = true;
        awaited = i;
        resultReady.wait(lock, [&] { return stop || results[i].has_value(); });
        emitWaits = false;
      }
      if (stop) break;
      result = std::move(results[i]);
      results[i].reset();
    }
    try {
      emit(i, *result);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
    bool wakeOne = false;
    {
      std::lock_guard lock(mutex);
      emitted = i + 1;
      if (stop) break;
      wakeOne = workersWaiting > 0;
    }
    if (wakeOne) roomFree.notify_one();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  roomFree.notify_all();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tintel
