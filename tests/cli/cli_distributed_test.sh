#!/usr/bin/env bash
# The README's spread of a site over machines, with GNU parallel on this one (":" is the local
# host): the batches of paths with --in-place, and the pages through the filter "-", each give
# the tree that one tintel-cli replace --in-place gives. Skipped (77) without parallel.
#
#   tests/cli/cli_distributed_test.sh TINTEL_CLI
set -euo pipefail

cli=$1
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (scripts/install-deps.sh --test)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tintel-distributed-XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$(dirname "$cli")
export PATH="$bin:$PATH"

# A small site with names that need quoting, a page in Shift_JIS and one with nothing to change.
mkdir -p "$work/site/sub dir" "$work/site/-lead"
printf '<font color=#ff0000>\n<p style="color:#FF0000">\n' >"$work/site/index.html"
printf '<p color=ff0000>\n' >"$work/site/sub dir/with space.html"
printf '<p color=ff0000>\n' >"$work/site/-lead/$(printf 'new\nline').html"
printf '<meta charset="shift_jis"><p>\x93\xfa\x96\x7b</p><font color=ff0000>\n' \
  >"$work/site/sjis.htm"
printf 'a { color: #ff0000 }\n' >"$work/site/style.css"
printf '<p color=#123456>\n' >"$work/site/none.html"
for i in $(seq 1 40); do printf '<td bgcolor=ff0000>%d\n' "$i" >"$work/site/page$i.html"; done

for copy in one batches filter; do cp -a "$work/site" "$work/$copy"; done
change=(--reach color --from ff0000 --to 00FF00)

(cd "$work/one" && "$cli" replace --in-place --yes "${change[@]}" . >/dev/null 2>&1)

# Batches of paths, NUL-separated, as many to a command as fit.
(cd "$work/batches" &&
  find . -type f \( -name '*.html' -o -name '*.htm' -o -name '*.css' \) -print0 |
  parallel --will-cite -0 -X -S : --workdir "$work/batches" \
    tintel-cli replace --in-place --yes "${change[@]}" -j 1 -- >/dev/null 2>&1) || true

# Each page through the filter, sent and brought back.
(cd "$work/filter" &&
  find . -type f \( -name '*.html' -o -name '*.htm' -o -name '*.css' \) -print0 |
  parallel --will-cite -0 -S : --transfer --return {} --cleanup \
    "tintel-cli replace ${change[*]} - < {} > {}.new; mv {}.new {}" >/dev/null 2>&1) || true

status=0
for copy in batches filter; do
  if ! diff -r "$work/one" "$work/$copy" >"$work/$copy.diff"; then
    echo "the $copy form differs from one --in-place run:"
    cat "$work/$copy.diff"
    status=1
  fi
done
# The run changed something (a tree left alone would compare equal too).
if diff -r -q "$work/site" "$work/one" >/dev/null; then
  echo "one --in-place run changed nothing"
  status=1
fi
grep -q 00FF00 "$work/one/sjis.htm" || { echo "the Shift_JIS page was not converted"; status=1; }
exit $status
