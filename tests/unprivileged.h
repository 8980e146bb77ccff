#pragma once

// For tests of what a user who is not root meets: running a part of a test as such a user, in
// a child process so the test program keeps its own identity.

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tintel::testing {

// The user and group a root test switches to (nobody and nogroup on Debian; no entry in the
// user list is needed).
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// Runs body in a child process, as kUnprivilegedUser where the test runs as root; the child's
// exit status is body's result, and -1 comes back when the child did not exit by itself (a
// signal ended it) or could not switch.
inline int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGroup) != 0 ||
                             ::setuid(kUnprivilegedUser) != 0))
      ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 125 ? WEXITSTATUS(status) : -1;
}

}  // namespace tintel::testing
