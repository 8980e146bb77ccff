#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tintel::cli {

// Jobs handed on one after the other, each made ready (build) on one of a few threads of its
// own and then written (write) on one more, in the order they were handed on: the thread that
// finds the jobs (a walk or a scan handing on its values in order) does no more for each than
// hand it on, and the writes to a slow file or pipe go on while it finds the next.
//
// write returns 0 to go on; the first other result stops the writing: the jobs after it are
// dropped unwritten, Put refuses more, and Finish returns that result. An exception of build or
// write does the same, and Finish throws it again.
template <typename Job>
class WriteInOrder {
 public:
  // At most window jobs are held at once, handed on and not yet written: Put waits for room.
  WriteInOrder(unsigned builders, std::size_t window, std::function<void(Job&)> build,
               std::function<int(Job&)> write)
      : build_(std::move(build)),
        write_(std::move(write)),
        window_(std::max<std::size_t>(window, 1)) {
    for (unsigned i = 0; i < std::max(builders, 1u); ++i)
      builders_.emplace_back([this] { Build(); });
    writer_ = std::thread([this] { Write(); });
  }
  ~WriteInOrder() {
    {
      std::lock_guard lock(mutex_);
      if (!finishing_) Stop(-1, nullptr);  // not finished: nothing more is written
      finishing_ = true;
    }
    Join();
  }
  WriteInOrder(const WriteInOrder&) = delete;
  WriteInOrder& operator=(const WriteInOrder&) = delete;

  // Hands job on; false, and job dropped, once the writing has stopped.
  bool Put(Job&& job) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return Stopped() || held_.size() < window_; });
    if (Stopped()) return false;
    held_.push_back({std::move(job), false});
    lock.unlock();
    toBuild_.notify_one();
    return true;
  }

  // Waits until every job handed on is written (or dropped); 0, or what stopped the writing.
  int Finish() {
    {
      std::lock_guard lock(mutex_);
      finishing_ = true;
    }
    Join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return result_;
  }

 private:
  struct Held {
    Job job;
    bool built = false;
  };

  bool Stopped() const { return stopped_.load(); }

  // Under the lock.
  void Stop(int result, std::exception_ptr failure) {
    if (stopped_.load()) return;
    result_ = result;
    failure_ = std::move(failure);
    stopped_.store(true);
  }

  void Fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    Stop(0, std::move(failure));
  }

  void Join() {
    toBuild_.notify_all();
    built_.notify_all();
    room_.notify_all();
    for (std::thread& thread : builders_)
      if (thread.joinable()) thread.join();
    if (writer_.joinable()) writer_.join();
  }

  void Build() {
    std::unique_lock lock(mutex_);
    for (;;) {
      toBuild_.wait(lock, [&] { return nextBuild_ < held_.size() || finishing_ || Stopped(); });
      if (nextBuild_ >= held_.size()) {
        if (finishing_ || Stopped()) return;
        continue;
      }
      // A reference into the deque stays good while jobs are added behind it; only the writer
      // takes jobs from its front, and only once they are built.
      Held& held = held_[nextBuild_++];
      lock.unlock();
      if (!Stopped()) {
        try {
          build_(held.job);
        } catch (...) {
          Fail(std::current_exception());
        }
      }
      lock.lock();
      held.built = true;
      // The writer waits for the job at the front only.
      if (&held == &held_.front() || Stopped()) built_.notify_one();
    }
  }

  void Write() {
    std::unique_lock lock(mutex_);
    for (;;) {
      built_.wait(lock, [&] {
        return (!held_.empty() && held_.front().built) || (held_.empty() && finishing_);
      });
      if (held_.empty()) return;
      Job job = std::move(held_.front().job);
      held_.pop_front();
      --nextBuild_;
      const bool stopped = Stopped();
      lock.unlock();
      room_.notify_one();
      if (!stopped) {
        try {
          if (const int result = write_(job); result != 0) {
            std::lock_guard stop(mutex_);
            Stop(result, nullptr);
          }
        } catch (...) {
          Fail(std::current_exception());
        }
      }
      // The job's memory goes back here, off the thread that hands the jobs on, and not under
      // the lock.
      job = Job{};
      lock.lock();
      if (Stopped()) room_.notify_all();
    }
  }

  std::function<void(Job&)> build_;
  std::function<int(Job&)> write_;
  std::size_t window_;
  std::mutex mutex_;
  std::condition_variable toBuild_, built_, room_;
  std::deque<Held> held_;      // handed on, not yet taken by the writer, in order
  std::size_t nextBuild_ = 0;  // the first of held_ no builder has taken
  bool finishing_ = false;
  std::atomic<bool> stopped_{false};  // a write failed or a job threw: result_ or failure_ says
  int result_ = 0;
  std::exception_ptr failure_;
  std::vector<std::thread> builders_;
  std::thread writer_;
};

}  // namespace tintel::cli
