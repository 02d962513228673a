#!/usr/bin/env bash
# Runs a Windows test program under wine on an Xvfb of its own: a test that
# makes real windows needs a screen, and never that of whoever runs it.
# WINEPREFIX names a prefix for this alone: its wineserver, desktop and
# every program of it still running end with the test (see start_wine).
#   wine-on-xvfb.sh WINE PROGRAM [ARGS...]
set -euo pipefail
. "$(dirname "$0")/../e2e/lib.sh"
wine=$1
shift
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set"
need_tools Xvfb "$wine"
start_xvfb 1024 768
start_wine "$WINEPREFIX"
rc=0
"$wine" "$@" || rc=$?
exit "$rc"
