#!/usr/bin/env bash
# Builds Quenzil and starts it; arguments go to the program, and file names
# in them are taken from the folder the command was typed in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  tools/deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENZIL_TESTS=OFF >/dev/null
  cmake --build build --target quenzil
)
exec "$root/build/quenzil" "$@"
