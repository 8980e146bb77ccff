#!/usr/bin/env bash
# Times tintel-cli colours of one large generated page beside its floors, whole processes with a
# warm page cache, the commands taking turns run after run: cat of the page to /dev/null and
# the full walk of the same page in the same reach (replace --dry-run, which walks every value
# and converts none it prints); prints the median wall time of each (with its user and system
# CPU and peak memory), its ratio to the walk and its peak memory per byte of the page.
#
#   bench/cli_colours_bench.sh [BUILD_BIN_DIR] [RUNS] [OTHER_BIN_DIR]
#
# BUILD_BIN_DIR holds tintel-cli and tintel-make-page (default build/bin); RUNS defaults to 7.
# OTHER_BIN_DIR, when given, is a second build whose colours takes its turn as well (a build
# from before a change). Both reaches are timed (TINTEL_BENCH_REACHES, default "css color"). The
# page is made once, in TINTEL_BENCH_PAGE (default /tmp/tintel-page200.html): 200 MiB with
# 4,000,000 values; TINTEL_BENCH_SIZE and TINTEL_BENCH_VALUES choose others.
set -euo pipefail

bin=${1:-build/bin}
runs=${2:-7}
other=${3:-}
size=${TINTEL_BENCH_SIZE:-200}
values=${TINTEL_BENCH_VALUES:-4000000}
page=${TINTEL_BENCH_PAGE:-/tmp/tintel-page${size}.html}
reaches=${TINTEL_BENCH_REACHES:-css color}
work=$(mktemp -d "${TMPDIR:-/tmp}/tintel-cli-colours-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ ! -f "$page" ]]; then
  "$bin/tintel-make-page" --size "$size" --values "$values" "$page" >/dev/null
fi
cat "$page" >/dev/null # into the page cache before the first turn

names=(cat)
commands=("cat $page")
for reach in $reaches; do
  cli="$bin/tintel-cli"
  names+=("$reach: walk" "$reach: colours" "$reach: colours -j 1" "$reach: colours --json")
  commands+=("$cli replace --reach $reach --from FF0000 --to 00FF00 --dry-run $page"
    "$cli colours --reach $reach $page" "$cli colours --reach $reach -j 1 $page"
    "$cli colours --reach $reach --json $page")
  if [[ -n "$other" ]]; then
    names+=("$reach: other colours")
    commands+=("$other/tintel-cli colours --reach $reach $page")
  fi
done

# shellcheck source=bench/turns.sh
source "$(dirname "${BASH_SOURCE[0]}")/turns.sh"
run_turns

bytes=$(stat -c %s "$page")
echo "page: $page ($bytes bytes); $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg);" \
  "medians of $runs turns"
printf '%-26s %8s %8s %8s %10s %8s %10s\n' command "wall s" "user s" "sys s" "max kB" "x walk" \
  "B per B"
walk_wall=0
for i in "${!commands[@]}"; do
  wall=$(column_median "$work/$i" 1)
  [[ "${names[$i]}" == *": walk" ]] && walk_wall=$wall
  ratio=$(awk -v a="$wall" -v b="$walk_wall" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
  per=$(awk -v k="$(cat "$work/rss$i")" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')
  printf '%-26s %8s %8s %8s %10s %8s %10s\n' "${names[$i]}" "$wall" "$(column_median "$work/$i" 2)" \
    "$(column_median "$work/$i" 3)" "$(cat "$work/rss$i")" "$ratio" "$per"
done
