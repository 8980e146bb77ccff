#!/usr/bin/env bash
# Installs the Debian packages tintel needs to build, run and test, when they are missing.
# --test adds those of the tests, --package those of building and checking the Debian package.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk qt6-translations-l10n
)
if [[ "${1:-}" == "--test" ]]; then
  # openbox and xprop (x11-utils): the wm tests run under a real window manager; parallel runs
  # the README's spread of a site over machines on this one.
  packages+=(chromium xvfb xauth clang-format patch openbox x11-utils parallel)
fi
# --package: what scripts/package.sh and scripts/check-package*.sh use (dpkg-shlibdeps for the
# dependencies, desktop-file-validate; lintian, which the check runs where it is installed;
# debootstrap, which makes the minimal Debian the package is installed in).
if [[ " $* " == *" --package "* ]]; then
  packages+=(dpkg-dev desktop-file-utils lintian debootstrap)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ "$(id -u)" != 0 ]]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
