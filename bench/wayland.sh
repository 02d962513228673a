#!/usr/bin/env bash
# What the scene costs on a wlroots desktop: `zemtor /s` with the six
# example trains of docs/Zemtor.INI on sway headless (pixman renderer, two
# outputs of 1920x1080 and a bar), through the native Wayland driver
# (ZEMTOR_DRIVER=wayland) beside SDL's Wayland path (ZEMTOR_DRIVER=sdl).
# CPU is counted as the kernel counts it for all threads (user + system, in
# ns), for the program and for sway separately, over a window of SECONDS
# that starts 1 s after the scene shows on both outputs. The runs alternate
# and repeat, one at a time (round 1 runs each driver once, then round 2,
# ...), so that a change in the machine's load falls on both; every figure
# is printed as min, median and max over the rounds, and the ratio of the
# two drivers is taken within a round.
#
# Only what did not run fails the script (a program that ended early, a
# scene that never showed); the figures are reported, never judged.
#
# Usage: bench/wayland.sh BUILD_DIR [ROUNDS] [SECONDS]
#   3 rounds of 5 s windows by default: under a minute. Build with
#   -DCMAKE_BUILD_TYPE=Release.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/lib.sh"
. "$here/lib.sh"
bench_args "bench/wayland.sh BUILD_DIR [ROUNDS] [SECONDS]" "$@"
zemtor="$build/zemtor"
need_programs "$zemtor"
[[ $secs =~ ^[0-9]+([.][0-9]+)?$ ]] || fail "SECONDS is a number of seconds, not '$secs'"

tmp=$E2E_TMP
res="$tmp/res"
mkdir -p "$res" "$tmp/cfg/zemtor"
cp "$here/../docs/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
: >"$tmp/err"
show_on_fail "$tmp/err"

start_sway 1920x1080 1920x1080
show_on_fail "$E2E_TMP/sway.log"
# The compositor itself, under the reaper that start_sway puts it under.
sway=$(ps -o pid=,comm= --ppid "$SWAY_PID" | awk '$2 == "sway" { print $1 }')
[ -n "$sway" ] || fail "no sway process under $SWAY_PID"

record() { echo "$2" >>"$res/$1"; }  # FIGURE VALUE: one line per round

# Track 1's overhead line across the top row of both outputs: the scene,
# not the desktop nor the bar.
shown() {
  local o
  process_running "$PID" || fail "the scene ended at start: $(cat "$tmp/err")"
  for o in HEADLESS-1 HEADLESS-2; do
    output_shot "$o" "$tmp/shot.png"
    [ "$(row_span "$tmp/shot.png" 0)" = "0 1280" ] || return 1
  done
}

run() {  # FIGURE DRIVER
  local p s
  XDG_CONFIG_HOME=$tmp/cfg ZEMTOR_DRIVER=$2 "$zemtor" /s 2>"$tmp/err" &
  PID=$!
  track "$PID"
  wait_until "the scene through $2 on both outputs" shown
  sleep 1  # past the start: what follows is measured
  read -r p s _ <<<"$(cpu_window "$PID" "$sway" "$secs")"
  record "$1.prog" "$p"
  record "$1.sway" "$s"
  record "$1.all" "$(awk -v p="$p" -v s="$s" 'BEGIN { print p + s }')"
  kill -TERM "$PID"
  wait_until "the scene through $2 to end on SIGTERM" process_ended "$PID"
  wait "$PID" 2>/dev/null || true
}

for round in $(seq "$rounds"); do
  run native wayland
  run sdl sdl
done

# min, median and max of a figure (or of a ratio of two, round by round).
summary() {  # FORMAT FIGURE [DIVISOR-FIGURE]
  local f=$1 n=$2 d=${3:-}
  { if [ -n "$d" ]; then paste -d' ' "$res/$n" "$res/$d" | awk '{ print $1 / $2 }'; else cat "$res/$n"; fi; } |
    sort -g | awk -v f="$f" '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf f " " f " " f, v[1], m, v[NR]
    }'
}
row() {  # LABEL FORMAT FIGURE [DIVISOR-FIGURE]
  printf '  %-54s %s\n' "$1" "$(summary "$2" "$3" "${4:-}")"
}

printf '\n  %-54s %8s %8s %8s\n' "" min median max
echo "CPU s/s, zemtor /s on two 1920x1080 outputs of sway (pixman), $rounds rounds of $secs s"
row "native driver: program" %8.3f native.prog
row "native driver: sway" %8.3f native.sway
row "native driver: program + sway" %8.3f native.all
row "SDL: program" %8.3f sdl.prog
row "SDL: sway" %8.3f sdl.sway
row "SDL: program + sway" %8.3f sdl.all
row "native / SDL, program + sway" %8.2f native.all sdl.all
