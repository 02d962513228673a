#!/usr/bin/env bash
# The scene on a screen of several monitors (Xvfb with RandR monitors made by
# xrandr --setmonitor, which is how a desktop with two or three monitors
# looks to an X client): zemtor /s covers every monitor with a window of its
# own, each showing the scene a screen of that monitor's size shows (rails to
# the monitor's right edge, left-running trains coming in at that edge), the
# cursor hidden on each, and a movement of 6 pixels on any monitor ends it
# while 5 do not.
#
# Usage: monitors.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
data="$here/../data/scene"
zemtor="$build/zemtor"
probe="$build/tests/cursor_probe"
need_tools Xvfb xrandr xdotool import convert compare
need_programs "$zemtor" "$probe"

tmp=$E2E_TMP
zpid=""
mkdir -p "$tmp/cfg/zemtor"
cp "$data/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
show_on_fail "$tmp/err"

# ---------------------------------------------------------------- helpers

# A server of W by H split into monitors WxH+X+Y, the first the primary.
new_screen() {  # W H MONITOR...
  stop_xvfb
  start_xvfb "$1" "$2"
  shift 2
  MONITORS=("$@")
  local i=0 m name
  for m in "${MONITORS[@]}"; do
    # The first takes the server's one output (and replaces the monitor
    # made for it); "*" makes it the primary.
    if [ $i -eq 0 ]; then name="*M0" out=screen; else name="M$i" out=none; fi
    local w=${m%%x*} rest=${m#*x}
    local h=${rest%%+*} xy=${rest#*+}
    xrandr --setmonitor "$name" "$w/$((w / 4))x$h/$((h / 4))+$xy" "$out" >/dev/null
    i=$((i + 1))
  done
  monitors_set() { [ "$(xrandr --listactivemonitors | head -n 1)" = "Monitors: ${#MONITORS[@]}" ]; }
  wait_until "the server to have ${#MONITORS[@]} monitors" monitors_set
}

# Monitor i's geometry, as shell variables MW MH MX MY.
monitor() {  # I
  local m=${MONITORS[$1]}
  MW=${m%%x*}
  local rest=${m#*x}
  MH=${rest%%+*}
  rest=${rest#*+}
  MX=${rest%%+*}
  MY=${rest#*+}
}

shot() { import -window root "$1"; }

# x0 x1 of the non-black pixels of row y of monitor i, counted from the
# monitor's left edge ([x0, x1)), or "none".
span() {  # FILE I Y
  monitor "$2"
  local g
  g=$(convert "$1" -crop "${MW}x1+$MX+$((MY + $3))" +repage -bordercolor black -border 1 -format "%@" info: 2>/dev/null)
  if [[ $g =~ ^([1-9][0-9]*)x[0-9]+\+([0-9]+)\+ ]]; then
    echo "$((BASH_REMATCH[2] - 1)) $((BASH_REMATCH[2] - 1 + BASH_REMATCH[1]))"
  else
    echo none
  fi
}

# The number of pixels of monitor i, rows [y, y + h) from its top, that
# differ between two pictures.
differ() {  # A B I Y H
  monitor "$3"
  convert "$1" -crop "${MW}x$5+$MX+$((MY + $4))" +repage "$tmp/crop-a.png"
  convert "$2" -crop "${MW}x$5+$MX+$((MY + $4))" +repage "$tmp/crop-b.png"
  compare -metric AE "$tmp/crop-a.png" "$tmp/crop-b.png" null: 2>&1 || true
}

# The scene's windows as sorted WxH+X+Y, one a line.
scene_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Salvapantallas$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "${WIDTH}x$HEIGHT+$X+$Y"
  done | sort
}
every_monitor_covered() { [ "$(scene_windows)" = "$(printf '%s\n' "${MONITORS[@]}" | sort)" ]; }

# Every monitor shows track 1's overhead line across its first 1280 columns.
first_frame() {
  shot "$tmp/first.png"
  local i
  for i in "${!MONITORS[@]}"; do
    monitor "$i"
    [ "$(span "$tmp/first.png" "$i" 0)" = "0 $((MW < 1280 ? MW : 1280))" ] || return 1
  done
}

start_scene() {
  : >"$tmp/err"
  "$zemtor" /s 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_until "a window on each monitor (windows: $(scene_windows | tr '\n' ' '))" every_monitor_covered
  wait_until "the first frame on every monitor" first_frame
}

still_running() { scene_goes_on "$zpid" "$1"; }  # WHAT
ends_on() { scene_ends_on "$zpid" "$1" "$tmp/err"; zpid=""; }  # WHAT

# Lines, rails and the black rows between them on every monitor as the
# headless scene of the same monitors has them; the rails reach each
# monitor's right edge (or x 1280 of it).
check_tracks() {
  local list
  list=$(IFS=,; echo "${MONITORS[*]}")
  "$zemtor" /s --snapshot="$tmp/ref.png" --monitors="$list" --screen="${W}x$H" || fail "no headless snapshot"
  shot "$tmp/tracks.png"
  local i k top
  for i in "${!MONITORS[@]}"; do
    monitor "$i"
    for k in 1 2 3 4 5 6; do
      top=$(((k - 1) * 100))
      [ $((top + 100)) -le "$MH" ] || break
      [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" "$i" "$top" 1)" = 0 ] ||
        fail "monitor $i, track $k: overhead line not as on a screen of ${MW}x$MH"
      [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" "$i" $((top + 51)) 7)" = 0 ] ||
        fail "monitor $i, track $k: rails not as on a screen of ${MW}x$MH"
      [ "$(span "$tmp/tracks.png" "$i" $((top + 51)))" = "0 $((MW < 1280 ? MW : 1280))" ] ||
        fail "monitor $i, track $k: rails do not reach the monitor's right edge ($(span "$tmp/tracks.png" "$i" $((top + 51))))"
      [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" "$i" $((top + 58)) 42)" = 0 ] ||
        fail "monitor $i, track $k: rows below it not black"
    done
  done
}

# Track 1's train runs left: on every monitor it comes in at that monitor's
# right edge, at the same time (the scenes step together), so that its front
# is as far from each monitor's right edge in one screenshot.
check_left_runners() {
  local ins
  entering() {
    shot "$tmp/enter.png"
    ins=()
    local i s
    for i in "${!MONITORS[@]}"; do
      monitor "$i"
      s=$(span "$tmp/enter.png" "$i" 26)
      [ "$s" != none ] || return 1
      ins+=($((MW - ${s% *})))
    done
  }
  wait_until "track 1's train to come in on every monitor" entering
  local min=${ins[0]} max=${ins[0]} n
  for n in "${ins[@]}"; do ((n < min)) && min=$n; ((n > max)) && max=$n; done
  # One step of 3 pixels apart at most.
  ((max - min <= 3)) ||
    fail "track 1's front is ${ins[*]} pixels in from the right edges of the monitors"
}

# One run with the pointer on monitor i: the cursor is hidden there,
# movements of 5 pixels leave the scene, one of 6 ends it.
check_pointer_on() {  # I DX DY
  monitor "$1"
  local px=$((MX + MW / 2)) py=$((MY + MH / 2))
  xdotool mousemove "$px" "$py"
  start_scene
  [ "$("$probe")" = hidden ] || fail "the cursor shows on monitor $1"
  xdotool mousemove $((px + 5)) $((py + 5))
  xdotool mousemove $((px - 5)) $((py - 5))
  still_running "movements of 5 pixels on monitor $1"
  xdotool mousemove $((px + $2)) $((py + $3))
  ends_on "a movement of 6 pixels on monitor $1"
  [ "$("$probe")" = shown ] || fail "the cursor is still hidden after the scene (monitor $1)"
}

# ---------------------------------------------------------------- two 1280x720 side by side

new_screen 2560 720 1280x720+0+0 1280x720+1280+0
W=2560 H=720
xdotool mousemove 640 360
start_scene
check_left_runners
check_tracks
xdotool key a
ends_on "a key"
check_pointer_on 1 6 0

# ---------------------------------------------------------------- three, of other sizes, one below

new_screen 3200 1080 1280x720+0+0 1920x1080+1280+0 1280x360+0+720
W=3200 H=1080
xdotool mousemove 640 360
start_scene
check_left_runners
check_tracks
xdotool key Escape
ends_on "Escape"
check_pointer_on 1 0 -6
check_pointer_on 2 -6 0

echo "monitors end to end: ok"
