#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer with the leak checks of the driver and the unloaded plug-in,
# a short run of every fuzz target, and the Windows cross-build with its tests run under
# Wine; last, the demo model's report from Linux and from Windows must each equal
# examples/demo.report.json byte for byte.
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

echo "=== demo report, Linux and Windows, against examples/demo.report.json"
report() {  # report PROGRAM... -> the report in $build/demo-$platform.json, exit status on stdout
  local out="$1"; shift
  local status=0
  "$@" --json "$root/examples/demo.json" >"$out" || status=$?
  echo "$status"
}
linux_status="$(report "$build/demo-linux.json" "$build/normal/bin/dravent-sim")"
windows_status="$(report "$build/demo-windows.json" "$root/cmake/wine-run.sh" "$build/windows/bin/dravent-sim.exe")"
if [ "$linux_status" != 0 ] || [ "$windows_status" != 0 ]; then
  echo "dravent-sim exit status: Linux $linux_status, Windows $windows_status" >&2
  exit 1
fi
for platform in linux windows; do
  if ! cmp "$root/examples/demo.report.json" "$build/demo-$platform.json"; then
    diff -u "$root/examples/demo.report.json" "$build/demo-$platform.json" | head -40 >&2 || true
    echo "the $platform report differs from examples/demo.report.json (see README to regenerate it)" >&2
    exit 1
  fi
done
echo "demo reports equal examples/demo.report.json ($(wc -c <"$root/examples/demo.report.json") bytes)"

echo "=== times: $(printf '%s, ' "${timings[@]}")total ${SECONDS} s"
