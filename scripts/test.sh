#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as a normal
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer; then
# builds, installs and packages what the README tells users to build, and
# checks what that gives; last, zemtor.scr for Windows and its tests under
# wine. Warnings are errors in every build here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)
# ctest in a build folder. A skip counts as no pass: a test program that
# skipped for want of Xvfb (ctest lists it as skipped), and any test case
# that skipped (GoogleTest's report of each program, in the build folder's
# gtest-results/) but those tests/skips.txt lists with their reasons, fail
# the run in CI and are named loudly elsewhere.
run_ctest() {
  local dir=$1 log rc=0 skipped results cases unlisted
  shift
  results=$(cd "$dir" && pwd)/gtest-results
  rm -rf "$results"
  mkdir -p "$results"
  log=$(mktemp)
  (cd "$dir" && GTEST_OUTPUT="xml:$results/" ctest "$@") 2>&1 | tee "$log" || rc=$?
  skipped=$(grep -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
  rm -f "$log"
  [ "$rc" -eq 0 ] || return "$rc"
  cases=$(gtest_skips "$results"/*.xml)
  unlisted=$(printf '%s\n' "$cases" | awk -F'\t' -v listed=tests/skips.txt '
    BEGIN { while ((getline l < listed) > 0) if (l !~ /^#/ && l ~ /: /) ok[substr(l, 1, index(l, ": ") - 1)] = 1 }
    $1 != "" && !($1 in ok)')
  if [ -n "$cases" ]; then
    echo "*** Test cases skipped in $dir:" >&2
    printf '%s\n' "$cases" | awk -F'\t' '{ printf "    %s: %s\n", $1, $2 }' >&2
  fi
  if [ -n "$skipped" ]; then
    echo "*** Tests skipped (no Xvfb?) in $dir:" >&2
    echo "$skipped" >&2
  fi
  [ -z "$unlisted" ] || echo "*** Not in tests/skips.txt: $(printf '%s\n' "$unlisted" | cut -f1 | tr '\n' ' ')" >&2
  if [ -n "$skipped$unlisted" ] && [ "${CI:-}" = true ]; then return 1; fi
}
# The skipped cases of GoogleTest's XML reports, one a line: Suite.Case, a
# tab, the reason given.
gtest_skips() {
  [ -e "$1" ] || return 0
  awk '
    function attr(line, key) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
    }
    /<testcase / { if (pending != "") print pending "\t"; pending = "" }
    /<testcase / && / result="skipped"/ { pending = attr($0, "classname") "." attr($0, "name"); next }
    pending != "" && /<skipped / {
      m = attr($0, "message"); gsub(/&#x0A;/, " ", m)
      print pending "\t" m; pending = ""
    }
    END { if (pending != "") print pending "\t" }' "$@"
}
werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON
# Tests and benchmarks on by name: scripts/run.sh turns them off in the same folder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMTOR_TESTS=ON -DZEMTOR_BENCH=ON $werror >/dev/null
cmake --build build -j"$jobs"
run_ctest build --output-on-failure -j"$jobs"
bash scripts/font-tests.sh build
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEMTOR_SANITIZE=ON -DZEMTOR_BENCH=OFF $werror >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   run_ctest build-asan --output-on-failure -j"$jobs" -E '^e2e_'
ZEMTOR_JOBS=$jobs bash scripts/check-release.sh build-release
ZEMTOR_JOBS=$jobs bash scripts/windows-tests.sh build
# CI also makes the long runs: thousands of killed saves, the fuzzers, the soaks.
if [ "${CI:-}" = true ]; then bash scripts/long-tests.sh; fi
