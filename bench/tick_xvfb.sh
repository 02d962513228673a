#!/usr/bin/env bash
# What one tick of the loop costs on a real X server (Xvfb, 1920x1080x24, no
# window manager), with the six example trains of docs/Zemtor.INI: `zemtor
# /s` full screen and `zemtor /s --root` into a window of the screen's size,
# made as xscreensaver makes one:
#   - the CPU of the program and of the X server per tick (64 a second), as
#     min, median and max over ROUNDS windows of SECONDS;
#   - the program's system calls per tick, counted by strace -c -f over one
#     more window of SECONDS, by call, with how many of them failed. strace
#     slows every call down: its counts are the figure, not its times.
#
# Usage: bench/tick_xvfb.sh BUILD_DIR [ROUNDS] [SECONDS]   (3 rounds of 5 s)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/lib.sh"
. "$here/lib.sh"
bench_args "bench/tick_xvfb.sh BUILD_DIR [ROUNDS] [SECONDS]" "$@"
zemtor="$build/zemtor"
xwindow="$build/tests/xwindow"
BENCH_FIRST_FRAME="$build/bench/first_frame"
need_programs "$zemtor" "$xwindow" "$BENCH_FIRST_FRAME"
need_tools Xvfb xdotool strace
[[ $secs =~ ^[1-9][0-9]*$ ]] || fail "SECONDS is a whole number of seconds, not '$secs'"

tmp=$E2E_TMP
err="$tmp/err"
: >"$err"
show_on_fail "$err"
mkdir -p "$tmp/example/zemtor"
cp "$here/../docs/Zemtor.INI" "$tmp/example/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/example"
start_xvfb 1920 1080
xdotool mousemove 5 5

ticks=$((secs * 64))
# min, median and max of the numbers on standard input, with FORMAT each.
spread() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " " f " " f, v[1], m, v[NR] }'
}

for mode in full root; do
  win=""
  if [ $mode = root ]; then
    win=$("$xwindow" create 1920x1080)
    XSCREENSAVER_WINDOW=$win launch 0 0 "$err" "$zemtor" /s --root
    echo "zemtor /s --root, into a 1920x1080 window"
  else
    launch 0 0 "$err" "$zemtor" /s
    echo "zemtor /s, full screen at 1920x1080"
  fi
  first_frame_seen
  sleep 1  # past the start
  : >"$tmp/prog" && : >"$tmp/x"
  for _ in $(seq 1 "$rounds"); do
    read -r p x _ <<<"$(cpu_window "$PID" "$XVFB_PID" "$secs")"
    awk -v v="$p" 'BEGIN { print v * 1e6 / 64 }' >>"$tmp/prog"
    awk -v v="$x" 'BEGIN { print v * 1e6 / 64 }' >>"$tmp/x"
  done
  printf '  %-44s %8s %8s %8s\n' "CPU per tick, µs" min median max
  printf '  %-44s %s\n' "program" "$(spread %8.1f <"$tmp/prog")"
  printf '  %-44s %s\n' "X server" "$(spread %8.1f <"$tmp/x")"
  paste -d' ' "$tmp/prog" "$tmp/x" | awk '{ print $1 + $2 }' >"$tmp/all"
  printf '  %-44s %s\n' "both" "$(spread %8.1f <"$tmp/all")"
  # strace stops at SIGINT, and prints its table as it goes.
  timeout -s INT "$secs" strace -c -f -p "$PID" -o "$tmp/strace" >/dev/null 2>&1 || true
  process_running "$PID" || fail "the program ended while strace counted its calls"
  echo "  system calls per tick (strace -c -f over $secs s, $ticks ticks):"
  awk -v t="$ticks" '
    $NF == "total" || !/^ *[0-9]/ { next }
    { calls = $4; failed = NF == 6 ? $5 : 0; name = $NF
      printf "    %-16s %7.2f", name, calls / t
      if (failed > 0) printf "   (%.2f failed)", failed / t
      printf "\n" }' "$tmp/strace"
  kill -TERM "$PID"
  wait_until "process $PID to end on SIGTERM" process_ended "$PID"
  [ -z "$win" ] || "$xwindow" destroy "$win"
done
if [ -s "$err" ]; then
  echo "said on stderr:"
  sed 's/^/  /' "$err" | sort | uniq -c | head -20
fi
