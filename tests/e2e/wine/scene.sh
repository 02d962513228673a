#!/usr/bin/env bash
# zemtor.scr's starts under wine on Xvfb: /p 1234 and no argument end at once
# with exit code 0 and map no window; /s covers the screen with the six
# tracks, pixel for pixel as the Linux build's headless snapshot of the same
# settings file after the same number of ticks, and ends on a key and on a
# mouse movement of 6 pixels, not of 5.
#
# Usage: scene.sh LINUX_BUILD WINDOWS_BUILD
#   WINDOWS_BUILD/e2e-wine-scene.png   the screen under wine, as compared
set -euo pipefail

linux=$(cd "$1" && pwd)
win=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib.sh"
zemtor=$linux/zemtor
scr=$win/zemtor.scr
need_programs "$zemtor" "$linux/tests/xwindow"
[ -f "$scr" ] || fail "no $scr (build it first: scripts/windows-tests.sh)"
need_tools Xvfb xdotool xwd convert compare

tmp=$E2E_TMP
zpid=""
W=1280 H=600
start_xvfb "$W" "$H"
start_wine "$win/wineprefix"
show_on_fail "$tmp/err"

data=$here/../../data/scene/Zemtor.INI
rm -rf "$WINE_APPDATA/Zemtor"
at_exit "rm -rf '$WINE_APPDATA/Zemtor'"
mkdir -p "$WINE_APPDATA/Zemtor" "$tmp/cfg/zemtor"
cp "$data" "$WINE_APPDATA/Zemtor/Zemtor.INI"
cp "$data" "$tmp/cfg/zemtor/Zemtor.INI"

# ---------------------------------------------------------------- no window

watch_maps "$tmp/maps" "$linux/tests/xwindow"
for args in "/p 1234" ""; do
  : >"$tmp/err"
  # shellcheck disable=SC2086  # the switch and its handle are two arguments
  wine "$scr" $args 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_ended "$zpid" "zemtor.scr ${args:-without an argument} to end"
  [ "$RC" -eq 0 ] || fail "zemtor.scr ${args:-without an argument} ended with exit code $RC"
  [ "$(maps_seen)" = 0 ] || fail "zemtor.scr ${args:-without an argument} mapped a window: $(cat "$tmp/maps")"
done

# ---------------------------------------------------------------- the scene

# x0 x1 of the non-black pixels of row y ([x0, x1)), or "none".
span() {  # FILE Y
  local g
  g=$(convert "$1" -crop "${W}x1+0+$2" +repage -bordercolor black -border 1 -format "%@" info: 2>/dev/null)
  if [[ $g =~ ^([1-9][0-9]*)x[0-9]+\+([0-9]+)\+ ]]; then
    echo "$((BASH_REMATCH[2] - 1)) $((BASH_REMATCH[2] - 1 + BASH_REMATCH[1]))"
  else
    echo none
  fi
}

# The full-screen frame: track 1's overhead line across its 1280 columns
# (the window comes up smaller before it is maximised).
full_frame() {
  xwd_shot "$tmp/first.png"
  [ "$(span "$tmp/first.png" 0)" = "0 $W" ]
}

start_scene() {
  : >"$tmp/err"
  wine "$scr" /s 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_window '^Salvapantallas$' "the scene window to come up"
  wait_until "the scene's full-screen frame" full_frame
}

# Track 4 runs right at speed 1 (tests/data/scene/Zemtor.INI): its front on
# row 326 says how many ticks the scene has made since its first frame.
FRONT_ROW=326
front() {  # FILE
  local x0 x1
  read -r x0 x1 <<<"$(span "$1" "$FRONT_ROW")"
  [ "$x0" != none ] || fail "no train on track 4 in $1"
  echo "$x1"
}
XDG_CONFIG_HOME=$tmp/cfg "$zemtor" /s --snapshot="$tmp/linux-0.png" --ticks=0 --screen="${W}x$H" ||
  fail "no headless snapshot"
front0=$(front "$tmp/linux-0.png")

# The screen under wine at one moment against the Linux snapshot after as
# many ticks: every pixel the same.
same_as_linux() {  # NAME
  xwd_shot "$tmp/$1.png"
  local ticks=$(($(front "$tmp/$1.png") - front0))
  [ "$ticks" -ge 0 ] || fail "$1: track 4's train is behind its start"
  XDG_CONFIG_HOME=$tmp/cfg "$zemtor" /s --snapshot="$tmp/$1-linux.png" --ticks="$ticks" --screen="${W}x$H" ||
    fail "no headless snapshot after $ticks ticks"
  local ae k
  ae=$(compare -metric AE "$tmp/$1.png" "$tmp/$1-linux.png" "$tmp/$1-diff.png" 2>&1 || true)
  if [ "$ae" != 0 ]; then
    for k in 1 2 3 4 5 6; do
      echo "track $k, row $(((k - 1) * 100 + 26)): wine $(span "$tmp/$1.png" $(((k - 1) * 100 + 26)))," \
        "Linux $(span "$tmp/$1-linux.png" $(((k - 1) * 100 + 26)))" >&2
    done
    cp "$tmp/$1.png" "$tmp/$1-linux.png" "$tmp/$1-diff.png" "$win/" 2>/dev/null || true
    fail "$1: $ae pixels differ from the Linux snapshot after $ticks ticks (pictures in $win)"
  fi
  echo "$1: the same pixels as the Linux snapshot after $ticks ticks"
}

xdotool mousemove 640 300
start_scene
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,$W,$H" ] || fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not full screen"
[ "$(maps_seen)" -ge 1 ] || fail "the watcher saw no window even for the scene"
same_as_linux early
cp "$tmp/early.png" "$win/e2e-wine-scene.png"
# Later, after the fast trains have gone round once.
made_steps() {  # N
  xwd_shot "$tmp/now.png"
  [ $(($(front "$tmp/now.png") - front0)) -ge "$1" ]
}
wait_until "track 4's train to make 400 steps" made_steps 400
same_as_linux later
xdotool key a
scene_ends_on "$zpid" "a key" "$tmp/err"

xdotool mousemove 640 300
start_scene
xdotool mousemove 645 305
xdotool mousemove 635 295
scene_goes_on "$zpid" "movements of 5 pixels"
xdotool mousemove 646 300
scene_ends_on "$zpid" "6 pixels to the right" "$tmp/err"
zpid=""

echo "wine scene end to end: ok"
