#!/usr/bin/env bash
# Installs what is missing, builds tintel and starts it (arguments are passed on: a file).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DTINTEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --parallel "${TINTEL_JOBS:-$(nproc)}" --target tintel tintel-cli tintel_data
exec "$root/build/bin/tintel" "$@"
