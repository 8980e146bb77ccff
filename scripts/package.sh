#!/usr/bin/env bash
# Builds the Debian package of tintel: a Release build in build-package/ (or the folder given
# as the first argument), then cpack -G DEB. The path of the package is the last line printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
jobs="${TINTEL_JOBS:-$(nproc)}"

# dpkg-shlibdeps, which finds the libraries the package depends on, comes with dpkg-dev.
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "package.sh: dpkg-shlibdeps is missing; run scripts/install-deps.sh --package" >&2
  exit 1
fi

# Debian's hardening flags, as a Debian package is built with them: stack protector, fortified
# calls, format checks, full RELRO and immediate binding, position-independent executables.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTINTEL_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
# Only what the package holds: the programs and the manual pages, not the tests.
cmake --build "$build" --parallel "$jobs" --target tintel tintel-cli tintel_man tintel_changelog >&2
(cd "$build" && cpack -G DEB) >&2

version="$(sed -n 's/^CPACK_PACKAGE_VERSION:STRING=//p' "$build/CMakeCache.txt")"
[[ -n "$version" ]] || version="$(grep -o 'project(tintel VERSION [0-9.]*' "$root/CMakeLists.txt" | awk '{print $3}')"
package="$build/tintel_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$package" ]]; then
  echo "package.sh: cpack made no $package" >&2
  exit 1
fi
echo "$package"
