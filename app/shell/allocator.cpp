#include "app/shell/allocator.h"

// Any header of the C library defines __GLIBC__ for glibc.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "colour/usable_cores.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tintel {

namespace {

// Set once the settings are made: until then, and in programs that never make them (the tests),
// new is the library's own.
std::atomic<bool> prefault{false};

// Past four threads the page faults wait on each other more than they gain.
constexpr unsigned kFaultThreads = 4;

}  // namespace

bool BringInPages(void* block, std::size_t size, unsigned threads) {
#if defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (address + page - 1) / page * page;
  const std::uintptr_t end = (address + size) / page * page;
  if (end <= begin) return true;
  threads = std::max(1U, threads);
  const std::uintptr_t share = ((end - begin) / threads + page - 1) / page * page;
  std::atomic<bool> ok{true};
  const auto bring = [&ok](std::uintptr_t from, std::uintptr_t to) {
    if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) {
      ok = false;
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (std::uintptr_t from = begin + share; from < end; from += share) {
      helpers.emplace_back(bring, from, std::min(end, from + share));
    }
  } catch (const std::system_error&) {
    // No thread to be had: this one brings in the rest of the pages.
    const std::uintptr_t rest = begin + share * (helpers.size() + 1);
    if (rest < end) bring(rest, end);
  }
  bring(begin, std::min(end, begin + share));
  for (std::thread& helper : helpers) helper.join();
  return ok;
#else
  (void)block;
  (void)size;
  (void)threads;
  return false;
#endif
}

bool SetUpAllocator() {
#if defined(__GLIBC__)
  const bool set = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1 && mallopt(M_ARENA_MAX, 1) == 1;
  prefault = set;
  return set;
#else
  return false;
#endif
}

}  // namespace tintel

// The program's new, for the blocks whose pages are brought in at once (see allocator.h); every
// other block is the C library's as before, and delete stays the library's, which frees them.
// Not with the address sanitizer, which keeps new and malloc apart to tell their blocks apart.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TINTEL_OWN_NEW_OFF
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(TINTEL_OWN_NEW_OFF)
void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
      if (size >= tintel::kPrefaultedBlock && tintel::prefault.load(std::memory_order_relaxed)) {
        tintel::BringInPages(block, size, std::min(tintel::kFaultThreads, tintel::UsableCores()));
      }
      return block;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
#endif
