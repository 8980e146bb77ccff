#pragma once

#include "colour/run_in_order.h"
#include "colour/usable_cores.h"

namespace tintel::cli {

// The number of threads for -j when none is given: every core the process may use (its
// affinity mask and CPU quota).
inline unsigned AllCores() { return UsableCores(); }

// The work of several files or stretches on threads, results in order (colour/run_in_order.h).
using tintel::kFilesAheadPerThread;
using tintel::RunInOrder;

}  // namespace tintel::cli
