#!/usr/bin/env bash
# Builds Quenzil with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole test suite (the windows are tested offscreen). Then builds
# quenzil-cli as a machine without Qt would (Qt hidden from CMake), runs the
# command-line tests on it and checks that it loads no Qt library.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENZIL_SANITIZE=ON >/dev/null
cmake --build build-asan
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-asan --output-on-failure -j2 "$@"

# The option is the proof: a find_package(Qt6) would fail with it.
cmake -S . -B build-cli -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENZIL_GUI=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON --no-warn-unused-cli >/dev/null
cmake --build build-cli --target quenzil-cli test_cli test_cli_production test_cli_sim_files test_cli_linedb
if ldd build-cli/quenzil-cli | grep -i qt; then
  echo "FAIL: quenzil-cli built without Qt loads the Qt libraries above" >&2
  exit 1
fi
ctest --test-dir build-cli --output-on-failure -j2 -L cli
