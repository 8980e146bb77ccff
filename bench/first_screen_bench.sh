#!/usr/bin/env bash
# The first screen of large pages from the start of the real program, on an X server with a
# window manager (Xvfb and openbox, as the window tests use): the 16 MiB one-line page, the
# 20 MiB page and the 300 MiB page, beside the program with no document.
#
#   bench/first_screen_bench.sh [BUILD_BIN_DIR] [RUNS] [OTHER_BUILD_BIN_DIR]
#
# With OTHER_BUILD_BIN_DIR, its tintel takes the same turns, for a figure before and after.
# The pages are made once, in /tmp (TINTEL_BENCH_PAGES chooses another folder).
set -euo pipefail

bin=${1:-build/bin}
runs=${2:-9}
beside=()
[[ -n "${3:-}" ]] && beside=(--beside "$3/tintel")
here=$(cd "$(dirname "$0")" && pwd)
pages=${TINTEL_BENCH_PAGES:-/tmp}
one_line=$pages/tintel-page16-one-line.html
page20=$pages/tintel-page20.html
page300=$pages/tintel-page300.html
[[ -f "$one_line" ]] || "$bin/tintel-make-page" --one-line --size 16 "$one_line" >/dev/null
[[ -f "$page20" ]] || "$bin/tintel-make-page" --size 20 "$page20" >/dev/null
[[ -f "$page300" ]] || "$bin/tintel-make-page" --size 300 "$page300" >/dev/null
cat "$one_line" "$page20" "$page300" >/dev/null # into the page cache before the first turn

"$here/../tests/with_window_manager.sh" "$bin/tintel-bench-first-screen" --runs "$runs" \
  "${beside[@]}" "$bin/tintel" "$one_line" "$page20" "$page300"
