#include "colour/work_crew.h"

#include <algorithm>

namespace tintel {

WorkCrew& WorkCrew::Shared() {
  // Never destroyed: a crew thread may still be waking from its last job as the process ends.
  static WorkCrew* const crew = new WorkCrew;
  return *crew;
}

WorkCrew::~WorkCrew() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  jobReady_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkCrew::Run(std::size_t parts, unsigned threads,
                   const std::function<void(std::size_t)>& part) {
  if (parts == 0) return;
  const std::size_t helpers = std::min<std::size_t>(threads, parts) - std::min(threads, 1u);
  std::unique_lock running(running_, std::try_to_lock);
  if (helpers == 0 || !running.owns_lock()) {
    for (std::size_t i = 0; i < parts; ++i) part(i);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // A thread that cannot be started leaves its parts to the others.
    try {
      while (threads_.size() < helpers) threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
    }
    part_ = &part;
    parts_ = parts;
    next_ = 0;
    helpers_ = std::min(helpers, threads_.size());
    busy_ = 0;
    failure_ = nullptr;
    ++job_;
  }
  jobReady_.notify_all();
  TakeParts();
  std::unique_lock lock(mutex_);
  // Helpers that have not yet woken for this job find no part left and are not waited for.
  helpers_ = 0;
  jobDone_.wait(lock, [&] { return busy_ == 0; });
  part_ = nullptr;
  if (failure_) std::rethrow_exception(failure_);
}

void WorkCrew::TakeParts() {
  for (;;) {
    std::size_t i = 0;
    {
      std::lock_guard lock(mutex_);
      if (failure_ || next_ >= parts_) return;
      i = next_++;
    }
    try {
      (*part_)(i);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      return;
    }
  }
}

void WorkCrew::Serve() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      jobReady_.wait(lock, [&] { return stop_ || (job_ != seen && helpers_ > 0); });
      if (stop_) return;
      seen = job_;
      --helpers_;
      ++busy_;
    }
    TakeParts();
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      last = --busy_ == 0;
    }
    if (last) jobDone_.notify_one();
  }
}

}  // namespace tintel
