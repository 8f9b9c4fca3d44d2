#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian: fails on any error,
# prints the warnings and notes.
#   scripts/package.sh [BUILD_DIR]    (default: build; a configured folder is
#                                      reused as it is, a new one is a Release build)
# The package is left at BUILD_DIR/packages/corvane_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${1:-build}
# A new build folder gets only what the package holds; scripts/test.sh turns
# the tests and benchmarks on again when it reuses the folder.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

packages="$build/packages"
rm -rf "$packages"
(cd "$build" && cpack -G DEB -B "$PWD/packages" >/dev/null)
deb=$(ls "$packages"/corvane_*.deb)
echo "package: $deb"

# --fail-on error: the exit status is non-zero for any error, and only then.
# Overrides shipped in the package (usr/share/lintian/overrides) are honoured.
if ! lintian --fail-on error "$deb"; then
  echo "package: lintian found errors in $deb" >&2
  exit 1
fi
echo "package: lintian reports no error"
