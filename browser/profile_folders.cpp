#include "browser/profile_folders.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace tintel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "tintel-browser-";
// The longest path Chromium's socket takes inside a profile: "/tmp" (ours), then
// "/.org.chromium.Chromium.XXXXXX/SingletonSocket" (its own).
constexpr std::size_t kSocketInProfile =
    std::string_view("/tmp/.org.chromium.Chromium.XXXXXX/SingletonSocket").size();

// The start time of process pid in clock ticks since boot (field 22 of /proc/PID/stat), which
// with the id tells one process from a later one given the same id; 0 when it has none.
unsigned long long StartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "pid (name) state ...": the name may hold anything, so count from its last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return std::stoull(field);
  return 0;
}

bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// Whether the process the note names still runs: the same id with the same start time.
bool NotedProcessAlive(const fs::path& note) {
  std::ifstream in(note);
  long pid = 0;
  unsigned long long started = 0;
  if (!(in >> pid >> started)) return true;  // unreadable: not ours to judge
  if (!Alive(static_cast<pid_t>(pid))) return false;
  return StartTime(static_cast<pid_t>(pid)) == started;
}

// Chromium's lock in its profile, a link to "HOST-PID": whether that browser may still run.
// A lock of another host is taken as live.
bool LockHolderAlive(const fs::path& folder, bool& hasLock) {
  std::error_code error;
  const fs::path lock = fs::read_symlink(folder / "SingletonLock", error);
  hasLock = !error;
  if (error) return false;
  const std::string text = lock.string();
  const std::size_t dash = text.rfind('-');
  if (dash == std::string::npos) return true;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || text.substr(0, dash) != host) return true;
  try {
    return Alive(static_cast<pid_t>(std::stol(text.substr(dash + 1))));
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace

fs::path ProfileNote(const fs::path& folder) { return folder / "tintel-owner"; }

std::optional<fs::path> MakeProfileFolder(const fs::path& parent) {
  fs::path where = parent;
  const std::size_t profileLength =
      (parent / (std::string(kPrefix) + "XXXXXX")).native().size() + kSocketInProfile;
  if (profileLength > kLongestSocketPath) where = "/tmp";
  std::string pattern = (where / (std::string(kPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const fs::path folder = pattern;
  std::ofstream note(ProfileNote(folder));
  note << ::getpid() << ' ' << StartTime(::getpid()) << '\n';
  return folder;
}

void RemoveStaleProfiles(const fs::path& parent) {
  std::error_code error;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    if (!name.starts_with(kPrefix) || name.size() != kPrefix.size() + 6) continue;
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    bool hasLock = false;
    if (LockHolderAlive(folder, hasLock)) continue;
    std::error_code noted;
    if (fs::exists(ProfileNote(folder), noted)) {
      if (NotedProcessAlive(ProfileNote(folder))) continue;
    } else if (!hasLock) {
      continue;  // neither note nor lock: not known to be ours
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

}  // namespace tintel
