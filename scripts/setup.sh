#!/usr/bin/env bash
# Installs every Debian package Corvane needs to build, test, fuzz and benchmark.
# Does nothing when all of them are already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6opengl6-dev libxcb1-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libpugixml-dev
  clang libclang-rt-14-dev
  dbus dbus-bin libglib2.0-bin
  python3 python3-openstep-plist xvfb xauth libx11-dev
  libplist-utils hyperfine strace time parallel
  shared-mime-info desktop-file-utils appstream man-db
  librsvg2-bin
  lintian
  git subversion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
