#pragma once

// For tests that stop a process while it writes a file: waiting until it has a file open in a
// folder (the temporary file of a save, named or not), so a signal sent then meets the write.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace tintel::testing {

// Whether process pid comes to hold open a file in folder other than except, within timeout.
inline bool WaitUntilWritingIn(pid_t pid, const std::filesystem::path& folder,
                               const std::filesystem::path& except,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  namespace fs = std::filesystem;
  const std::string prefix = folder.string() + "/";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (fs::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
      const fs::path target = fs::read_symlink(it->path(), error);
      if (error) {
        error.clear();
        continue;
      }
      const std::string name = target.string();
      if (name.rfind(prefix, 0) == 0 && target != except) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

}  // namespace tintel::testing
