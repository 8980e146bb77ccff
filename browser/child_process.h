#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tintel {

// A program started directly (no shell) in a process group of its own, with standard input
// and output on /dev/null. Dropping it kills the whole group and reaps the program.
class ChildProcess {
 public:
  // A descriptor of ours that the child gets under another number.
  struct Descriptor {
    int ours;
    int theirs;
  };

  // arguments[0] is the path of the program. The child gets our environment with the
  // "NAME=value" entries of environment set over it. nullptr when it cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                             const std::vector<Descriptor>& descriptors,
                                             const std::vector<std::string>& environment = {});

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the program has ended. An ended program stays a zombie until this object is
  // dropped, so that its process-group id cannot be given to another process meanwhile.
  bool HasEnded() const;

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}

  pid_t pid_;
  mutable bool reaped_ = false;  // someone else waited for it: its ids are no longer ours
};

}  // namespace tintel
