#!/usr/bin/env bash
# The scene on Wayland without an X display: zemtor /s comes up in its own
# full-screen window through SDL's Wayland driver (Weston, shown in an Xvfb
# window of its own), stays when the pointer comes into view and moves a
# little, ends on a movement of 6 pixels, and on SIGTERM by that signal; --root says
# in one line that it needs an X session; with the compositor killed under
# it, it ends within 2 seconds with exit code 1 and a line naming the display;
# on a compositor without an input seat (Weston headless) it says so in one
# line, exit code 1.
#
# Usage: wayland.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
zemtor="$build/zemtor"

. "$here/lib.sh"
need_tools Xvfb weston xwininfo xdotool import convert
need_programs "$zemtor"

tmp=$E2E_TMP
zpid=""
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../data/scene/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
show_on_fail "$tmp/err"

start_xvfb 1024 768
x=$DISPLAY
# Weston with its output in an X window; its seat follows the X pointer.
start_weston 800 600
show_on_fail "$tmp/weston.log"

shot() { DISPLAY=$x import -window root -crop 800x600+0+0 +repage "$1"; }
span() {  # FILE Y: x0 x1 of the non-black pixels of row y, or none
  local g
  g=$(convert "$1" -crop "800x1+0+$2" +repage -bordercolor black -border 1 -format "%@" info: 2>/dev/null)
  if [[ $g =~ ^([1-9][0-9]*)x[0-9]+\+([0-9]+)\+ ]]; then
    echo "$((BASH_REMATCH[2] - 1)) $((BASH_REMATCH[2] - 1 + BASH_REMATCH[1]))"
  else
    echo none
  fi
}
running() { process_running "$zpid"; }

# Rails across, black below them: the scene, not the desktop.
scene_shown() {
  running || fail "the scene ended at once"
  shot "$tmp/shot.png"
  [ "$(span "$tmp/shot.png" 51)" = "0 800" ] && [ "$(span "$tmp/shot.png" 80)" = none ]
}

start_scene() {
  DISPLAY=$x xdotool mousemove 400 300
  : >"$tmp/err"
  env -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" "$zemtor" /s 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_until "the scene to show on Wayland" scene_shown
}

ends() {  # WHAT [EXIT-STATUS]
  wait_ended "$zpid" "the scene to end on $1"
  zpid=""
  [ "$RC" -eq "${2:-0}" ] || fail "exit status $RC after $1, not ${2:-0}"
}

start_scene
grep -q wayland "/proc/$zpid/maps" || fail "the scene does not run on SDL's Wayland driver"
# Full screen: the tracks from the top of the output, black below them.
for k in 1 2 3 4 5 6; do
  top=$(((k - 1) * 100))
  [ "$(span "$tmp/shot.png" $((top + 51)))" = "0 800" ] || fail "track $k: rails not across the output"
done
[ "$(span "$tmp/shot.png" 580)" = none ] || fail "rows below the tracks are not black"
# The pointer coming into view and 5 pixels are no movement; 6 are.
DISPLAY=$x xdotool mousemove 405 305
wait_frames 3 "$zpid" "the scene ended on a movement of 5 pixels"
DISPLAY=$x xdotool mousemove 411 305
ends "a movement of 6 pixels"

start_scene
kill -TERM "$zpid"
ends "SIGTERM" 143  # ended by the signal

rc=0
env -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" "$zemtor" /s --root 2>"$tmp/err" || rc=$?
[ "$rc" -eq 1 ] || fail "--root on Wayland: exit code $rc"
grep -q 'needs an X session' "$tmp/err" || fail "--root on Wayland said: $(cat "$tmp/err")"

# The compositor killed under the running scene: gone within 2 s, exit
# code 1, and a line that names the display.
start_scene
kill -KILL "$WESTON_PID"
t0=$(date +%s%N)
wait_ended -t 5 "$zpid" "the scene to end with its compositor"
ms=$((($(date +%s%N) - t0) / 1000000))
[ "$ms" -lt 2000 ] || fail "the scene took $ms ms to end after its compositor"
[ "$RC" -eq 1 ] || fail "exit status $RC after the compositor went away, not 1"
grep -q "the Wayland display $WAYLAND_SOCKET_NAME went away" "$tmp/err" || fail "no line naming the display"

# Weston's headless backend offers no input seat, without which SDL's
# Wayland driver cannot start (nor layer shell, for the native one): one
# line that says so and exit code 1, for the scene and the dialog alike,
# chosen by the table or asked for, never a crash.
start_weston_headless 800 600
for how in "/s" "/c" "/s sdl" "/c sdl"; do
  read -r arg driver <<<"$how"
  rc=0
  env -u DISPLAY ${driver:+ZEMTOR_DRIVER=$driver} "$zemtor" "$arg" 2>"$tmp/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "$how on Weston headless: exit code $rc, not 1"
  [ "$(grep -c . "$tmp/err")" -eq 1 ] &&
    grep -q "display $WAYLAND_DISPLAY offers no input seat, without which SDL's Wayland driver cannot start" \
      "$tmp/err" || fail "$how on Weston headless said: $(cat "$tmp/err")"
done

echo "wayland end to end: ok"
