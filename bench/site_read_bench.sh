#!/usr/bin/env bash
# Times the read-only commands of tintel-cli over a whole generated site beside grep and ripgrep
# counting the same text, whole processes with a warm page cache, the commands taking turns run
# after run; prints the median wall and CPU time of each and its ratio to grep.
#
#   bench/site_read_bench.sh [BUILD_BIN_DIR] [PAGES] [RUNS] [BEFORE_BIN_DIR]
#
# BUILD_BIN_DIR holds tintel-cli and tintel-make-site (default build/bin); PAGES defaults to
# 3000, RUNS to 11. With BEFORE_BIN_DIR, the tintel-cli there (an earlier build) takes its turns
# beside this one. rg is left out where it is not installed.
#
# Every command writes to the same kind of file. GNU grep whose output is /dev/null stops
# reading each file at its first match (it only has to tell whether there is one), so grep to
# /dev/null is timed too, for comparison, but it is not the floor. What the machine's cores can
# give a search over the site shows in grep spread over them with xargs -P beside grep alone,
# and in rg beside rg -j 1.
set -euo pipefail

bin=${1:-build/bin}
pages=${2:-3000}
runs=${3:-11}
before=${4:-}
cores=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/tintel-site-read-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/tintel-make-site" --pages "$pages" "$work/site" >/dev/null
site=$work/site
out=$work/out
echo "site: $(du -sh "$site" | cut -f1), $(find "$site" -type f | wc -l) files; $cores cores;" \
  "median of $runs runs; load $(cut -d' ' -f1-3 /proc/loadavg)"

cli="$bin/tintel-cli"
names=("grep -r -c -i ff0000" "grep, output /dev/null" "grep spread: xargs -P$cores"
  "tintel-cli list" "tintel-cli colours" "tintel-cli replace --dry-run"
  "tintel-cli list -j 1" "tintel-cli colours -j 1" "tintel-cli replace --dry-run -j 1")
commands=("grep -r -c -i ff0000 $site" "grep -r -c -i ff0000 $site >/dev/null"
  "find $site -type f -print0 | xargs -0 -P$cores -n 64 grep -c -i ff0000"
  "$cli list $site" "$cli colours $site" "$cli replace --from ff0000 --to 00FF00 --dry-run $site"
  "$cli list -j 1 $site" "$cli colours -j 1 $site"
  "$cli replace --from ff0000 --to 00FF00 --dry-run -j 1 $site")
if [[ -n $before ]]; then
  names+=("before: list" "before: colours" "before: replace --dry-run"
    "before: replace --dry-run -j 1")
  commands+=("$before/tintel-cli list $site" "$before/tintel-cli colours $site"
    "$before/tintel-cli replace --from ff0000 --to 00FF00 --dry-run $site"
    "$before/tintel-cli replace --from ff0000 --to 00FF00 --dry-run -j 1 $site")
fi
if command -v rg >/dev/null; then
  names+=("rg -c -i ff0000" "rg -j 1 -c -i ff0000")
  commands+=("rg -c -i ff0000 $site" "rg -j 1 -c -i ff0000 $site")
fi

for command in "${commands[@]}"; do eval "$command" >"$out" 2>&1 || true; done # warm the cache
declare -a walls cpus
TIMEFORMAT='%3R %3U %3S'
for ((r = 0; r < runs; ++r)); do
  for i in "${!commands[@]}"; do
    # bash's own timing: milliseconds, where /usr/bin/time gives hundredths; eval starts no
    # shell of its own. A redirection written in the command wins over the file.
    { time eval "${commands[$i]}" >"$out" 2>&1 || true; } 2>"$work/t"
    read -r wall user sys <"$work/t"
    walls[$i]+="$wall "
    cpus[$i]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
grepWall=$(echo "${walls[0]}" | median)
printf '%-36s %8s %8s %8s\n' command "wall s" "cpu s" "x grep"
for i in "${!commands[@]}"; do
  wall=$(echo "${walls[$i]}" | median)
  cpu=$(echo "${cpus[$i]}" | median)
  printf '%-36s %8s %8s %8.2f\n' "${names[$i]}" "$wall" "$cpu" \
    "$(awk -v a="$wall" -v b="$grepWall" 'BEGIN { print (b > 0 ? a / b : 0) }')"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
