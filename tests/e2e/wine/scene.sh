#!/usr/bin/env bash
# zemtor.scr's starts under wine on Xvfb: /p 1234 and no argument end at once
# with exit code 0 and map no window; /s covers the screen with the six
# tracks, pixel for pixel as the Linux build's headless snapshot of the same
# settings file after the same number of ticks, from the per-user
# %APPDATA%\Zemtor\Zemtor.INI or, without it, the Windows directory's
# Zemtor.INI; it ends on a key and on a mouse movement of 6 pixels, not of 5,
# and on a key also when another wine window was in front before it.
#
# Usage: scene.sh LINUX_BUILD WINDOWS_BUILD
#   WINDOWS_BUILD/e2e-wine-scene.png, e2e-wine-scene-linux.png   the screen
#   under wine and the Linux snapshot it was compared with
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
start_wine "$win/wine"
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

# The full-screen frame: track 1's overhead line across its 1280 columns
# (the window comes up smaller before it is maximised).
full_frame() {
  xwd_shot "$tmp/first.png"
  [ "$(row_span "$tmp/first.png" 0)" = "0 $W" ]
}

start_scene() {
  : >"$tmp/err"
  wine "$scr" /s 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_window '^Salvapantallas$' "the scene window to come up"
  wait_until "the scene's full-screen frame" full_frame
}

# Track 4 runs right at speed 1 (tests/data/scene/Zemtor.INI): it tells
# how many ticks the scene has made.
as_linux() { scene_as_linux "$1" "$zemtor" "$tmp/cfg" 326 right "$win"; }
front_now() {
  xwd_shot "$tmp/now.png"
  read -r _ x1 <<<"$(row_span "$tmp/now.png" 326)"
  echo "$x1"
}

xdotool mousemove 640 300
start_scene
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,$W,$H" ] || fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not full screen"
[ "$(maps_seen)" -ge 1 ] || fail "the watcher saw no window even for the scene"
as_linux e2e-wine-scene
# Again after track 4's train has come 400 pixels further, when track 3's
# has gone round once.
front=$(front_now)
further() { [ "$(front_now)" -ge $((front + 400)) ]; }
wait_until "track 4's train to come 400 pixels further" further
as_linux e2e-wine-scene-later
xdotool key a
scene_ends_on "$zpid" "a key" "$tmp/err"

# Without the per-user file the Windows directory's Zemtor.INI, where the
# first design kept the trains, is read instead.
legacy=$WINEPREFIX/drive_c/windows/Zemtor.INI
rm -rf "$WINE_APPDATA/Zemtor"
cp "$data" "$legacy"
at_exit "rm -f '$legacy'"
start_scene
as_linux e2e-wine-scene-legacy
xdotool key a
scene_ends_on "$zpid" "a key" "$tmp/err"
rm -f "$legacy"
mkdir -p "$WINE_APPDATA/Zemtor"
cp "$data" "$WINE_APPDATA/Zemtor/Zemtor.INI"

xdotool mousemove 640 300
start_scene
xdotool mousemove 645 305
xdotool mousemove 635 295
scene_goes_on "$zpid" "movements of 5 pixels"
xdotool mousemove 646 300
scene_ends_on "$zpid" "6 pixels to the right" "$tmp/err"
zpid=""

# Another wine window in front, with the keyboard (the dialog): the scene
# takes the foreground all the same, and a key ends it.
wine "$scr" /c 2>"$tmp/dialog-err" &
track $!
wait_until "the dialog window to come up" dialog_up
dialog=$(xdotool search --onlyvisible --name '^Configuracion v12_32$' | head -n 1)
dialog_has_focus() { [ "$(xdotool getwindowfocus)" = "$dialog" ]; }
wait_until "the dialog to have the keyboard" dialog_has_focus
start_scene
scene_has_focus() { [ "$(xdotool getwindowfocus)" = "$WID" ]; }
wait_until "the scene to take the keyboard from the dialog" scene_has_focus
xdotool key a
scene_ends_on "$zpid" "a key, the dialog in front before" "$tmp/err"
zpid=""

echo "wine scene end to end: ok"
