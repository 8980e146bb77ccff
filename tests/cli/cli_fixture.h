#pragma once

// What the tintel-cli tests share: starting the built program and reading what it wrote.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

extern char** environ;

namespace tintel::testing {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts tintel-cli (the built one, or a copy of it at program) with args and the file actions
// given, with LC_ALL set to locale and the rest of the environment kept; the child's id, or -1
// when it could not be started.
inline pid_t StartCli(const std::vector<std::string>& args,
                      const posix_spawn_file_actions_t& actions, const std::string& locale,
                      const std::string& program = TINTEL_CLI) {
  std::vector<std::string> command{program};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"LC_ALL=" + locale};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("LC_ALL=", 0) != 0) environment.push_back(*e);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  EXPECT_EQ(spawned, 0);
  return spawned == 0 ? pid : -1;
}

// Waits for a started child; its exit status, or -1 when it did not end by exiting.
inline int ExitStatus(pid_t pid) {
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace tintel::testing
