#!/usr/bin/env bash
# Builds the plug-in and the stand-in host, then drives the demo model.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}/normal"
"$root/scripts/install-deps.sh" base
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravent-sim zelmar_blocks >/dev/null
"$build/bin/dravent-sim" "$@" "$root/examples/demo.json"
