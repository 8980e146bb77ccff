#pragma once

// What the tintel-cli tests share: starting the built program and reading what it wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/temp_folder.h"

extern char** environ;

namespace tintel::testing {

// Every file below a folder with its bytes, keyed by the path relative to it; links are not
// files of their own.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& top) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[std::filesystem::relative(entry.path(), top).string()] = Get(entry.path());
  return files;
}

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts tintel-cli (the built one, or a copy of it at program) with args and the file actions
// given, with LC_ALL set to locale, the variables of environment ("NAME=value", or "NAME" to
// leave it out) and the rest of the environment kept; the child's id, or -1 when it could not
// be started.
inline pid_t StartCli(const std::vector<std::string>& args,
                      const posix_spawn_file_actions_t& actions, const std::string& locale,
                      const std::string& program = TINTEL_CLI,
                      const std::vector<std::string>& changes = {}, bool windowsReach = true) {
  std::vector<std::string> command{program};
  command.insert(command.end(), args.begin(), args.end());
  // The tests of the windows' search ask for its reach; the default is the bounded CSS reach.
  const bool command_ =
      !args.empty() && (args[0] == "list" || args[0] == "replace" || args[0] == "colours");
  const bool named = std::any_of(args.begin(), args.end(),
                                 [](const std::string& arg) { return arg.starts_with("--reach"); });
  if (windowsReach && command_ && !named) command.insert(command.begin() + 2, {"--reach", "color"});
  std::vector<char*> argv;
  for (auto& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"LC_ALL=" + locale};
  std::vector<std::string> changed{"LC_ALL"};
  for (const std::string& change : changes) {
    changed.push_back(change.substr(0, change.find('=')));
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(changed.begin(), changed.end(), name) == changed.end())
      environment.push_back(entry);
  }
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

// How CliFolderTest starts tintel-cli beyond its arguments.
struct CliStart {
  // Japanese messages, UTF-8 documents (the locale need not be installed: its name says both).
  std::string locale = "ja_JP.UTF-8";
  std::string program = TINTEL_CLI;
  // The child's working folder; empty keeps the test's own.
  std::filesystem::path directory;
  // The bytes of standard input; none keeps the test's own.
  std::optional<std::string> input;
  // Variables set ("NAME=value") or left out ("NAME") beside LC_ALL.
  std::vector<std::string> environment;
  // Where standard output goes instead of the file Out reads (a terminal's name).
  std::filesystem::path output;
  // Whether the commands are run with --reach color (unless they name a reach themselves).
  bool windowsReach = true;
};

// A test in a fresh folder that runs tintel-cli with its standard output and error sent to
// files there, and, when named, a folder inside it for the documents.
class CliFolderTest : public TempFolderTest {
 protected:
  explicit CliFolderTest(std::string prefix, std::string work = "")
      : TempFolderTest(std::move(prefix)), workName_(std::move(work)) {}

  void SetUp() override {
    TempFolderTest::SetUp();
    if (HasFatalFailure() || workName_.empty()) return;
    work_ = folder_ / workName_;
    std::filesystem::create_directory(work_);
  }

  // The child's id, or -1 when it could not be started; what it writes is read by Out and Err.
  pid_t Start(const std::vector<std::string>& args, const CliStart& how = {}) {
    const std::filesystem::path out = folder_ / "stdout", err = folder_ / "stderr",
                                in = folder_ / "stdin";
    if (how.input) Put(in, *how.input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!how.directory.empty())
      posix_spawn_file_actions_addchdir_np(&actions, how.directory.c_str());
    if (how.input) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    const std::filesystem::path& output = how.output.empty() ? out : how.output;
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Absolute, since a working folder of its own would change what a relative one names.
    const pid_t pid =
        StartCli(args, actions, how.locale, std::filesystem::absolute(how.program).string(),
                 how.environment, how.windowsReach);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Runs tintel-cli to its end: its status, standard output and error.
  CliRun Run(const std::vector<std::string>& args, const CliStart& how = {}) {
    CliRun run;
    const pid_t pid = Start(args, how);
    if (pid < 0) return run;
    run.status = ExitStatus(pid);
    run.out = Out();
    run.err = Err();
    return run;
  }

  // A copy of tintel-cli in folder (made where missing), to run with other files beside it.
  static std::filesystem::path CopyOfCli(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "tintel-cli";
    std::filesystem::copy_file(TINTEL_CLI, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
  }

  // Runs the copy of tintel-cli at program, in the C locale.
  CliRun Run(const std::filesystem::path& program, const std::vector<std::string>& args) {
    CliStart how;
    how.program = program.string();
    return Run(args, how);
  }

  std::string Out() const { return Get(folder_ / "stdout"); }
  std::string Err() const { return Get(folder_ / "stderr"); }

  // The names in the documents' folder, so a test sees that nothing was left beside them.
  std::set<std::string> WorkEntries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::filesystem::path work_;

 private:
  std::string workName_;
};

}  // namespace tintel::testing
