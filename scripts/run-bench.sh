#!/usr/bin/env bash
# Builds the benchmark optimised and runs it: models of 100, 1,000 and 5,000
# blocks of mixed kinds sized and code-generated through the stand-in host,
# with the time per block. Extra arguments go to the benchmark (for example
# --benchmark_filter=/1000$). Prints the machine the figures come from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}/bench"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELMAR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target model_bench >/dev/null

echo "machine: $(nproc) cores,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2)"
"$build/bin/model_bench" --benchmark_counters_tabular=true "$@"
