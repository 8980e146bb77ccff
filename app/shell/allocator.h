#pragma once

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
//
// False where the settings could not be made (another C library): the program runs the same,
// with higher peaks.
bool SetUpAllocator();

}  // namespace tintel
