#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

run_suite() {
  local name="$1"; shift
  echo "=== $name build"
  cmake -S "$root" -B "$build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$build/$name" -j "$jobs"
  echo "=== $name tests"
  ctest --test-dir "$build/$name" --output-on-failure -j "$jobs"
}

run_suite normal
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize -DZELMAR_SANITIZE=ON
