// The thread count follows what the process may use: its affinity mask and its control group's
// CPU quota, read from the cgroup files (given here as fixtures).
#include "colour/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <map>
#include <string>
#include <vector>

#include "colour/parallel_walk.h"

namespace tintel::testing {
namespace {

// Sets the calling thread's affinity mask for the life of the object, and puts it back after.
class PinnedTo {
 public:
  // Pid 0 means the calling thread. The old mask is read before the new one is set, because the
  // destructor needs it.
  explicit PinnedTo(const std::vector<int>& cpus) {
    CPU_ZERO(&before_);
    saved_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) CPU_SET(cpu, &set);
    // The call can fail, for instance when none of the cpus is permitted, so a test must check
    // Pinned() before relying on the mask.
    pinned_ = sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~PinnedTo() {
    // Without a successful read before_ holds no real mask, so nothing is put back.
    if (saved_) sched_setaffinity(0, sizeof before_, &before_);
  }
  bool Pinned() const { return pinned_; }

 private:
  cpu_set_t before_;
  bool saved_ = false;
  bool pinned_ = false;
};

// The cpus this thread may run on now.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  // An empty list stands for a failed read, which the test below catches with its first assertion.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

TEST(UsableCores, FollowTheAffinityMask) {
  const std::vector<int> cpus = AllowedCpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(AllowedCores(), cpus.size());
  {
    // The inner scope ends the pinning before the next one starts. With one allowed cpu the
    // expected count is 1 whatever CPU quota the test machine has.
    PinnedTo one({cpus.back()});
    ASSERT_TRUE(one.Pinned());
    EXPECT_EQ(AllowedCores(), 1u);
    EXPECT_EQ(UsableCores(), 1u);
    EXPECT_EQ(WalkThreads(), 1u);
  }
  // Skipped on a machine that allows a single cpu. With two, a quota on the test machine may lower
  // UsableCores() to 1, hence a range instead of an exact count.
  if (cpus.size() >= 2) {
    PinnedTo two({cpus[0], cpus[1]});
    ASSERT_TRUE(two.Pinned());
    EXPECT_EQ(AllowedCores(), 2u);
    EXPECT_GE(UsableCores(), 1u);
    EXPECT_LE(UsableCores(), 2u);
  }
  // The full count is back only if both destructors restored the mask.
  EXPECT_EQ(AllowedCores(), cpus.size());
  EXPECT_LE(UsableCores(), cpus.size());
}

// The files of a machine, by path; every other path cannot be read.
ReadTextFile Files(std::map<std::string, std::string> files) {
  // The map is moved into the closure, so the returned reader owns its files and stays valid after
  // this function returns. A missing path gives nullopt, which is how a case leaves a file out.
  return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

TEST(UsableCores, CgroupQuotaFromItsFiles) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    // Empty means that no limit was found, either because none is set or because the files are
    // missing or make no sense.
    std::optional<unsigned> cores;
  };
  const std::string r = "/sys/fs/cgroup";
  // The expected count is quota divided by period, rounded up: 150000 / 100000 is 1.5 and gives 2,
  // 10000 / 100000 is 0.1 and gives 1. In nested groups the smallest quota on the path to the root
  // counts: 8 cores for the job and 3 for its parent give 3. In the v1 cases the folder carries
  // the controller names, and the files may also lie in the cpu folder itself, without the group's
  // path.
  const std::vector<Case> cases = {
      {"v2, no quota", {{"/proc/self/cgroup", "0::/\n"}, {r + "/cpu.max", "max 100000\n"}}, {}},
      {"v2, 2 cores", {{"/proc/self/cgroup", "0::/\n"}, {r + "/cpu.max", "200000 100000\n"}}, 2},
      {"v2, 1.5 cores rounds up",
       {{"/proc/self/cgroup", "0::/\n"}, {r + "/cpu.max", "150000 100000\n"}},
       2},
      {"v2, a tenth of a core is one",
       {{"/proc/self/cgroup", "0::/\n"}, {r + "/cpu.max", "10000 100000\n"}},
       1},
      {"v2, the group's parent holds the smaller quota",
       {{"/proc/self/cgroup", "0::/box/job\n"},
        {r + "/box/job/cpu.max", "800000 100000\n"},
        {r + "/box/cpu.max", "300000 100000\n"},
        {r + "/cpu.max", "max 100000\n"}},
       3},
      {"v2, the group's own quota is the smaller",
       {{"/proc/self/cgroup", "0::/box/job/\n"},
        {r + "/box/job/cpu.max", "400000 100000"},
        {r + "/box/cpu.max", "max 100000"}},
       4},
      {"v2, no cpu.max anywhere", {{"/proc/self/cgroup", "0::/box\n"}}, {}},
      {"v2, a cpu.max that makes no sense",
       {{"/proc/self/cgroup", "0::/\n"}, {r + "/cpu.max", "lots\n"}},
       {}},
      {"v1, cpu with cpuacct, 4 cores",
       {{"/proc/self/cgroup", "5:memory:/\n3:cpu,cpuacct:/docker/abc\n0::/\n"},
        {r + "/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "400000\n"},
        {r + "/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v1, unlimited (-1)",
       {{"/proc/self/cgroup", "1:cpu:/\n"},
        {r + "/cpu/cpu.cfs_quota_us", "-1\n"},
        {r + "/cpu/cpu.cfs_period_us", "100000\n"}},
       {}},
      {"v1, the group mounted at the root of a container's cpu folder",
       {{"/proc/self/cgroup", "2:cpuacct,cpu:/docker/abc\n"},
        {r + "/cpu/cpu.cfs_quota_us", "50000\n"},
        {r + "/cpu/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1, cpuacct alone is not cpu",
       {{"/proc/self/cgroup", "2:cpuacct:/\n"},
        {r + "/cpuacct/cpu.cfs_quota_us", "100000\n"},
        {r + "/cpuacct/cpu.cfs_period_us", "100000\n"}},
       {}},
      {"no /proc/self/cgroup", {}, {}},
  };
  for (const Case& c : cases) {
    // The limit is worked out from the fixture's reader, so the quota of the machine running the
    // test does not affect the outcome.
    EXPECT_EQ(CgroupCpuLimit(Files(c.files)), c.cores) << c.what;
  }
}

}  // namespace
}  // namespace tintel::testing
