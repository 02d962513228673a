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
. "$here/lib.sh"
data="$here/../data/scene"
zemtor="$build/zemtor"
probe="$build/tests/cursor_probe"
need_tools Xvfb xdotool import convert compare
need_programs "$zemtor" "$probe"

tmp=$E2E_TMP
zpid=""
mkdir -p "$tmp/cfg/zemtor"
cp "$data/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
show_on_fail "$tmp/err"

# ---------------------------------------------------------------- helpers

# A server of its own at W by H, in place of the one before.
new_xvfb() {  # W H
  stop_xvfb
  start_xvfb "$1" "$2"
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

running() { process_running "$zpid"; }

# A frame of the full-screen window: the overhead line of track 1 across the
# screen, or its 1280 columns (the window first comes up smaller, before it
# is made full screen).
first_frame() {
  shot "$tmp/first.png"
  [ "$(span "$tmp/first.png" 0)" = "0 $((W < 1280 ? W : 1280))" ]
}

start_scene() {
  : >"$tmp/err"
  "$zemtor" /s 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_window '^Salvapantallas$' "the scene window to come up"
  wid=$WID
  wait_until "the scene's first frame" first_frame
}

still_running() { scene_goes_on "$zpid" "$1"; }  # WHAT
ends_on() { scene_ends_on "$zpid" "$1" "$tmp/err"; zpid=""; }  # WHAT

# ---------------------------------------------------------------- 800 by 600

new_xvfb 800 600
"$zemtor" /s --snapshot="$tmp/ref.png" --screen=800x600 || fail "no headless snapshot"

# The pointer inside the place the window has before it is maximised.
xdotool mousemove 400 300
start_scene
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,800,600" ] || fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not full screen"
# No frame, by the hints a window manager reads.
hints=$(frame_hints Salvapantallas)
[ "$hints" = "0x2, 0x0, 0x0, 0x0, 0x0" ] || fail "the scene asks for the frame '$hints', not for none"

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

new_xvfb 1920 1080
xdotool mousemove 10 10
start_scene
# Track k: direction (1 right, -1 left) and speed, as in the settings file.
dirs=(-1 1 -1 1 -1 1)
speeds=(3 2 5 1 4 2)
t1=$(date +%s.%N); shot "$tmp/a.png"
# Track 4 runs right at speed 1: wait until its train has made 96 steps.
moved_96() {
  t2=$(date +%s.%N); shot "$tmp/b.png"
  local b1
  read -r _ b1 <<<"$(span "$tmp/b.png" 326)"
  [ "$b1" != "" ] && [ "$b1" -ge $((a1_4 + 96)) ]
}
read -r _ a1_4 <<<"$(span "$tmp/a.png" 326)"
[ "$a1_4" != "" ] || fail "track 4: no train on row 326"
wait_until "the train of track 4 to make 96 steps" moved_96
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
