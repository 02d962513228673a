#!/usr/bin/env bash
# The long runs, which CI makes after scripts/test.sh (it calls this script
# when CI=true): saves killed thousands of times, every fuzz target for about
# a minute under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# soaks. Expects the build/ folder scripts/test.sh made. Each step is
# bounded in time; on two cores the whole takes about half an hour.
#   ZEMTOR_JOBS         parallel compile jobs (default: every core)
#   ZEMTOR_SAVE_KILLS   saves killed at random moments (default 2000)
#   ZEMTOR_FUZZ_SECONDS seconds per fuzz target (default 60)
#   ZEMTOR_FUZZ_REPORT_ONLY=1  a fuzzer's finding is shown but does not fail
#                       the run (for a local run; CI never sets it)
#   ZEMTOR_SOAK_TICKS   ticks of the scene on the virtual clock (default 8 hours' worth)
#   ZEMTOR_XVFB_SOAK_SECONDS  seconds of the scene on Xvfb (default 600)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZEMTOR_JOBS:-$(nproc)}
kills=${ZEMTOR_SAVE_KILLS:-2000}
fuzz_seconds=${ZEMTOR_FUZZ_SECONDS:-60}
soak_ticks=${ZEMTOR_SOAK_TICKS:-1843200}  # 8 hours at 64 ticks a second
xvfb_seconds=${ZEMTOR_XVFB_SOAK_SECONDS:-600}

echo "== $kills saves killed at random moments"
ZEMTOR_SAVE_KILLS=$kills timeout 900 build/tests/savefaults_test \
  --gtest_brief=1 --gtest_filter=SaveFaultsTest.KilledAtRandomMoments

echo "== the scene for $soak_ticks ticks on the virtual clock"
ZEMTOR_SOAK_TICKS=$soak_ticks timeout 1200 build/tests/soak_test --gtest_brief=1

echo "== the scene on Xvfb for $xvfb_seconds s"
ZEMTOR_XVFB_SOAK_SECONDS=$xvfb_seconds timeout $((xvfb_seconds + 300)) bash tests/long/xvfb_soak.sh build

echo "== fuzzing, ${fuzz_seconds}s per target"
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMTOR_FUZZ=ON -DZEMTOR_SANITIZE=ON \
  -DZEMTOR_BENCH=OFF -DZEMTOR_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
targets=$(grep -E '^[a-z]' fuzz/seeds.txt | cut -d' ' -f1)
# shellcheck disable=SC2086
cmake --build build-fuzz -j"$jobs" --target $targets
mkdir -p build-fuzz/artifacts
summary=()
status=0
while read -r target seeds; do
  [[ "$target" =~ ^[a-z] ]] || continue
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  dirs=()
  opts=()
  for s in $seeds; do
    if [[ "$s" == -* ]]; then opts+=("$s"); elif [ -d "$s" ]; then dirs+=("$s"); fi
  done
  log=build-fuzz/$target.log
  # New inputs go to $work, never into the seed folders.
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       timeout $((fuzz_seconds + 120)) "build-fuzz/fuzz/$target" "${opts[@]}" \
       -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix=build-fuzz/artifacts/"$target"- "$work" "${dirs[@]}" >"$log" 2>&1; then
    # A finding is a fault: the run fails, with the input kept to replay
    # and to add to the target's corpus once it is mended. Only a local run
    # may ask to see it and go on.
    echo "$target FOUND A FAULT; its input is kept in build-fuzz/artifacts; its log:"
    tail -n 60 "$log"
    [ "${ZEMTOR_FUZZ_REPORT_ONLY:-0}" = 1 ] || status=1
  fi
  # "#N DONE cov: C ft: F corp: ..." and "stat::number_of_executed_units: N"
  reached=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [^ ]+' || true)
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  summary+=("$target: ${runs:-?} executions, ${reached:-no final statistics}")
done <fuzz/seeds.txt
printf '%s\n' "${summary[@]}"
exit $status
