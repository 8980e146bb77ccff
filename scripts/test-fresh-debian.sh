#!/usr/bin/env bash
# Runs the tests on a fresh minimal Debian as a new user would: debootstrap --variant=minbase
# makes the release (trixie, Debian 13, unless named) in a folder of its own, the committed tree
# (HEAD) is cloned into root's home there, and ./scripts/test.sh runs in it as root: it installs
# everything it needs from the release's packages itself. Needs root and the Debian mirror.
#
#   test-fresh-debian.sh [RELEASE]
#
# The environment's TINTEL_CHECK_PACKAGE, TINTEL_CHECK_PACKAGE_CLEAN, TINTEL_JOBS and CI are
# passed on.
# The downloads are kept for the next run in TINTEL_DEBIAN_CACHE (/var/cache/tintel-debian):
# debootstrap's packages and apt's, one folder for each release.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
release="${1:-trixie}"
mirror="${TINTEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
cache="${TINTEL_DEBIAN_CACHE:-/var/cache/tintel-debian}/$release"

if [[ "$(id -u)" != 0 ]]; then
  echo "test-fresh-debian.sh: needs root (debootstrap and chroot)" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  echo "test-fresh-debian.sh: debootstrap is missing; run scripts/install-deps.sh --package" >&2
  exit 1
fi

system="$(mktemp -d "${TMPDIR:-/tmp}/tintel-$release.XXXXXX")"
chmod 755 "$system"
cleanup() {
  # A process the tests left running in the system (a server still shutting down) keeps its
  # mounts busy: it is ended first.
  local p mounted
  for p in /proc/[0-9]*; do
    if [[ "$(readlink "$p/root" 2>/dev/null)" == "$system"* ]]; then
      kill -KILL "${p#/proc/}" 2>/dev/null || true
    fi
  done
  # Unmount before removing, and never follow a mount out of the folder; a mount a process is
  # just leaving may take a moment to be free.
  for mounted in var/cache/apt/archives dev/pts dev/shm dev sys proc ""; do
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      mountpoint -q "$system/$mounted" || break
      umount "$system/$mounted" 2>/dev/null && break
      sleep 0.5
    done
  done
  if mountpoint -q "$system"; then
    echo "test-fresh-debian.sh: $system is still mounted; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$system"
}
trap cleanup EXIT

mkdir -p "$cache/debootstrap" "$cache/apt"
echo "debootstrap --variant=minbase $release from $mirror into $system"
started=$SECONDS
if ! debootstrap --variant=minbase --cache-dir="$(realpath "$cache/debootstrap")" "$release" \
  "$system" "$mirror" >"$system.log" 2>&1; then
  tail -n 20 "$system.log" >&2
  rm -f "$system.log"
  echo "test-fresh-debian.sh: debootstrap could not make $release (mirror $mirror)" >&2
  exit 1
fi
rm -f "$system.log"
echo "debootstrap took $((SECONDS - started)) s"

cp /etc/resolv.conf "$system/etc/resolv.conf"
# The system's root a mount point of its own, as a booted system's is: the tests that run as
# nobody make their mounts private to them, which needs it.
mount --bind "$system" "$system"
mount -t proc proc "$system/proc"
mount -t sysfs sys "$system/sys"
# The host's devices (Xvfb and Chromium want /dev/shm, apt a terminal).
mount --bind /dev "$system/dev"
mount --bind /dev/pts "$system/dev/pts"
mount --bind /dev/shm "$system/dev/shm"
# apt's downloads stay for the next run; debootstrap's own went into its cache already.
mount --bind "$cache/apt" "$system/var/cache/apt/archives"
rm -f "$system/etc/apt/apt.conf.d/docker-clean"

git clone -q "$root" "$system/root/tintel"
echo "cloned $(git -C "$root" log -1 --format='%h %s') into /root/tintel"
chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  ${CI:+CI=$CI} ${TINTEL_CHECK_PACKAGE:+TINTEL_CHECK_PACKAGE=$TINTEL_CHECK_PACKAGE} \
  ${TINTEL_CHECK_PACKAGE_CLEAN:+TINTEL_CHECK_PACKAGE_CLEAN=$TINTEL_CHECK_PACKAGE_CLEAN} \
  ${TINTEL_JOBS:+TINTEL_JOBS=$TINTEL_JOBS} \
  bash -c 'cd /root/tintel && ./scripts/test.sh'
echo "test-fresh-debian.sh: the tests pass on a fresh $release ($((SECONDS - started)) s in all)"
