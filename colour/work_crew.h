#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tintel {

// Threads kept for work split into parts, started once and then waiting between jobs. Starting
// fifteen threads took 0.5 to 0.9 ms here, as long as the work of a conversion's 80,000 values
// that they were started for; a crew kept for the process starts them only the first time.
class WorkCrew {
 public:
  // The crew of the process (its threads are never stopped: they wait, holding nothing).
  static WorkCrew& Shared();

  WorkCrew() = default;
  WorkCrew(const WorkCrew&) = delete;
  WorkCrew& operator=(const WorkCrew&) = delete;
  ~WorkCrew();

  // Runs part(i) for every i below parts on up to threads threads, the calling one among them,
  // and returns when every part has run. Where the crew is busy with a job from another thread
  // (or from a part of its own job), the parts run on the calling thread alone. The first
  // exception a part throws is thrown again here; the parts not begun by then are not run.
  void Run(std::size_t parts, unsigned threads, const std::function<void(std::size_t)>& part);

 private:
  void Serve();
  // Takes parts of the job until none is left; false once a part has thrown.
  void TakeParts();

  std::mutex running_;  // held by the thread whose job the crew runs
  std::mutex mutex_;
  std::condition_variable jobReady_, jobDone_;
  std::vector<std::thread> threads_;
  std::size_t job_ = 0;  // counts the jobs handed out
  // The job: its parts, how many are taken, how many threads are still on it.
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t parts_ = 0;
  std::size_t next_ = 0;
  std::size_t helpers_ = 0;  // the crew's threads wanted on the job
  std::size_t busy_ = 0;     // the crew's threads on the job
  std::exception_ptr failure_;
  bool stop_ = false;
};

}  // namespace tintel
