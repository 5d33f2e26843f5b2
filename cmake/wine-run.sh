#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet: Wine's own diagnostics off and
# its browser and .NET installers skipped unless the caller says otherwise. Uses the
# caller's WINEPREFIX (the test command makes a fresh one in a temporary folder).
set -euo pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if ! command -v wine >/dev/null; then
  echo "wine-run.sh: wine is not installed" >&2
  exit 127
fi
exec wine "$@"
