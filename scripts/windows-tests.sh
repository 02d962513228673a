#!/usr/bin/env bash
# The Windows part of the tests: builds zemtor.scr and the test programs with
# Debian's cross compiler (warnings are errors), makes the build folder's own
# wine prefix the first time, runs the unit tests under wine through ctest on
# a server of their own, then the end-to-end scripts of tests/e2e/wine/, one
# after the other, which compare what wine shows with the Linux build in
# LINUX_BUILD. It installs nothing (scripts/deps.sh does) and never touches
# ~/.wine. Prints how long each stage took.
#
# Usage: scripts/windows-tests.sh [LINUX_BUILD]   (default build, as
#        scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$(cd "${1:-build}" && pwd)
win=$root/build-win
jobs=${ZEMTOR_JOBS:-$(nproc)}
. tests/e2e/lib.sh
need_tools x86_64-w64-mingw32-g++-posix wine wineboot wineserver Xvfb
need_programs "$linux/zemtor" "$linux/tests/xwindow"

t0=$(date +%s.%N)
stage_from=$t0
times=()
stage() {  # NAME: the time since the last stage
  local now
  now=$(date +%s.%N)
  times+=("$(awk -v a="$stage_from" -v b="$now" -v n="$1" 'BEGIN { printf "%-30s %6.1f s", n, b - a }')")
  stage_from=$now
}

cmake -S . -B "$win" --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$win" -j"$jobs"
[ -f "$win/zemtor.scr" ] || fail "the Windows build made no build-win/zemtor.scr"
stage "build"

# The prefix is made once per build folder; one that was not finished is made
# again. Tests clear what they leave in it.
prefix=$win/wineprefix
if [ ! -f "$prefix/.made" ]; then
  rm -rf "$prefix"
  start_xvfb 640 480
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
  WINEPREFIX=$prefix wineserver -w
  stop_xvfb
  [ -f "$prefix/system.reg" ] || fail "wineboot made no prefix in $prefix"
  touch "$prefix/.made"
  stage "wine prefix (made)"
fi

start_xvfb 1280 1024
start_wine "$prefix"
(cd "$win" && ctest --output-on-failure -j"$jobs")
wineserver -k 2>/dev/null || true
wineserver -w
stop_xvfb
stage "unit tests under wine"

for t in tests/e2e/wine/*.sh; do
  echo "== ${t#tests/e2e/}"
  bash "$t" "$linux" "$win"
  stage "${t#tests/e2e/}"
done

stage_from=$t0
stage "Windows part in all"
printf '%s\n' "${times[@]}"
