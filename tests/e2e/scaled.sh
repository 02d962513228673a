#!/usr/bin/env bash
# The scene at scales 2, 3 and 4 on a real X server (Xvfb): every pixel on
# the screen is the headless snapshot's at that scale after as many ticks,
# however the display has them enlarged (by the X server from our memory
# where it can, by the program otherwise), on a screen that is no whole
# number of blocks wide or high.
#
# Usage: scaled.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
zemtor="$build/zemtor"
need_tools Xvfb xdotool xwd convert compare
need_programs "$zemtor"

tmp=$E2E_TMP
zpid=""
mkdir -p "$tmp/cfg/zemtor" "$tmp/out"
# The scene's settings of the other end-to-end tests with their first and
# fourth trains swapped: the train at speed 1 that tells the ticks runs on
# track 1, which stays on a screen of few rows at scale 4. Few rows keep
# each shot and its comparisons short, so that retaking a shot that caught
# a frame half drawn ends well before that train leaves the screen.
awk '/^\[Tren1\]/ { print "[Tren4]"; next } /^\[Tren4\]/ { print "[Tren1]"; next } { print }' \
  "$here/../data/scene/Zemtor.INI" >"$tmp/cfg/zemtor/Zemtor.INI"
grep -A5 '^\[Tren1\]' "$tmp/cfg/zemtor/Zemtor.INI" | grep -qx 'Velocidad=1' || fail "no train at speed 1 on track 1"
show_on_fail "$tmp/err"

# Tracks 1 and 2 on the screen at scale 4, and no whole number of blocks.
W=2563 H=803

# The whole screen shows the scene's first frame: its first row as the
# snapshot's.
full_frame() {
  xwd_shot "$tmp/first.png"
  [ "$(row_span "$tmp/first.png" 0)" = "$(row_span "$tmp/start.png" 0)" ]
}

# A server with XRender, which enlarges our pixels itself; one without, to
# which the program sends them enlarged.
for server in with without; do
  stop_xvfb
  if [ $server = with ]; then start_xvfb "$W" "$H"; else start_xvfb "$W" "$H" -extension RENDER; fi
  xdotool mousemove 5 5
  for scale in 2 3 4; do
    XDG_CONFIG_HOME=$tmp/cfg "$zemtor" /s --snapshot="$tmp/start.png" --ticks=1 --screen="${W}x$H" --scale="$scale" ||
      fail "no headless snapshot at scale $scale"
    : >"$tmp/err"
    XDG_CONFIG_HOME=$tmp/cfg "$zemtor" /s --scale "$scale" 2>"$tmp/err" &
    zpid=$!
    track "$zpid"
    wait_window '^Salvapantallas$' "the scene window at scale $scale"
    wait_until "the scene's first frame at scale $scale" full_frame
    # Its speed-1 train says how far the scene has come.
    scene_as_linux "scale$scale-$server" "$zemtor" "$tmp/cfg" $((26 * scale)) right "$tmp/out" "$scale"
    xdotool key a
    wait_ended "$zpid" "the scene at scale $scale to end on a key"
    [ "$RC" -eq 0 ] || fail "the scene at scale $scale ended with exit code $RC: $(cat "$tmp/err")"
    [ ! -s "$tmp/err" ] || fail "the scene at scale $scale said: $(cat "$tmp/err")"
  done
done
echo "scales 2, 3 and 4, with XRender and without: every pixel as the headless snapshot"
