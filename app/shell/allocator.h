#pragma once

#include <cstddef>

namespace tintel {

// The allocator settings of the program, made once by main() before any window exists (and by
// the benchmarks that measure the windows as the program runs them). With glibc:
//
// - Blocks of 128 KiB and more are always mapped on their own and given back as they are freed.
//   Otherwise glibc serves a block from its heap once a block of that size has been freed, and a
//   freed heap block stays in the process: a convert-all's lists of the 20,000 values of the
//   20 MB page, freed, were still held at the next one, whose peak was 2.55 bytes per byte of
//   the page instead of 2.48.
// - Every thread allocates from the one heap. glibc gives each thread that allocates a heap of
//   its own, which keeps what it held: the threads of a convert-all's walk, one per core, took
//   the peak of the 20 MB page from 2.43 to 2.48 bytes per byte. They allocate little.
// - A block of kPrefaultedBlock bytes or more taken with new (the storage of a large document,
//   its styles, a conversion's copies) has its pages brought in on several cores before it is
//   handed out. Scintilla fills the storage of a loaded document with zeros as it makes it, and
//   each of its pages, brought in one at a time as the zeros reach it, cost about as much as
//   the rest of the load: 0.15 s for each 300 MiB, against 0.05 s on four cores.
//
// False where the settings could not be made (another C library): the program runs the same,
// with higher peaks.
bool SetUpAllocator();

constexpr std::size_t kPrefaultedBlock = std::size_t{32} << 20;

// Brings in the pages of [block, block + size) on up to `threads` threads at once; false where
// the system cannot (then they come in as they are first written, as before).
bool BringInPages(void* block, std::size_t size, unsigned threads);

}  // namespace tintel
