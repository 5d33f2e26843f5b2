#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, as many at
# once as there are cores.
#
#   scripts/run-fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# Default: 30 seconds for each of conversions, block, entry and timeout.
# Each target starts from its seed corpus (fuzz/corpus/TARGET) and keeps what
# it finds in BUILD/fuzz/corpus/TARGET, so later runs go on from there. A
# crash, hang or leak fails the step; its input is left in
# BUILD/fuzz/artifacts/TARGET and the target's log is printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}/fuzz"
seconds="${1:-30}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(conversions block entry timeout)
jobs="$(nproc)"

echo "=== fuzz build"
cmake -C "$root/fuzz/fuzz-config.cmake" -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers >/dev/null

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
  local t="$1"
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  local dict=()
  [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
  # Long enough for mask texts past the record buffer of 8192 characters.
  local length=4096
  [ "$t" = block ] && length=12288
  "$build/bin/${t}_fuzzer" -max_total_time="$seconds" -max_len="$length" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "${dict[@]}" \
    "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/$t.log" 2>&1
}

pids=()
failed=()
for t in "${targets[@]}"; do
  echo "=== fuzz $t for ${seconds} s"
  run_target "$t" &
  pids+=("$!:$t")
  # At most one target per core.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
for entry in "${pids[@]}"; do
  pid="${entry%%:*}"
  t="${entry#*:}"
  if wait "$pid"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz $t: ${runs} inputs, no fault"
  else
    failed+=("$t")
    echo "fuzz $t: FAULT (input in $build/artifacts/$t/)"
    tail -n 60 "$build/$t.log"
  fi
done
[ ${#failed[@]} -eq 0 ]
