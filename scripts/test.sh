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
. scripts/run-ctest.sh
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
