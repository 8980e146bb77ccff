#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tintel {

// The text of a file, or nothing when it cannot be read (the cgroup files, read through this so
// that tests can give their own).
using ReadTextFile = std::function<std::optional<std::string>(const std::string& path)>;

// The cores the calling thread may run on (its affinity mask); hardware_concurrency() when the
// mask cannot be read. At least 1.
unsigned AllowedCores();

// The CPU time the process's control group may use, in cores rounded up: the smallest quota of
// its group and the groups above it, cgroup v2 (cpu.max) or v1 (cpu.cfs_quota_us over
// cpu.cfs_period_us). Nothing when no quota is set or none can be read. root is where the
// control groups are mounted (/sys/fs/cgroup).
std::optional<unsigned> CgroupCpuLimit(const ReadTextFile& read,
                                       const std::string& root = "/sys/fs/cgroup");

// The threads worth starting for work on every core the process may use: the allowed cores,
// no more than its CPU quota. The quota is read once a process; the mask at every call.
unsigned UsableCores();

}  // namespace tintel
