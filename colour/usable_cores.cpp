/*
 * Works out a thread count from two independent limits, the thread's affinity mask and the CPU
 * quota of the process's control groups, and takes the smaller. The quota side reads the group
 * paths from /proc/self/cgroup, turns each into a list of folders up to the mount, and folds every
 * quota found there into one minimum. An empty optional means "no limit known" throughout, so
 * unreadable files and malformed text never lower the result.
 */
#include "colour/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace tintel {

namespace {

// Reads to the end of the stream instead of asking for a size first, since files under /proc
// report a size of 0.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The whole trimmed text must be a number: "max" or "12x" gives nothing, while "-1" parses and is
// left for Cores to turn down.
std::optional<long long> Number(std::string_view text) {
  text = Trimmed(text);
  long long value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// quota over period in whole cores, rounded up; nothing for no limit.
std::optional<unsigned> Cores(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Adding period - 1 rounds up: 150000 over 100000 gives 249999 / 100000 = 2. The clamp keeps the
  // value within unsigned for the cast.
  const long long cores = (quota + period - 1) / period;
  return static_cast<unsigned>(std::clamp<long long>(cores, 1, 1 << 20));
}

// cpu.max: "max 100000" (no limit) or "QUOTA PERIOD".
std::optional<unsigned> FromCpuMax(std::string_view text) {
  text = Trimmed(text);
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // For "max 100000" this is where the parse fails, which makes the result "no limit".
  const std::optional<long long> quota = Number(text.substr(0, space));
  const std::optional<long long> period = Number(text.substr(space + 1));
  if (!quota || !period) return std::nullopt;
  return Cores(*quota, *period);
}

// An empty side counts as unlimited, so the other one wins; both empty stays empty.
std::optional<unsigned> Smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The group's folder and every folder above it up to the mount point, innermost first.
std::vector<std::string> GroupAndAbove(const std::string& mount, std::string_view group) {
  std::vector<std::string> folders;
  std::string path(group);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  for (;;) {
    folders.push_back(mount + (path == "/" ? std::string() : path));
    if (path.empty() || path == "/") break;
    const std::size_t slash = path.rfind('/');
    // "/a/b" yields mount/a/b, mount/a, then mount itself. A path with no slash left must become
    // "/" too, or the loop would not end.
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  return folders;
}

// Compares whole entries between commas, so "cpuset" or "cpuacct" does not pass for "cpu".
bool ListsController(std::string_view controllers, std::string_view wanted) {
  for (;;) {
    const std::size_t comma = controllers.find(',');
    if (controllers.substr(0, comma) == wanted) return true;
    if (comma == std::string_view::npos) return false;
    controllers.remove_prefix(comma + 1);
  }
}

}  // namespace

unsigned AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<unsigned> CgroupCpuLimit(const ReadTextFile& read, const std::string& root) {
  const std::optional<std::string> groups = read("/proc/self/cgroup");
  if (!groups) return std::nullopt;
  std::optional<unsigned> limit;
  std::istringstream lines(*groups);
  std::string line;
  // Each line is "ID:CONTROLLERS:PATH"; v2's one line is "0::PATH".
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    // Only the first two colons split the line, so a colon inside the path stays part of it.
    const std::string_view group = std::string_view(line).substr(second + 1);
    if (controllers.empty()) {
      // A quota on an outer group also binds the groups inside it, so every level counts; a folder
      // without a readable cpu.max is passed over.
      for (const std::string& folder : GroupAndAbove(root, group)) {
        if (const std::optional<std::string> max = read(folder + "/cpu.max"))
          limit = Smaller(limit, FromCpuMax(*max));
      }
    } else if (ListsController(controllers, "cpu")) {
      // v1 mounts the controller under its own names ("cpu,cpuacct"), often also as "cpu".
      for (const std::string& mount : {root + "/" + std::string(controllers), root + "/cpu"}) {
        bool found = false;
        for (const std::string& folder : GroupAndAbove(mount, group)) {
          const std::optional<std::string> quota = read(folder + "/cpu.cfs_quota_us");
          const std::optional<std::string> period = read(folder + "/cpu.cfs_period_us");
          if (!quota || !period) continue;
          // Set even when the quota is -1 (no limit): the files exist under this mount, so the
          // second name need not be tried.
          found = true;
          const std::optional<long long> q = Number(*quota), p = Number(*period);
          if (q && p) limit = Smaller(limit, Cores(*q, *p));
        }
        if (found) break;
      }
    }
  }
  return limit;
}

unsigned UsableCores() {
  // Initialised once even when several threads call at the same time; a quota changed later is not
  // noticed.
  static const std::optional<unsigned> quota = CgroupCpuLimit(ReadFile);
  const unsigned allowed = AllowedCores();
  return std::max(1u, quota ? std::min(allowed, *quota) : allowed);
}

}  // namespace tintel
