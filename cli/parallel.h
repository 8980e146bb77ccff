#pragma once

#include "colour/run_in_order.h"
#include "colour/usable_cores.h"

namespace tintel::cli {

// The number of threads for -j when none is given: every core the process may use (its
// affinity mask and CPU quota).
inline unsigned AllCores() { return UsableCores(); }

// Whether a command frees the large tables it leaves behind when it ends. A process gives all
// its memory back at once as it exits, where freeing hundreds of thousands of rows, or the
// large blocks that hold them, took milliseconds at the end of every run; only a build that
// looks for leaks frees them, so that it sees none.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFreeTablesAtEnd = true;
#else
inline constexpr bool kFreeTablesAtEnd = false;
#endif

// The work of several files or stretches on threads, results in order (colour/run_in_order.h).
using tintel::kFilesAheadPerThread;
using tintel::RunInOrder;

}  // namespace tintel::cli
