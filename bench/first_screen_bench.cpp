// tintel-bench-first-screen: how long a person waits, from the moment the program is started,
// for the first screen of a page: the source window's caption set and its text painted. Runs the
// real program, once per turn, with TINTEL_REPORT_PAINT set and takes the moment it reports for
// its first paint with the document; beside it, as the floor, the same program started with no
// document, up to the first paint of its empty box. The programs take turns run after run; the
// median and the slowest of each are printed, in milliseconds from the process's start.
//
//   tintel-bench-first-screen [--runs N] [--beside OTHER] PROGRAM [PAGE...]
//
// PROGRAM is tintel; each PAGE is timed with it, and with OTHER (another build of it) in the same
// turns when given, so that two builds are compared under the same load. Run it on an X server
// with a window manager
// (bench/first_screen_bench.sh does so), since that is where the frame and the place of each
// window come late.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts program (with file when given), waits for its paint report of the kind wanted, then
// ends it at once (nothing is written at a kill). Milliseconds from the start, or nothing when it
// ended or stayed silent for a minute.
std::optional<double> TimeOnce(const std::string& program, const std::string& file) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  std::vector<std::string> arguments{program};
  if (!file.empty()) arguments.push_back(file);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const long long start = Now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
    ::close(pipe[0]);
    return std::nullopt;
  }
  const std::string wanted = file.empty() ? "tintel-paint empty " : "tintel-paint document ";
  std::optional<double> result;
  std::string pending;
  FILE* stream = ::fdopen(pipe[0], "r");
  char line[4096];
  while (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr) {
    pending = line;
    if (pending.rfind(wanted, 0) == 0) {
      const long long at = std::strtoll(pending.c_str() + wanted.size(), nullptr, 10);
      result = static_cast<double>(at - start) / 1e6;
      break;
    }
  }
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (stream != nullptr) std::fclose(stream);
  if (!result) std::fprintf(stderr, "%s %s: no paint reported\n", program.c_str(), file.c_str());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  std::vector<std::string> programs;
  int first = 1;
  for (; first + 1 < argc; first += 2) {
    if (std::strcmp(argv[first], "--runs") == 0) {
      runs = std::max(1, std::atoi(argv[first + 1]));
    } else if (std::strcmp(argv[first], "--beside") == 0) {
      programs.emplace_back(argv[first + 1]);
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--runs N] [--beside OTHER] PROGRAM [PAGE...]\n", argv[0]);
    return 2;
  }
  ::setenv("TINTEL_REPORT_PAINT", "1", 1);
  programs.insert(programs.begin(), argv[first]);
  std::vector<std::string> files{""};  // the floor: no document
  for (int i = first + 1; i < argc; ++i) files.emplace_back(argv[i]);
  // One row per program and page, each run taking them all in turn.
  std::vector<std::vector<double>> times(programs.size() * files.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      for (std::size_t p = 0; p < programs.size(); ++p) {
        if (const std::optional<double> ms = TimeOnce(programs[p], files[i]))
          times[i * programs.size() + p].push_back(*ms);
      }
    }
  }
  std::printf("%-64s %10s %10s %5s\n", "first screen from the process's start", "median ms",
              "max ms", "runs");
  for (std::size_t row = 0; row < times.size(); ++row) {
    const std::string& file = files[row / programs.size()];
    std::string name = file.empty() ? "(no document: the floor)" : file;
    if (programs.size() > 1) name += " [" + programs[row % programs.size()] + "]";
    std::vector<double>& t = times[row];
    if (t.empty()) {
      std::printf("%-64s %10s\n", name.c_str(), "-");
      continue;
    }
    std::sort(t.begin(), t.end());
    std::printf("%-64s %10.0f %10.0f %5zu\n", name.c_str(), t[t.size() / 2], t.back(), t.size());
  }
  return 0;
}
