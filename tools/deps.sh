#!/usr/bin/env bash
# Installs the Debian packages the build, the program, the tests and the
# package's checks need, only those that are missing. Arguments name further
# packages (e.g. the fuzz build's compiler).
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  gputils srecord fonts-dejavu-core
  libcli11-dev nlohmann-json3-dev zlib1g-dev libpq-dev postgresql
  dpkg-dev lintian desktop-file-utils appstream shared-mime-info)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
