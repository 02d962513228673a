#!/usr/bin/env bash
# What the scene costs on a real X server (Xvfb, 1920x1080x24, no window
# manager), for six long trains (200 wagons each, about 88 000 pixels) and
# for the six example trains of docs/Zemtor.INI, beside a bare SDL2 program
# that moves six bands of the same size at the same rate (bench/bare_bands):
#   - time from start to the first frame on the screen (median of 5 starts),
#   - CPU seconds per second of animation, the program and the X server,
#   - the program's peak memory (VmHWM).
#
# Usage: bench/scene_xvfb.sh BUILD_DIR [SECONDS]   (default 20 s of animation)
set -euo pipefail

build=$(cd "$1" && pwd)
secs=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
zemtor="$build/zemtor"
first="$build/bench/first_frame"
bare="$build/bench/bare_bands"
. "$here/../tests/e2e/lib.sh"
. "$here/lib.sh"
need_programs "$zemtor" "$first" "$bare"
need_tools Xvfb xdotool

tmp=$E2E_TMP
zpid=""
start_xvfb 1920 1080
xpid=$XVFB_PID
xdotool mousemove 5 5

stop_scene() {
  xdotool key a
  wait_until "the scene to end on a key" process_ended "$zpid"
  zpid=""
}

measure() {  # NAME
  local starts=() ms
  for _ in 1 2 3 4 5; do
    { read -r zpid; read -r ms; } < <("$first" 0 0 "$zemtor" /s)
    track "$zpid"
    starts+=("$ms")
    stop_scene
  done
  local median
  median=$(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p)

  { read -r zpid; read -r ms; } < <("$first" 0 0 "$zemtor" /s)
  track "$zpid"
  sleep 2  # past the start: what follows is measured
  local hz z0 x0 t0 z1 x1 t1
  hz=$(getconf CLK_TCK)
  z0=$(ticks "$zpid") x0=$(ticks "$xpid") t0=$(date +%s.%N)
  sleep "$secs"
  z1=$(ticks "$zpid") x1=$(ticks "$xpid") t1=$(date +%s.%N)
  local hwm
  hwm=$(awk '/^VmHWM/ { print $2 / 1024 }' "/proc/$zpid/status")
  stop_scene
  awk -v n="$1" -v m="$median" -v all="${starts[*]}" -v z="$((z1 - z0))" -v x="$((x1 - x0))" -v hz="$hz" \
      -v t0="$t0" -v t1="$t1" -v hwm="$hwm" 'BEGIN {
    dt = t1 - t0
    printf "%s\n  first frame: %.0f ms (median of 5: %s ms)\n", n, m, all
    printf "  CPU per second of animation over %.1f s: zemtor %.3f + Xvfb %.3f = %.3f s/s\n", dt, z / hz / dt, x / hz / dt, (z + x) / hz / dt
    printf "  peak memory (VmHWM): %.1f MB\n", hwm
  }'
}

mkdir -p "$tmp/long/zemtor" "$tmp/example/zemtor"
long_trains >"$tmp/long/zemtor/Zemtor.INI"
cp "$here/../docs/Zemtor.INI" "$tmp/example/zemtor/Zemtor.INI"
XDG_CONFIG_HOME="$tmp/long" measure "six long trains (269+269 and 200 wagons each)"
XDG_CONFIG_HOME="$tmp/example" measure "the six example trains (docs/Zemtor.INI)"

# The reference, on the same server in the same run.
"$bare" &
zpid=$!
track "$zpid"
sleep 2  # past the start: what follows is measured
hz=$(getconf CLK_TCK)
z0=$(ticks "$zpid") x0=$(ticks "$xpid") t0=$(date +%s.%N)
sleep "$secs"
z1=$(ticks "$zpid") x1=$(ticks "$xpid") t1=$(date +%s.%N)
stop_scene
awk -v z="$((z1 - z0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
  dt = t1 - t0
  printf "bare SDL2, six 1920x50 bands at 64 Hz (bench/bare_bands)\n"
  printf "  CPU per second of animation over %.1f s: program %.3f + Xvfb %.3f = %.3f s/s\n", dt, z / hz / dt, x / hz / dt, (z + x) / hz / dt
}'
