#include "browser/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace tintel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReapTimeout = std::chrono::seconds(5);
constexpr auto kGroupTimeout = std::chrono::seconds(2);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Closes the descriptors it holds when it goes out of scope.
struct Descriptors {
  std::vector<int> fds;
  ~Descriptors() {
    for (int fd : fds) close(fd);
  }
};

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Whether a process of the group is still running (Linux: read from /proc).
bool GroupHasLivingMembers(pid_t group) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + entry->d_name + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) continue;
    char stat[512];
    const std::size_t n = std::fread(stat, 1, sizeof stat - 1, file);
    std::fclose(file);
    stat[n] = '\0';
    // "pid (name) state ppid pgrp ..."; the name may hold ')', so read after the last one.
    const char* afterName = std::strrchr(stat, ')');
    char state = 0;
    int parent = 0;
    int processGroup = 0;
    if (afterName != nullptr &&
        std::sscanf(afterName + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
        processGroup == group && state != 'Z' && state != 'X') {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments,
                                                  const std::vector<Descriptor>& descriptors,
                                                  const std::vector<std::string>& environment) {
  if (arguments.empty()) return nullptr;

  // Copies above every target number, so that placing one descriptor cannot overwrite
  // another before it has been placed (and a dup2 onto itself would keep close-on-exec).
  int highest = 2;
  for (const Descriptor& d : descriptors) highest = std::max(highest, d.theirs);
  Descriptors copies;
  for (const Descriptor& d : descriptors) {
    const int copy = fcntl(d.ours, F_DUPFD_CLOEXEC, highest + 1);
    if (copy < 0) return nullptr;
    copies.fds.push_back(copy);
  }

  SpawnSetup setup;
  bool ok = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0) == 0;
  for (std::size_t i = 0; ok && i < descriptors.size(); ++i)
    ok =
        posix_spawn_file_actions_adddup2(&setup.actions, copies.fds[i], descriptors[i].theirs) == 0;

  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  ok = ok &&
       posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                       POSIX_SPAWN_SETSIGDEF) == 0;
  ok = ok && posix_spawnattr_setpgroup(&setup.attributes, 0) == 0;
  ok = ok && posix_spawnattr_setsigmask(&setup.attributes, &none) == 0;
  ok = ok && posix_spawnattr_setsigdefault(&setup.attributes, &all) == 0;
  if (!ok) return nullptr;

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Ours, less every variable that environment sets, then environment.
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view ours(*entry);
    const std::string_view name = ours.substr(0, ours.find('='));
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const auto& set) {
      return std::string_view(set).substr(0, set.find('=')) == name;
    });
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& set : environment) envp.push_back(const_cast<char*>(set.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data()) != 0)
    return nullptr;
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

bool ChildProcess::HasEnded() const {
  if (reaped_) return true;
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno == ECHILD) reaped_ = true;
    return reaped_;
  }
  return info.si_pid == pid_;
}

ChildProcess::~ChildProcess() {
  HasEnded();
  if (reaped_) return;
  // The program may have left helpers behind in its group; none of them outlives it.
  kill(-pid_, SIGKILL);
  const auto reapBy = Clock::now() + kReapTimeout;
  for (;;) {
    const pid_t r = waitpid(pid_, nullptr, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) break;
    if (Clock::now() >= reapBy) return;  // a process stuck in the kernel; nothing more to do
    std::this_thread::sleep_for(kPollInterval);
  }
  // Give the killed helpers their moment to go before the caller removes what they used.
  // They are not ours to reap, so their zombies may linger; only the living count.
  const auto groupBy = Clock::now() + kGroupTimeout;
  while (GroupHasLivingMembers(pid_) && Clock::now() < groupBy)
    std::this_thread::sleep_for(kPollInterval);
}

}  // namespace tintel
