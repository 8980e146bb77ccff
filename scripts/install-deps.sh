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
# Installed where the system's package lists have it; the tests go on without it.
optional=()
if [[ "${1:-}" == "--test" ]]; then
  # openbox and xprop (x11-utils): the wm tests run under a real window manager; git lists the
  # files whose formatting is checked; parallel runs the README's spread of a site over machines on
  # this one.
  packages+=(chromium xvfb xauth patch openbox x11-utils git parallel)
  # The formatter of one version, so the check means the same everywhere (both Debian 12 and
  # 13 have this one).
  optional+=(clang-format-19)
fi
# --package: what scripts/package.sh and scripts/check-package*.sh use (dpkg-shlibdeps for the
# dependencies, desktop-file-validate; lintian, which the check runs where it is installed;
# debootstrap, which makes the minimal Debian the package is installed in).
if [[ " $* " == *" --package "* ]]; then
  packages+=(dpkg-dev desktop-file-utils lintian debootstrap)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ "$(id -u)" != 0 ]]; then
  sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
available=()
for p in "${missing[@]}"; do
  if [[ " ${optional[*]} " == *" $p "* ]] &&
    [[ "$(apt-cache policy "$p" 2>/dev/null | sed -n 's/^ *Candidate: //p')" =~ ^(|\(none\))$ ]]; then
    echo "install-deps.sh: this system's package lists have no $p; going on without it"
  else
    available+=("$p")
  fi
done
missing=("${available[@]}")
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
