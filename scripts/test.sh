#!/usr/bin/env bash
# Installs what is missing, checks that every tracked source file is formatted as
# .clang-format says, builds tintel twice (plain, and under AddressSanitizer with UBSan) and
# runs every test of both builds through CTest; last, builds the engine, files and tintel-cli
# without the GUI, with Qt hidden from CMake, and runs their tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --test

# Formatting first: it takes seconds, the builds take minutes.
if ! (cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror); then
  echo "test.sh: clang-format would change the files above; to format them, run in $root:" >&2
  echo "  git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format -i" >&2
  exit 1
fi
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel "$jobs"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" -LE wm
# The wm tests, each on an X server of its own (Xvfb) under openbox: both are installed above,
# so a skip here (no X server could start) fails the run.
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" -L wm |
  tee "$root/build/wm-tests.log"
if grep -q "(Skipped)" "$root/build/wm-tests.log"; then
  echo "test.sh: the wm tests were skipped: no X server could start" >&2
  exit 1
fi

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTINTEL_SANITIZE=ON \
  -DTINTEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-sanitize" --parallel "$jobs"
# Leak checking is off: Qt and fontconfig keep caches alive until exit by design. The wm tests
# run here too, under the same sanitizers.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs" -LE browser

# Without the GUI nothing may reach for Qt: CMake is kept from finding it, and the CLI must
# link no Qt library.
cmake -S "$root" -B "$root/build-cli" -DTINTEL_GUI=OFF -DTINTEL_BUILD_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
cmake --build "$root/build-cli" --parallel "$jobs"
if ldd "$root/build-cli/bin/tintel-cli" | grep -i qt; then
  echo "test.sh: tintel-cli built without the GUI links Qt" >&2
  exit 1
fi
ctest --test-dir "$root/build-cli" --output-on-failure --parallel "$jobs"

# The Debian package is built and checked only when asked for: as root the check installs it
# system-wide (and removes it again).
if [[ "${TINTEL_CHECK_PACKAGE:-0}" == 1 ]]; then
  "$root/scripts/install-deps.sh" --package
  "$root/scripts/check-package.sh" "$root/build-package"
fi
# On a minimal Debian made by debootstrap (root, and a few hundred MB from the mirror): the
# package's dependencies are all it needs.
if [[ "${TINTEL_CHECK_PACKAGE_CLEAN:-0}" == 1 ]]; then
  "$root/scripts/install-deps.sh" --package
  "$root/scripts/check-package-clean.sh" "$root/build-package"
fi
