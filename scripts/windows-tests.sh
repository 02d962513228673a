#!/usr/bin/env bash
# The Windows part of the tests: builds zemtor.scr and the test programs with
# Debian's cross compiler (warnings are errors), runs the unit tests under
# wine through ctest (which makes the build folder's own wine prefix the
# first time), then the end-to-end scripts of tests/e2e/wine/, one after the
# other, on servers of their own, which compare what wine shows with the
# Linux build in LINUX_BUILD. It installs nothing (scripts/deps.sh test does)
# and never touches ~/.wine. Prints how long each stage took.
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
. scripts/run-ctest.sh
need_tools x86_64-w64-mingw32-g++-posix wine wineboot wineserver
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

# The README's command, warnings as errors.
cmake --preset windows -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$E2E_TMP/configure.log"
cmake --build --preset windows -j"$jobs"
echo "zemtor.scr: $(stat -c %s "$win/zemtor.scr") bytes"
stage "build"

# ctest makes the build folder's prefix the first time (its fixture
# wine_prefix: wineboot, waited on), then runs the unit tests in it.
run_ctest --wine "$win" --preset windows -j"$jobs"
# The scripts below start a wineserver of their own for the prefix: the one
# of the tests must have gone.
WINEPREFIX=$win/wine wineserver -w
stage "unit tests under wine"

for t in tests/e2e/wine/*.sh; do
  echo "== ${t#tests/e2e/}"
  bash "$t" "$linux" "$win"
  stage "${t#tests/e2e/}"
done

stage_from=$t0
stage "Windows part in all"
printf '%s\n' "${times[@]}"
