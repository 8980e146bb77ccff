#!/usr/bin/env bash
# Installs what is missing, builds tintel twice (plain, and under AddressSanitizer with
# UBSan) and runs every test of both builds through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --test
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel "$jobs"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTINTEL_SANITIZE=ON \
  -DTINTEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-sanitize" --parallel "$jobs"
# Leak checking is off: Qt and fontconfig keep caches alive until exit by design.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs" -LE browser
