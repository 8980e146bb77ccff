#pragma once

#include <algorithm>
#include <thread>

#include "colour/run_in_order.h"

namespace tintel::cli {

// The number of threads for -j when none is given: every core.
inline unsigned AllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

// The work of several files or stretches on threads, results in order (colour/run_in_order.h).
using tintel::RunInOrder;

}  // namespace tintel::cli
