#!/usr/bin/env bash
# Builds Quenzil and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENZIL_TESTS=OFF >/dev/null
cmake --build build --target quenzil
exec build/quenzil "$@"
