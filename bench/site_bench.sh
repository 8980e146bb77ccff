#!/usr/bin/env bash
# Times recolouring a whole generated site in place: tintel-cli replace --in-place on every core
# beside find | xargs sed -i making the same change to the same files (the .html, .htm and .css
# files the CLI's walk takes), whole processes, the commands taking turns run after run. Before each run
# the site is put back the same way for every command (a fresh copy, synced, made before the clock
# starts). Prints for each command the median wall, user and system time and the median of its
# ratio to the sed beside it in the same round.
#
#   bench/site_bench.sh [BUILD_BIN_DIR] [PAGES] [RUNS] [BEFORE_BIN_DIR] [EXTRA...]
#
# BUILD_BIN_DIR holds tintel-cli and tintel-make-site (default build/bin); PAGES defaults to
# 3000, RUNS to 5. With BEFORE_BIN_DIR (or "-" for none), the tintel-cli there (an earlier build)
# takes its turns too. EXTRA names further rows: j1 (tintel-cli -j 1 and sed -P 1), n64 (sed in
# batches of 64 paths), color (--reach color), look (without --yes: the look for values inside
# words first). A command that fails stops the script.
set -euo pipefail

bin=${1:-build/bin}
pages=${2:-3000}
runs=${3:-5}
before=${4:--}
extra=("${@:5}")
cores=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/tintel-site-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/tintel-make-site" --pages "$pages" "$work/site" 2>&1
copy=$work/copy
echo "site: $(du -sh "$work/site" | cut -f1), $(find "$work/site" -type f | wc -l) files," \
  "$(find "$work/site" -name '*.html' -o -name '*.htm' -o -name '*.css' | wc -l) pages and style sheets; $cores cores;" \
  "median of $runs rounds; load $(cut -d' ' -f1-3 /proc/loadavg)"

# --yes: the write alone; without it, the run over a folder first counts the values inside words
# (none in this site) in a walk of its own.
replace="replace --in-place --yes --from ff0000 --to 00FF00"
files="find $copy \\( -name '*.html' -o -name '*.htm' -o -name '*.css' \\) -print0"
sed_cmd="sed -i -e 's/ff0000/00FF00/gI'"
has() { [[ " ${extra[*]} " == *" $1 "* ]]; }

names=("sed: find | xargs -0 -P $cores sed -i" "tintel-cli -j $cores")
commands=("$files | xargs -0 -P $cores $sed_cmd" "$bin/tintel-cli $replace -j $cores $copy")
if [[ $before != - ]]; then
  names+=("before: tintel-cli -j $cores")
  commands+=("$before/tintel-cli $replace -j $cores $copy")
fi
if has n64; then
  names+=("find | xargs -0 -n 64 -P $cores sed -i")
  commands+=("$files | xargs -0 -n 64 -P $cores $sed_cmd")
fi
if has color; then
  names+=("tintel-cli -j $cores --reach color")
  commands+=("$bin/tintel-cli $replace --reach color -j $cores $copy")
fi
if has look; then
  names+=("tintel-cli -j $cores without --yes")
  commands+=("$bin/tintel-cli ${replace/ --yes/} -j $cores $copy")
fi
if has j1; then
  names+=("find | xargs -0 -P 1 sed -i" "tintel-cli -j 1")
  commands+=("$files | xargs -0 -P 1 $sed_cmd" "$bin/tintel-cli $replace -j 1 $copy")
fi

declare -a walls users systems ratios
for ((r = 0; r < runs; ++r)); do
  for i in "${!commands[@]}"; do
    rm -rf "$copy"
    cp -a "$work/site" "$copy"
    sync
    # The pipe of find into xargs wants a shell; each command is given one alike.
    if ! /usr/bin/time -f '%e %U %S' -o "$work/t" bash -c "${commands[$i]}" >/dev/null \
      2>"$work/err"; then
      echo "failed: ${commands[$i]}" >&2
      cat "$work/err" >&2
      exit 1
    fi
    read -r wall user sys <"$work/t"
    walls[i]+="$wall "
    users[i]+="$user "
    systems[i]+="$sys "
    [[ $i == 0 ]] && sedWall=$wall
    ratios[i]+="$(awk -v a="$wall" -v b="$sedWall" 'BEGIN { print (b > 0 ? a / b : 0) }') "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '%-42s %7s %7s %7s %8s   %s\n' command "wall s" "user s" "sys s" "x sed" "walls"
for i in "${!commands[@]}"; do
  printf '%-42s %7s %7s %7s %8.2f   %s\n' "${names[$i]}" "$(echo "${walls[$i]}" | median)" \
    "$(echo "${users[$i]}" | median)" "$(echo "${systems[$i]}" | median)" \
    "$(echo "${ratios[$i]}" | median)" "${walls[$i]}"
done
