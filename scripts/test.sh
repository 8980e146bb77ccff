#!/usr/bin/env bash
# Installs what is missing, checks that every tracked source file is formatted as
# .clang-format says, builds tintel twice (plain, and under AddressSanitizer with UBSan) and
# runs every test of both builds through CTest; last, builds the engine, files and tintel-cli
# without the GUI, with Qt hidden from CMake, and runs their tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --test

# Formatting first: it takes seconds, the builds take minutes. One version of clang-format, as
# versions differ in small ways: where it is missing (a system whose packages lack it) the check
# is skipped and says so; CI always has it.
formatter=clang-format-19
if command -v "$formatter" >/dev/null; then
  if ! (cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 -r "$formatter" --dry-run --Werror); then
    echo "test.sh: $formatter would change the files above; to format them, run in $root:" >&2
    echo "  git ls-files -z '*.cpp' '*.h' | xargs -0 -r $formatter -i" >&2
    exit 1
  fi
elif [[ "${CI:-}" == true ]]; then
  echo "test.sh: $formatter is missing, and CI checks formatting" >&2
  exit 1
else
  echo "test.sh: SKIPPED the formatting check: $formatter is not installed (this system's packages lack it)"
fi

# Tests of what an ordinary user meets (a file or folder that root may read and write whatever
# its permissions say) skip when run as root. As root, this script runs them once more as the
# user nobody, where a skip fails the run. An ordinary user runs them with the rest.
unprivileged_tests=(
  files.DocumentFileTest.AnUnreadableFileIsReported
  files.DocumentFileTest.AFolderWithoutWritePermissionIsReported
  cli.CliFoldersTest.AnUnreadableSubfolderIsReportedAndTheWalkGoesOn
)
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# Runs the command as nobody. Where a folder above the tree is closed to other users (as root's
# home is), it runs in a mount namespace of its own in which each such folder is covered by an
# open one holding only the way down to the tree.
run_as_nobody() {
  if "${as_nobody[@]}" test -r "$root/CMakeLists.txt"; then
    "${as_nobody[@]}" "$@"
    return
  fi
  # Where / is no mount point of its own (a plain chroot), no namespace can be made private.
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "test.sh: the user nobody cannot reach $root (a folder above it is closed to other" \
      "users), and this system cannot open the way in a mount namespace of its own: clone" \
      "tintel where other users may read it (/opt, /srv, /home), or run the tests as an" \
      "ordinary user" >&2
    return 1
  fi
  unshare --mount --propagation private bash -euo pipefail -c '
    root="$1"
    shift
    covered=/
    rest="${root#/}"
    while [[ -n "$rest" ]]; do
      part="${rest%%/*}"
      [[ "$rest" == */* ]] && rest="${rest#*/}" || rest=
      folder="${covered%/}/$part"
      if [[ -n "$rest" ]] && ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$folder"; then
        next="${rest%%/*}"
        stage="$(mktemp -d)"
        mount --bind "$folder/$next" "$stage"
        mount -t tmpfs -o mode=0755,size=1m tintel-way "$folder"
        mkdir "$folder/$next"
        mount --move "$stage" "$folder/$next"
        rmdir "$stage"
      fi
      covered="$folder"
    done
    exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  ' run_as_nobody "$root" "$@"
}
# Before minutes of building: can nobody be given the tree?
if [[ "$(id -u)" == 0 ]]; then
  run_as_nobody test -r "$root/CMakeLists.txt"
fi
run_unprivileged_tests() {
  local build="$1" name command folder output
  [[ "$(id -u)" == 0 ]] || return 0
  for name in "${unprivileged_tests[@]}"; do
    command="$(ctest --test-dir "$build" -N -V -R "^${name//./\\.}\$" | sed -n 's/^[0-9]*: Test command: //p')"
    folder="$(ctest --test-dir "$build" -N -V -R "^${name//./\\.}\$" | sed -n 's/^[0-9]*: Working Directory: //p')"
    if [[ -z "$command" ]]; then
      echo "test.sh: no test $name in $build" >&2
      exit 1
    fi
    eval "command=($command)"
    echo "As the user nobody: $name"
    if ! output="$(cd "$folder" && run_as_nobody env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 \
      ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
      "${command[@]}" 2>&1)"; then
      echo "$output" >&2
      echo "test.sh: $name failed as the user nobody" >&2
      exit 1
    fi
    if grep -q '^\[  SKIPPED \]' <<<"$output" || ! grep -q '^\[  PASSED  \] 1 test' <<<"$output"; then
      echo "$output" >&2
      echo "test.sh: $name did not run as the user nobody" >&2
      exit 1
    fi
  done
}

jobs="${TINTEL_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel "$jobs"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" -LE wm
run_unprivileged_tests "$root/build"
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
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_unprivileged_tests "$root/build-sanitize"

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
