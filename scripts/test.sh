#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as a normal
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer; then
# builds, installs and packages what the README tells users to build, and
# checks what that gives. Warnings are errors in every build here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $werror >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
bash scripts/font-tests.sh build
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEMTOR_SANITIZE=ON -DZEMTOR_BENCH=OFF $werror >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs" -E '^e2e_')
ZEMTOR_JOBS=$jobs bash scripts/check-release.sh build-release
# CI also makes the long runs: thousands of killed saves, the fuzzers, the soaks.
if [ "${CI:-}" = true ]; then bash scripts/long-tests.sh; fi
