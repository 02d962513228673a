#!/usr/bin/env bash
# The scene under wine beside the Linux build, on the same Xvfb (1920x1080x24,
# no window manager), for the six example trains of docs/Zemtor.INI:
#   - time from start to the first frame on the screen (median of 5 starts;
#     the first start of wine in a run is among them, and shown),
#   - CPU seconds per second of animation: the program, the X server, and
#     under wine also the wineserver and wine's own processes of the prefix
#     (explorer, services, ...).
# Also prints the size of zemtor.scr.
#
# Usage: bench/scene_wine.sh LINUX_BUILD WINDOWS_BUILD [SECONDS]
#        (default 20 s of animation; the prefix is WINDOWS_BUILD/wine, as the
#        Windows build's ctest makes it)
set -euo pipefail

linux=$(cd "$1" && pwd)
win=$(cd "$2" && pwd)
secs=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/lib.sh"
. "$here/lib.sh"
zemtor=$linux/zemtor
scr=$win/zemtor.scr
BENCH_FIRST_FRAME=$linux/bench/first_frame
need_programs "$zemtor" "$BENCH_FIRST_FRAME"
[ -f "$scr" ] || fail "no $scr"
need_tools Xvfb xdotool

tmp=$E2E_TMP
start_xvfb 1920 1080
xpid=$XVFB_PID
xdotool mousemove 5 5
start_wine "$win/wine"
rm -rf "$WINE_APPDATA/Zemtor"
at_exit "rm -rf '$WINE_APPDATA/Zemtor'"
mkdir -p "$WINE_APPDATA/Zemtor" "$tmp/cfg/zemtor"
cp "$here/../docs/Zemtor.INI" "$WINE_APPDATA/Zemtor/Zemtor.INI"
cp "$here/../docs/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME=$tmp/cfg

# The other processes of our prefix, the wineserver among them: those with
# our WINEPREFIX, but PID.
prefix_pids() {  # PID
  local p
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" != "$1" ] || continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "${p#/proc/}"
  done
  return 0
}
cpu_sum() { local s=0 p; for p; do s=$((s + $(cpu_ns "$p"))); done; echo "$s"; }

stop_scene() {
  xdotool key a
  wait_until "the scene to end on a key" process_ended "$PID"
}

measure() {  # NAME wine|native COMMAND...
  local name=$1 kind=$2 starts=()
  shift 2
  for _ in 1 2 3 4 5; do
    launch 0 0 "$tmp/err" "$@"
    first_frame_seen
    starts+=("$FIRST_MS")
    stop_scene
  done
  local median
  median=$(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p)
  launch 0 0 "$tmp/err" "$@"
  first_frame_seen
  sleep 2  # past the start: what follows is measured
  local others=() p0 x0 o0 t0 p1 x1 o1 t1
  [ "$kind" = native ] || mapfile -t others < <(prefix_pids "$PID")
  p0=$(cpu_ns "$PID") x0=$(cpu_ns "$xpid") o0=$(cpu_sum "${others[@]}") t0=$(date +%s%N)
  sleep "$secs"
  p1=$(cpu_ns "$PID") x1=$(cpu_ns "$xpid") o1=$(cpu_sum "${others[@]}") t1=$(date +%s%N)
  process_running "$PID" || fail "$name ended while it was measured"
  stop_scene
  awk -v n="$name" -v m="$median" -v all="${starts[*]}" -v p="$((p1 - p0))" -v x="$((x1 - x0))" \
    -v o="$((o1 - o0))" -v no="${#others[@]}" -v t="$((t1 - t0))" 'BEGIN {
    printf "%s\n  first frame: %.0f ms (5 starts: %s ms)\n", n, m, all
    printf "  CPU per second of animation over %.1f s: program %.3f + Xvfb %.3f", t / 1e9, p / t, x / t
    if (no > 0) printf " + wineserver and %d wine processes %.3f", no - 1, o / t
    printf " = %.3f s/s\n", (p + x + o) / t
  }'
}

echo "zemtor.scr: $(stat -c %s "$scr") bytes"
measure "Linux build (SDL on X11)" native "$zemtor" /s
measure "zemtor.scr under wine" wine wine "$scr" /s
