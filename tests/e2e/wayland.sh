#!/usr/bin/env bash
# The scene on Wayland without an X display: zemtor /s comes up in its own
# full-screen window through SDL's Wayland driver (Weston, shown in an Xvfb
# window of its own), stays when the pointer comes into view and moves a
# little, ends on a movement of 6 pixels, and on SIGTERM by that signal; --root says
# in one line that it needs an X session.
#
# Usage: wayland.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
zemtor="$build/zemtor"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb weston xdotool import convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
[ -x "$zemtor" ] || fail "no $zemtor"

tmp=$(mktemp -d)
xpid="" wpid="" zpid=""
cleanup() {
  for p in $zpid $wpid $xpid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
mkdir -p "$tmp/cfg/zemtor" "$tmp/run"
chmod 700 "$tmp/run"
cp "$here/../data/scene/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg" XDG_RUNTIME_DIR="$tmp/run"
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW SDL_VIDEODRIVER

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/dpy" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$tmp/dpy" ] && break; sleep 0.1; done
[ -s "$tmp/dpy" ] || fail "Xvfb did not start"
x=":$(head -n1 "$tmp/dpy")"

# Weston with its output in an X window; its seat follows the X pointer.
DISPLAY=$x weston --backend=x11-backend.so --socket=zemtor-test --width=800 --height=600 \
  --no-config >"$tmp/weston.log" 2>&1 &
wpid=$!
for _ in $(seq 100); do [ -S "$tmp/run/zemtor-test" ] && break; sleep 0.1; done
[ -S "$tmp/run/zemtor-test" ] || fail "weston did not start: $(tail -5 "$tmp/weston.log")"
sleep 0.5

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
running() { [ -d "/proc/$zpid" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$zpid/stat" 2>/dev/null; }

start_scene() {
  DISPLAY=$x xdotool mousemove 400 300
  env -u DISPLAY WAYLAND_DISPLAY=zemtor-test "$zemtor" /s 2>"$tmp/err" &
  zpid=$!
  for _ in $(seq 100); do
    shot "$tmp/shot.png"
    # Rails across, black below them: the scene, not the desktop.
    [ "$(span "$tmp/shot.png" 51)" = "0 800" ] && [ "$(span "$tmp/shot.png" 80)" = none ] && return 0
    running || fail "the scene ended at once: $(cat "$tmp/err")"
    sleep 0.1
  done
  fail "the scene showed nothing on Wayland: $(cat "$tmp/err")"
}

ends() {  # WHAT [EXIT-STATUS]
  for _ in $(seq 50); do running || break; sleep 0.1; done
  running && fail "the scene did not end on $1"
  local rc=0
  wait "$zpid" || rc=$?
  zpid=""
  [ "$rc" -eq "${2:-0}" ] || fail "exit status $rc after $1, not ${2:-0}: $(cat "$tmp/err")"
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
sleep 0.5
running || fail "the scene ended on a movement of 5 pixels"
DISPLAY=$x xdotool mousemove 411 305
ends "a movement of 6 pixels"

start_scene
kill -TERM "$zpid"
ends "SIGTERM" 143  # ended by the signal

rc=0
env -u DISPLAY WAYLAND_DISPLAY=zemtor-test "$zemtor" /s --root 2>"$tmp/err" || rc=$?
[ "$rc" -eq 1 ] || fail "--root on Wayland: exit code $rc"
grep -q 'needs an X session' "$tmp/err" || fail "--root on Wayland said: $(cat "$tmp/err")"

echo "wayland end to end: ok"
