#!/usr/bin/env bash
# Times tintel-cli replace of one large generated page to /dev/null beside cat of the same page
# to /dev/null, whole processes, the commands taking turns run after run; prints the median wall
# time of each (with its user and system CPU and peak memory) and the ratio to cat.
#
#   bench/cli_replace_bench.sh [BUILD_BIN_DIR] [RUNS] [OTHER_BIN_DIR]
#
# BUILD_BIN_DIR holds tintel-cli and tintel-make-page (default build/bin); RUNS defaults to 11.
# OTHER_BIN_DIR, when given, is a second build whose tintel-cli takes its turns as well (a build
# from before a change), with the one colour and the map. The page is made once, in TINTEL_BENCH_PAGE (default
# /tmp/tintel-page200.html): 200 MiB with 4,000,000 values; TINTEL_BENCH_SIZE and
# TINTEL_BENCH_VALUES choose others. Beside --from/--to, a map of the page's 20 most counted
# colours, each into the next, converts them all in one pass (replace --map). TINTEL_BENCH_REACH
# names the reach (css, the command's default, or color).
set -euo pipefail

bin=${1:-build/bin}
runs=${2:-11}
other=${3:-}
size=${TINTEL_BENCH_SIZE:-200}
values=${TINTEL_BENCH_VALUES:-4000000}
page=${TINTEL_BENCH_PAGE:-/tmp/tintel-page${size}.html}
reach=${TINTEL_BENCH_REACH:-css}
work=$(mktemp -d "${TMPDIR:-/tmp}/tintel-cli-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ ! -f "$page" ]]; then
  "$bin/tintel-make-page" --size "$size" --values "$values" "$page" >/dev/null
fi
cat "$page" >/dev/null # into the page cache before the first turn

args="--reach $reach --from FF0000 --to 00FF00 $page"
# A map of the page's 20 most counted codes, each into the next (the last into the first).
"$bin/tintel-cli" colours --reach "$reach" --map-template "$page" |
  awk '$1 ~ /^#[0-9A-F]+$/ && n < 20 { from[n++] = $1 }
       END { for (i = 0; i < n; ++i) print from[i], from[(i + 1) % n] }' >"$work/map"
names=(cat "tintel-cli" "tintel-cli -j 1" "tintel-cli --map (20)" "tintel-cli --map -j 1")
commands=("cat $page" "$bin/tintel-cli replace $args" "$bin/tintel-cli replace -j 1 $args"
  "$bin/tintel-cli replace --reach $reach --map $work/map $page"
  "$bin/tintel-cli replace --reach $reach -j 1 --map $work/map $page")
if [[ -n "$other" ]]; then
  names+=("other tintel-cli" "other tintel-cli -j 1" "other --map (20)")
  commands+=("$other/tintel-cli replace $args" "$other/tintel-cli replace -j 1 $args"
    "$other/tintel-cli replace --reach $reach --map $work/map $page")
fi

# shellcheck source=bench/turns.sh
source "$(dirname "${BASH_SOURCE[0]}")/turns.sh"
run_turns

echo "page: $page ($(stat -c %s "$page") bytes); reach $reach; $(nproc) cores;" \
  "load $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs turns"
cat_wall=$(column_median "$work/0" 1)
printf '%-24s %8s %8s %8s %10s %8s\n' command "wall s" "user s" "sys s" "max kB" "x cat"
for i in "${!commands[@]}"; do
  wall=$(column_median "$work/$i" 1)
  ratio=$(awk -v a="$wall" -v b="$cat_wall" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
  printf '%-24s %8s %8s %8s %10s %8s\n' "${names[$i]}" "$wall" "$(column_median "$work/$i" 2)" \
    "$(column_median "$work/$i" 3)" "$(cat "$work/rss$i")" "$ratio"
done
# The map's wall time over the one colour's, turn by turn (their median).
pair_ratio() {
  paste -d' ' "$work/$1" "$work/$2" | awk '{ if ($4 > 0) print $1 / $4 }' | median
}
printf 'map / one colour: %.2f' "$(pair_ratio 3 1)"
[[ -n "$other" ]] && printf ', other %.2f' "$(pair_ratio 7 5)"
echo
