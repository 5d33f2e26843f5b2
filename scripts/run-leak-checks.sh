#!/usr/bin/env bash
# LeakSanitizer checks beyond the sanitizer test suites: dravent-sim drives
# the demo model through the plug-in, which it loads and unloads, and must
# lose nothing (exit status 23 from LeakSanitizer fails the step); the unload
# test checks that the plug-in is really gone and nothing it allocated leaked.
# Uses the AddressSanitizer build of scripts/run-tests.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}/sanitize"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMAR_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target dravent-sim zelmar_blocks zelmar_blocks_tests >/dev/null

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=exitcode=23
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
check() {
  local what="$1"; shift
  local rc=0
  "$@" >"$out/stdout" 2>"$out/stderr" || rc=$?
  # 0 and 1 are the driver's own results; 23 is a leak, anything else a crash.
  if [ "$rc" -le 1 ] && ! grep -q "Sanitizer" "$out/stderr"; then
    echo "$what: nothing lost"
  else
    echo "$what: FAILED (exit status $rc)"
    cat "$out/stderr"
    status=1
  fi
}

check "dravent-sim, table" "$build/bin/dravent-sim" "$root/examples/demo.json"
check "dravent-sim, JSON and code-generation file" \
  "$build/bin/dravent-sim" --json --vgn "$out/demo.vgn" "$root/examples/demo.json"
check "plug-in unloaded after a run" "$build/bin/zelmar_blocks_tests" --gtest_filter='UnloadTest.*'
exit "$status"
