# shellcheck shell=bash
# shellcheck disable=SC2154 # runs, commands and work are the sourcing script's
# Sourced by the benchmarks of whole tintel-cli processes. run_turns gives every command of the
# array `commands` a turn, in order, `runs` times over, each appending "wall user system" to
# "$work/INDEX" (bash's own time: to the millisecond, with no process of its own between), then
# one more run of each for its peak memory in "$work/rssINDEX". A command that fails stops the
# benchmark with its standard error.
run_turns() {
  TIMEFORMAT='%3R %3U %3S'
  local r i
  for ((r = 0; r < runs; ++r)); do
    for i in "${!commands[@]}"; do
      # shellcheck disable=SC2086 # the command is split into its words on purpose
      { time ${commands[$i]} >/dev/null 2>"$work/err"; } 2>>"$work/$i" ||
        { cat "$work/err" >&2; exit 1; }
    done
  done
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%M' -o "$work/rss$i" ${commands[$i]} >/dev/null 2>/dev/null
  done
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }
