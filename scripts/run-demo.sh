#!/usr/bin/env bash
# Builds the plug-in and the stand-in host, then drives the demo model.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}/normal"
# Only the demo's own output goes to stdout, so that it can be kept in a file.
"$root/scripts/install-deps.sh" base >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravent-sim zelmar_blocks >/dev/null
"$build/bin/dravent-sim" "$@" "$root/examples/demo.json"
