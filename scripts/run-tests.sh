#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer with the leak checks of the driver and the unloaded plug-in,
# a short run of every fuzz target, and the Windows cross-build with its tests run under
# Wine; last, the demo model's report from Windows must equal the Linux one byte for byte.
# FUZZ_SECONDS sets the time of each fuzz target (default 30).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

timings=()
run_suite() {
  local name="$1"; shift
  local started=$SECONDS
  echo "=== $name build"
  cmake -S "$root" -B "$build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$build/$name" -j "$jobs"
  echo "=== $name tests"
  ctest --test-dir "$build/$name" --output-on-failure --no-tests=error -j "$jobs"
  timings+=("$name $((SECONDS - started)) s")
}

run_suite normal
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize -DZELMAR_SANITIZE=ON

started=$SECONDS
echo "=== leak checks"
BUILD_ROOT="$build" "$root/scripts/run-leak-checks.sh"
timings+=("leak checks $((SECONDS - started)) s")

started=$SECONDS
BUILD_ROOT="$build" "$root/scripts/run-fuzz.sh" "${FUZZ_SECONDS:-30}"
timings+=("fuzz $((SECONDS - started)) s")

# Wine runs headless in a prefix of its own, made here and removed at the end.
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/zelmar-wine.XXXXXX")"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
echo "=== Wine prefix $WINEPREFIX"
# A prefix without 32-bit Wine reports that it has no syswow64 programs; that is harmless.
wineboot --init
run_suite windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"

echo "=== demo report, Linux and Windows"
report() {  # report PROGRAM... -> the report in $build/demo-$platform.json, exit status on stdout
  local out="$1"; shift
  local status=0
  "$@" --json "$root/examples/demo.json" >"$out" || status=$?
  echo "$status"
}
linux_status="$(report "$build/demo-linux.json" "$build/normal/bin/dravent-sim")"
windows_status="$(report "$build/demo-windows.json" "$root/cmake/wine-run.sh" "$build/windows/bin/dravent-sim.exe")"
if [ "$linux_status" -ge 2 ] || [ "$windows_status" != "$linux_status" ] || [ ! -s "$build/demo-linux.json" ]; then
  echo "dravent-sim exit status: Linux $linux_status, Windows $windows_status" >&2
  exit 1
fi
if ! cmp "$build/demo-linux.json" "$build/demo-windows.json"; then
  diff -u "$build/demo-linux.json" "$build/demo-windows.json" | head -40 >&2 || true
  exit 1
fi
echo "demo reports identical ($(wc -c <"$build/demo-linux.json") bytes, exit status $linux_status)"

echo "=== times: $(printf '%s, ' "${timings[@]}")total ${SECONDS} s"
