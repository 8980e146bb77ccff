#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: the files it holds, its
# dependencies, the desktop entry, lintian where it is installed; run as root, it also installs
# the package with dpkg -i, runs both programs from /usr/bin, and removes it again, checking
# that nothing of it is left. It installs system-wide, so scripts/test.sh runs it only when
# TINTEL_CHECK_PACKAGE=1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
failures=0
fail() {
  echo "check-package.sh: $*" >&2
  failures=$((failures + 1))
}

package="$("$root/scripts/package.sh" "$build" | tail -n 1)"
echo "package: $package"
version="$(dpkg-deb -f "$package" Version)"
arch="$(dpkg --print-architecture)"
[[ "$(basename "$package")" == "tintel_${version}_${arch}.deb" ]] || fail "name $(basename "$package")"
[[ "$(dpkg-deb -f "$package" Package)" == tintel ]] || fail "package name"
[[ "$(dpkg-deb -f "$package" Architecture)" == "$arch" ]] || fail "architecture"

# The files: every one the package must hold, and nothing in a folder it should not use.
contents="$(dpkg-deb --contents "$package" | awk '{print $NF}' | sed 's|^\./|/|')"
for file in /usr/bin/tintel /usr/bin/tintel-cli /usr/share/tintel/color_table.txt \
  /usr/share/applications/tintel.desktop /usr/share/icons/hicolor/32x32/apps/tintel.png \
  /usr/share/man/man1/tintel.1.gz /usr/share/man/man1/tintel-cli.1.gz \
  /usr/share/doc/tintel/copyright; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
if grep -v -E '^/usr/(bin|share)(/|$)|^/(usr/?)?$' <<<"$contents"; then
  fail "files outside /usr/bin and /usr/share (above)"
fi

# The dependencies: each library the programs need comes from a package in Depends.
depends="$(dpkg-deb -f "$package" Depends)"
echo "Depends: $depends"
depended="$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}' | sed 's/:.*//')"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
for program in tintel tintel-cli; do
  for library in $(objdump -p "$unpacked/usr/bin/$program" | awk '/NEEDED/ {print $2}'); do
    path="$(ldconfig -p | awk -v lib="$library" '$1 == lib {print $NF; exit}')"
    if [[ -z "$path" ]]; then
      fail "$program needs $library, which is not installed here"
      continue
    fi
    owner="$( (dpkg -S "$(readlink -f "$path")" || dpkg -S "$path") 2>/dev/null | head -n 1 | cut -d: -f1)"
    grep -qxF "$owner" <<<"$depended" || fail "$program needs $library of ${owner:-no package}, not in Depends"
  done
done
# Built as Debian builds: hardened (full RELRO, immediate binding, a position-independent
# executable, the stack protector and fortified calls) and without the compilers' .comment.
for program in tintel tintel-cli; do
  # Read whole first: grep -q would stop reading early, and pipefail take that for a failure.
  elf="$unpacked/usr/bin/$program"
  headers="$(readelf -d -l -h -S -W "$elf")"
  symbols="$(nm -D "$elf")"
  grep -q 'FLAGS.*BIND_NOW' <<<"$headers" || fail "$program: not linked with -z now"
  grep -q GNU_RELRO <<<"$headers" || fail "$program: no RELRO"
  grep -q 'Type:.*DYN' <<<"$headers" || fail "$program: not position-independent"
  grep -q __stack_chk_fail <<<"$symbols" || fail "$program: no stack protector"
  grep -q '_chk@' <<<"$symbols" || fail "$program: no fortified calls"
  if grep -q '\.comment' <<<"$headers"; then fail "$program has a .comment section"; fi
done
grep -q '^Keywords=' "$unpacked/usr/share/applications/tintel.desktop" || fail "no Keywords"

# tintel-cli works without a display: no Qt.
if objdump -p "$unpacked/usr/bin/tintel-cli" | grep -i 'NEEDED.*qt'; then fail "tintel-cli links Qt"; fi

# The desktop entry: valid, and offering tintel for HTML with the file's path.
entry="$unpacked/usr/share/applications/tintel.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed: not run (scripts/install-deps.sh --package)"
fi
grep -qx 'Exec=tintel %f' "$entry" || fail "Exec line: $(grep '^Exec=' "$entry")"
grep -q '^MimeType=.*text/html;' "$entry" || fail "MimeType line: $(grep '^MimeType=' "$entry")"

# The copyright file is in the machine-readable format, with a Files paragraph for everything.
copyright="$unpacked/usr/share/doc/tintel/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: no Format line first"
grep -qx 'Files: \*' "$copyright" || fail "copyright: no Files: * paragraph"

# The manual pages render without a warning.
for page in tintel tintel-cli; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "man $page: $warnings"
done

if command -v lintian >/dev/null; then
  # Every error fails the check; warnings are shown.
  lintian --tag-display-limit 0 "$package" | tee "$unpacked/lintian.txt" || true
  if grep -E '^E: ' "$unpacked/lintian.txt" >/dev/null; then
    fail "lintian errors (above)"
  fi
else
  echo "lintian is not installed: not run"
fi

if [[ "$(id -u)" == 0 ]]; then
  if dpkg-query -W -f='${Status}' tintel 2>/dev/null | grep -q "install ok installed"; then
    fail "tintel is installed already; not installing over it"
  else
    before="$(mktemp)"
    find /usr /etc /var/lib/dpkg/info -xdev 2>/dev/null | grep -v '^/var/lib/dpkg/info/tintel' | sort >"$before"
    dpkg -i "$package" || fail "dpkg -i"
    # Run from the read-only layout as a user would: settings go to a home of its own.
    home="$(mktemp -d)"
    [[ "$(HOME="$home" XDG_CONFIG_HOME= XDG_RUNTIME_DIR= /usr/bin/tintel --version)" == "tintel $version" ]] ||
      fail "tintel --version"
    [[ "$(/usr/bin/tintel-cli --version)" == "tintel-cli $version" ]] || fail "tintel-cli --version"
    page="$home/page.html"
    printf '<font color="RED">x</font>\n' >"$page"
    # The installed table (beside bin, in share/tintel) knows the name RED.
    listed="$(HOME="$home" /usr/bin/tintel-cli list "$page" 2>&1)"
    grep -q 'RED	FF0000' <<<"$listed" || fail "tintel-cli list with the installed table: $listed"
    /usr/bin/tintel-cli replace --help | grep -q -- '--in-place' || fail "tintel-cli replace --help"
    man -w tintel-cli >/dev/null || fail "man tintel-cli"
    if command -v xdg-mime >/dev/null; then
      echo "xdg-mime query default text/html: $(xdg-mime query default text/html || true)"
    fi
    grep -q 'tintel.desktop' /usr/share/applications/mimeinfo.cache 2>/dev/null ||
      echo "mimeinfo.cache does not name tintel.desktop (no desktop-file-utils trigger here)"
    rm -rf "$home"
    dpkg -r tintel || fail "dpkg -r"
    after="$(mktemp)"
    find /usr /etc /var/lib/dpkg/info -xdev 2>/dev/null | grep -v '^/var/lib/dpkg/info/tintel' | sort >"$after"
    left="$(comm -13 "$before" "$after" | grep -v -E '/usr/share/applications/mimeinfo.cache|/usr/share/man/index' || true)"
    [[ -z "$left" ]] || fail "left behind after removal: $left"
    dpkg --purge tintel >/dev/null 2>&1 || true
    rm -f "$before" "$after"
  fi
else
  echo "not root: the package was not installed"
fi

if ((failures > 0)); then
  echo "check-package.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package.sh: $package passed"
