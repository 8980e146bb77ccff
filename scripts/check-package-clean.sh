#!/usr/bin/env bash
# Checks that the Debian package names every package it needs: debootstrap makes a minimal
# Debian of the release it was built on (--variant=minbase) in a folder of its own, the package is installed there
# with apt-get (its Depends only, no Recommends), both programs are run, and the package is
# purged again, checking that nothing of it is left. Needs root and the network (debootstrap
# fetches about 200 MB from the Debian mirror, the dependencies about 100 MB more), so
# scripts/test.sh runs it only when TINTEL_CHECK_PACKAGE_CLEAN=1.
#
#   check-package-clean.sh [BUILD-FOLDER | PACKAGE.deb]
#
# Without a .deb it builds one with scripts/package.sh in BUILD-FOLDER (build-package/).
# TINTEL_DEBIAN_RELEASE names another release (bookworm, trixie) than this system's;
# TINTEL_DEBIAN_MIRROR another mirror; TINTEL_DEBOOTSTRAP_CACHE a folder that keeps the
# downloaded packages for the next run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mirror="${TINTEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
release="${TINTEL_DEBIAN_RELEASE:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}"
failures=0
fail() {
  echo "check-package-clean.sh: $*" >&2
  failures=$((failures + 1))
}

if [[ "$(id -u)" != 0 ]]; then
  echo "check-package-clean.sh: needs root (debootstrap and chroot)" >&2
  exit 1
fi
if [[ -z "$release" ]]; then
  echo "check-package-clean.sh: this system names no Debian release; set TINTEL_DEBIAN_RELEASE" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  echo "check-package-clean.sh: debootstrap is missing; run scripts/install-deps.sh --package" >&2
  exit 1
fi

if [[ "${1:-}" == *.deb ]]; then
  package="$(realpath "$1")"
else
  package="$("$root/scripts/package.sh" "${1:-$root/build-package}" | tail -n 1)"
fi
echo "package: $package"
version="$(dpkg-deb -f "$package" Version)"

system="$(mktemp -d "${TMPDIR:-/tmp}/tintel-clean.XXXXXX")"
# The system's root: its users (and apt's _apt) must be able to enter it.
chmod 755 "$system"
cleanup() {
  # Unmount before removing, and never follow a mount out of the folder.
  umount "$system/dev/pts" 2>/dev/null || true
  umount "$system/proc" 2>/dev/null || true
  rm -rf --one-file-system "$system"
}
trap cleanup EXIT

cache=()
if [[ -n "${TINTEL_DEBOOTSTRAP_CACHE:-}" ]]; then
  mkdir -p "$TINTEL_DEBOOTSTRAP_CACHE"
  cache=(--cache-dir="$(realpath "$TINTEL_DEBOOTSTRAP_CACHE")")
fi
echo "debootstrap --variant=minbase $release from $mirror into $system"
if ! debootstrap --variant=minbase "${cache[@]}" "$release" "$system" "$mirror" >"$system.log" 2>&1; then
  tail -n 20 "$system.log" >&2
  rm -f "$system.log"
  echo "check-package-clean.sh: debootstrap could not make the system (mirror $mirror)" >&2
  exit 1
fi
rm -f "$system.log"

# The package was built against an up-to-date release: the chroot gets its updates too.
security="${mirror%/debian}/debian-security"
[[ "$mirror" == */debian ]] || security="http://deb.debian.org/debian-security"
cat >"$system/etc/apt/sources.list" <<EOF
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
EOF
cp /etc/resolv.conf "$system/etc/resolv.conf"
mount -t proc proc "$system/proc"
# apt logs through a terminal of its own; where devpts cannot be mounted it only warns.
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$system/dev/pts" 2>/dev/null || true
in_system() { chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# Every file of the system, but for what apt and dpkg keep about their own work and the
# user's home (the user's own settings may stay).
files_of_system() {
  in_system find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache -o -path /var/log \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /home \) -prune -o -print | sort
}

in_system apt-get update -qq
# The programs run as a user with a home of their own.
in_system useradd --create-home reader
before="$(files_of_system)"
packages_before="$(in_system dpkg-query -W -f='${Package}\n' | sort)"

cp "$package" "$system/tmp/"
deb="/tmp/$(basename "$package")"
echo "apt-get install --no-install-recommends $deb"
if ! in_system env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "$deb" >"$system/tmp/install.txt" 2>&1; then
  tail -n 30 "$system/tmp/install.txt" >&2
  fail "apt-get install $deb"
fi
pulled="$(comm -13 <(echo "$packages_before") <(in_system dpkg-query -W -f='${Package}\n' | sort))"
echo "apt-get installed $(wc -l <<<"$pulled") packages: $(tr '\n' ' ' <<<"$pulled")"
echo "their size: $(in_system dpkg-query -W -f='${Installed-Size}\n' $pulled | awk '{s += $1} END {print int(s / 1024)}') MiB"

as_reader() {
  chroot --userspec=reader:reader "$system" env -i PATH=/usr/bin:/bin HOME=/home/reader \
    LANG=C.UTF-8 "$@"
}
run() {
  local expected="$1"
  shift
  local output
  output="$(as_reader "$@" 2>&1)" || true
  # The first lines are enough to see what ran.
  echo "\$ $*"
  head -n 3 <<<"$output" | sed 's/^/    /'
  grep -qF -- "$expected" <<<"$output" || fail "$*: expected \"$expected\""
}
run "tintel-cli $version" tintel-cli --version
run "tintel $version" env QT_QPA_PLATFORM=offscreen tintel --version
run "--table FILE" tintel-cli list -h
printf '<body bgcolor="#ffffff"><font color="RED">x</font></body>\n' >"$system/home/reader/page.html"
chmod 644 "$system/home/reader/page.html"
# The installed table (/usr/share/tintel) knows the name RED.
run $'RED\tFF0000' tintel-cli list /home/reader/page.html
# The window starts (every library and Qt's offscreen platform load) and keeps running.
started=0
as_reader env QT_QPA_PLATFORM=offscreen timeout 5 tintel /home/reader/page.html \
  >"$system/tmp/window.txt" 2>&1 || started=$?
if [[ "$started" == 124 ]]; then
  echo "\$ tintel page.html: still running after 5 s"
  sed 's/^/    /' "$system/tmp/window.txt"
else
  fail "tintel page.html ended with $started within 5 s: $(cat "$system/tmp/window.txt")"
fi

in_system env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tintel >/dev/null || fail "apt-get purge tintel"
in_system env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q >/dev/null ||
  fail "apt-get autoremove"
rm -f "$system$deb" "$system/tmp/window.txt" "$system/tmp/install.txt"
echo "the user's own files: $(cd "$system/home/reader" && find . -mindepth 1 ! -name '.bash*' ! -name .profile | tr '\n' ' ')"
after="$(files_of_system)"
left="$(comm -13 <(echo "$before") <(echo "$after"))"
# Ours: a file the package held, or anything named after it.
ours="$(dpkg-deb --contents "$package" | awk '{print $NF}' | sed 's|^\./|/|; s|/$||' | grep -v -x -E '/usr(/(bin|share(/(doc|man(/man1)?|applications|icons(/hicolor(/32x32(/apps)?)?)?)?)?)?)?|/?')"
mine="$(grep -i tintel <<<"$left" || true)"
for file in $ours; do
  if [[ -e "$system$file" ]]; then mine+=$'\n'"$file"; fi
done
mine="$(sed '/^$/d' <<<"$mine" | sort -u)"
[[ -z "$mine" ]] || fail "left behind after the purge: $mine"
[[ -z "$(in_system dpkg-query -W tintel 2>/dev/null)" ]] || fail "dpkg still knows tintel"
if [[ -n "$left" ]]; then
  echo "new after install and purge (not of the package): $(tr '\n' ' ' <<<"$left")"
else
  echo "after the purge, the system's files are those before the install"
fi

if ((failures > 0)); then
  echo "check-package-clean.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package-clean.sh: $package installs, runs and purges on a minimal $release"
