#!/usr/bin/env bash
# Builds the Debian packages as Debian builds its own: a release build with
# Debian's hardening flags (all of them, bindnow and fortify included), then
# `cpack -G DEB`. Needs dpkg-dev. Prints the packages' paths, one a line:
# quenzil-cli (the command line, no Qt) and quenzil (the window program).
#   tools/package.sh [BUILD_DIR]    (default build-package)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../build-package}")
# From the source folder, so that the flags map its paths to ".".
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flag() { dpkg-buildflags --get "$1"; }
# The package strips the debugging information, so the build makes none.
cxxflags=$(echo " $(flag CPPFLAGS) $(flag CXXFLAGS) " | sed 's/ -g / /')
# Build type None: Debian's flags alone choose the optimisation (-O2), as
# debhelper does.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DQUENZIL_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" >/dev/null
cmake --build "$build" >&2
rm -f "$build"/quenzil_*.deb "$build"/quenzil-cli_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/quenzil-cli_*.deb "$build"/quenzil_*.deb
