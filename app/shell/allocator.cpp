#include "app/shell/allocator.h"

// Any header of the C library defines __GLIBC__ for glibc.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tintel {

bool SetUpAllocator() {
#if defined(__GLIBC__)
  return mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1 && mallopt(M_ARENA_MAX, 1) == 1;
#else
  return false;
#endif
}

}  // namespace tintel
