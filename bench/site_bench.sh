#!/usr/bin/env bash
# Times recolouring a whole generated site: tintel-cli replace --in-place on one thread and on
# every core, beside find | xargs sed -i on a copy of the same site. Each run works on a fresh
# copy (made before the clock starts); the median of the runs is shown. A command that fails
# stops the script.
#
#   bench/site_bench.sh [BUILD_BIN_DIR] [PAGES] [RUNS]
#
# BUILD_BIN_DIR holds tintel-cli and tintel-make-site (default build/bin); PAGES defaults to
# 3000, RUNS to 5.
set -euo pipefail

bin=${1:-build/bin}
pages=${2:-3000}
runs=${3:-5}
cores=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/tintel-site-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/tintel-make-site" --pages "$pages" "$work/site"
echo "site: $(du -sh "$work/site" | cut -f1), $(find "$work/site" -type f | wc -l) files," \
  "$(find "$work/site" -name '*.html' | wc -l) *.html; $cores cores; median of $runs runs"

# Runs the command given (with DIR standing for the copy) on a fresh copy; prints seconds.
time_once() {
  rm -rf "$work/copy"
  cp -a "$work/site" "$work/copy"
  sync
  local command=${1//DIR/$work/copy}
  if ! /usr/bin/time -f '%e' -o "$work/seconds" bash -c "$command" >/dev/null 2>"$work/err"; then
    echo "failed: $command" >&2
    cat "$work/err" >&2
    exit 1
  fi
  cat "$work/seconds"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

declare -A results
measure() {
  local name=$1 command=$2
  local times=()
  for ((r = 0; r < runs; ++r)); do times+=("$(time_once "$command")"); done
  results[$name]=$(printf '%s\n' "${times[@]}" | median)
  printf '%-44s %8s s\n' "$name" "${results[$name]}"
}

# --yes: the write alone; without it, the run over a folder first counts the values inside words
# (none in this site) in a walk of its own.
replace="$bin/tintel-cli replace --in-place --yes --from ff0000 --to 00FF00"
sed_cmd="sed -i -e 's/ff0000/00FF00/gI'"
measure "tintel-cli replace --in-place -j 1" "$replace -j 1 DIR"
measure "tintel-cli replace --in-place -j $cores" "$replace -j $cores DIR"
measure "the same without --yes, -j $cores" "${replace/ --yes/} -j $cores DIR"
measure "find | xargs -0 -P 1 sed -i" "find DIR -name '*.html' -print0 | xargs -0 -P 1 $sed_cmd"
measure "find | xargs -0 -P $cores sed -i" \
  "find DIR -name '*.html' -print0 | xargs -0 -P $cores $sed_cmd"
# Without -n, xargs hands every path to one sed; in batches of 64 the cores share them.
measure "find | xargs -0 -n 64 -P $cores sed -i" \
  "find DIR -name '*.html' -print0 | xargs -0 -n 64 -P $cores $sed_cmd"

awk -v one="${results["tintel-cli replace --in-place -j 1"]}" \
  -v all="${results["tintel-cli replace --in-place -j $cores"]}" -v cores="$cores" \
  'BEGIN { printf "tintel-cli -j %d is %.2f x faster than -j 1 (%.2f x the cores)\n", cores,
           one / all, one / all / cores }'
