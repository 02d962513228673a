#!/usr/bin/env bash
# The scene end to end on a real X server (Xvfb), driven by xdotool as a
# person would: zemtor /s comes up full screen with its tracks at their rows,
# hides the cursor, goes on through Alt, clicks, the wheel and small mouse
# movements, ends on a key or a movement of 6 pixels and shows the cursor
# again; its six trains run their ways at their speeds.
#
# Usage: scene.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/scene"
zemtor="$build/zemtor"
probe="$build/tests/cursor_probe"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool import convert compare; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
[ -x "$zemtor" ] || fail "no $zemtor"
[ -x "$probe" ] || fail "no $probe"

tmp=$(mktemp -d)
xpid="" zpid=""
cleanup() {
  [ -n "$zpid" ] && kill "$zpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
mkdir -p "$tmp/cfg/zemtor"
cp "$data/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
unset WAYLAND_DISPLAY

# ---------------------------------------------------------------- helpers

# A server of its own on a free display number.
start_xvfb() {  # W H
  [ -n "$xpid" ] && { kill "$xpid"; wait "$xpid" 2>/dev/null || true; }
  rm -f "$tmp/dpy"
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset 3>"$tmp/dpy" 2>/dev/null &
  xpid=$!
  for _ in $(seq 100); do [ -s "$tmp/dpy" ] && break; sleep 0.1; done
  [ -s "$tmp/dpy" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$tmp/dpy")"
  W=$1 H=$2
}

shot() { import -window root "$1"; }

# x0 x1 of the non-black pixels of row y ([x0, x1)), or "none".
span() {  # FILE Y
  local g
  g=$(convert "$1" -crop "${W}x1+0+$2" +repage -bordercolor black -border 1 -format "%@" info: 2>/dev/null)
  # WxH+X+Y of the box inside the 1-pixel border; an all-black row gives 0x0.
  if [[ $g =~ ^([1-9][0-9]*)x[0-9]+\+([0-9]+)\+ ]]; then
    echo "$((BASH_REMATCH[2] - 1)) $((BASH_REMATCH[2] - 1 + BASH_REMATCH[1]))"
  else
    echo none
  fi
}

# The number of pixels that differ between two pictures in rows [y, y + h).
differ() {  # A B Y H
  convert "$1" -crop "${W}x$4+0+$3" +repage "$tmp/crop-a.png"
  convert "$2" -crop "${W}x$4+0+$3" +repage "$tmp/crop-b.png"
  compare -metric AE "$tmp/crop-a.png" "$tmp/crop-b.png" null: 2>&1 || true
}

running() { [ -d "/proc/$zpid" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$zpid/stat" 2>/dev/null; }

start_scene() {
  "$zemtor" /s 2>"$tmp/err" &
  zpid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Salvapantallas$' | head -n1) ||
    fail "no scene window came up: $(cat "$tmp/err")"
  # The first frame: the overhead line of track 1 is on the screen.
  for _ in $(seq 100); do
    shot "$tmp/first.png"
    [ "$(span "$tmp/first.png" 0)" != none ] && return 0
    sleep 0.1
  done
  fail "the scene showed nothing"
}

still_running() {  # WHAT
  sleep 0.5
  running || fail "the scene ended on $1"
}

ends_on() {  # WHAT
  for _ in $(seq 50); do running || break; sleep 0.1; done
  running && fail "the scene did not end on $1"
  local rc=0
  wait "$zpid" || rc=$?
  zpid=""
  [ "$rc" -eq 0 ] || fail "exit code $rc after $1: $(cat "$tmp/err")"
  [ ! -s "$tmp/err" ] || fail "it said: $(cat "$tmp/err")"
}

# ---------------------------------------------------------------- 800 by 600

start_xvfb 800 600
"$zemtor" /s --snapshot="$tmp/ref.png" --screen=800x600 || fail "no headless snapshot"

# The pointer inside the place the window has before it is maximised.
xdotool mousemove 400 300
start_scene
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,800,600" ] || fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not full screen"

# Lines, rails and the black rows between tracks where the layout puts them:
# the same pixels as the headless scene.
shot "$tmp/tracks.png"
for k in 1 2 3 4 5 6; do
  top=$(((k - 1) * 100))
  [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" "$top" 1)" = 0 ] || fail "track $k: overhead line not at row $top"
  [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" $((top + 51)) 7)" = 0 ] || fail "track $k: rails not at rows $((top + 51))-$((top + 57))"
  [ "$(span "$tmp/tracks.png" $((top + 51)))" = "0 800" ] || fail "track $k: rails do not cross the screen"
  [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" $((top + 58)) 42)" = 0 ] || fail "track $k: rows below it not black"
done
[ "$(differ "$tmp/tracks.png" "$tmp/ref.png" 558 42)" = 0 ] || fail "rows 558 to 599 not black"
[ "$(span "$tmp/tracks.png" 599)" = none ] || fail "row 599 not black"

[ "$("$probe")" = hidden ] || fail "the cursor shows while the scene runs"

xdotool key alt
still_running "Alt alone"
xdotool key F10
still_running "F10"
xdotool click 1
xdotool click 3
still_running "a click"
xdotool click 4 click 5
still_running "the wheel"
xdotool mousemove 405 305
xdotool mousemove 395 295
still_running "movements of 5 pixels"
xdotool mousemove 406 300
ends_on "6 pixels to the right"
[ "$("$probe")" = shown ] || fail "the cursor is still hidden after the scene"

xdotool mousemove 400 300
start_scene
xdotool mousemove 403 300
xdotool mousemove 405 300
still_running "steps that stay within 5 pixels"
xdotool mousemove 405 294
ends_on "6 pixels up, in small steps"

start_scene
xdotool key a
ends_on "a key"

# ---------------------------------------------------------------- six trains at 1920 by 1080

start_xvfb 1920 1080
xdotool mousemove 10 10
start_scene
# Track k: direction (1 right, -1 left) and speed, as in the settings file.
dirs=(-1 1 -1 1 -1 1)
speeds=(3 2 5 1 4 2)
t1=$(date +%s.%N); shot "$tmp/a.png"
sleep 1.5
t2=$(date +%s.%N); shot "$tmp/b.png"
xdotool key Escape
ends_on "Escape"

# How far each front moved, in steps of its own speed: the same number of
# steps for every train, in its own direction.
steps=()
for k in 1 2 3 4 5 6; do
  y=$(((k - 1) * 100 + 26))
  read -r a0 a1 <<<"$(span "$tmp/a.png" "$y")"
  read -r b0 b1 <<<"$(span "$tmp/b.png" "$y")"
  [ "$a0" != none ] && [ "$b0" != none ] || fail "track $k: no train on row $y"
  d=${dirs[$((k - 1))]} s=${speeds[$((k - 1))]}
  if [ "$d" = 1 ]; then moved=$((b1 - a1)); else moved=$((a0 - b0)); fi
  [ "$moved" -gt 0 ] || fail "track $k: the train did not run its way (front $a0-$a1, then $b0-$b1)"
  [ $((moved % s)) -eq 0 ] || fail "track $k: moved $moved pixels, not in steps of $s"
  steps+=($((moved / s)))
done
echo "steps per train in $(awk "BEGIN{print $t2 - $t1}") s: ${steps[*]}"
min=${steps[0]} max=${steps[0]}
for n in "${steps[@]}"; do ((n < min)) && min=$n; ((n > max)) && max=$n; done
((max - min <= 1)) || fail "the trains made different numbers of steps: ${steps[*]}"
# 64 steps a second at most (late ticks are skipped, never doubled).
awk -v n="$min" -v t1="$t1" -v t2="$t2" 'BEGIN { e = (t2 - t1) * 64; exit !(n >= 0.3 * e && n <= 1.1 * e + 16) }' ||
  fail "$min steps in $(awk "BEGIN{print $t2 - $t1}") s, not about 64 a second"

echo "scene end to end: ok"
