#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test everything;
# with "base", only what the Linux build and the demo need.
set -euo pipefail
packages=(
  build-essential cmake git python3
  libboost-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-all}" != base ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 wine clang-14 libclang-rt-14-dev libfuzzer-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
