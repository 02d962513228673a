#!/usr/bin/env bash
# The scene on a wlroots desktop: sway headless with two outputs of other
# sizes and a bar, a keyboard and a pointer of our own on its seat
# (wlinput). zemtor /s covers each output, bar and all, with the scene a
# screen of that output's size shows, and is no window of sway's; a key
# ends it; movements of 5 pixels
# do not, one of 6 does; a full-screen window is still full screen after it;
# an output of scale 2 shows all six tracks at its buffer's resolution; an
# output that arrives while it runs gets its scene; and after a virtual
# keyboard with a keymap of its own has come and gone (wtype), a new scene
# starts and ends on a key, through the driver the program picks and
# through SDL's (ZEMTOR_DRIVER=sdl).
#
# Usage: sway.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
zemtor="$build/zemtor"
wlinput="$build/tests/wlinput"
need_tools sway swaymsg grim wtype foot jq convert compare
need_programs "$zemtor" "$wlinput"

tmp=$E2E_TMP
zpid=""
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../data/scene/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
show_on_fail "$tmp/err" "$tmp/sway.log" "$tmp/why-not"

# HEADLESS-3 is made while a scene runs (swaymsg create_output).
SWAY_CONFIG="output HEADLESS-3 mode 640x480 position 1824 0"
start_sway 800x600 1024x768
start_wlinput "$wlinput"
# The layout's size, for absolute moves of the pointer in its pixels.
LAYOUT_W=1824 LAYOUT_H=768

# ---------------------------------------------------------------- helpers

# WxH of an output's buffer (its mode), as grim reads it.
buffer_size() { sway_outputs | awk -v o="$1" '$1 == o { print $2 }'; }

# The number of pixels of rows [y, y + h) that differ between two pictures.
differ() {  # A B Y H
  local w
  w=$(convert "$1" -format %w info:)
  convert "$1" -crop "${w}x$4+0+$3" +repage "$tmp/crop-a.png"
  convert "$2" -crop "${w}x$4+0+$3" +repage "$tmp/crop-b.png"
  compare -metric AE "$tmp/crop-a.png" "$tmp/crop-b.png" null: 2>&1 || true
}

# What of the scene stands still, on the output as on the headless
# snapshot of a screen of its buffer's size: each track's overhead line, its
# rails and the black rows below them, for every track the output has room
# for; and the bar's pixel is gone. What differs goes to why-not.
still_parts_as_snapshot() {  # OUTPUT
  local out=$1 size h k top n=0
  size=$(buffer_size "$out")
  h=${size#*x}
  output_shot "$out" "$tmp/$out.png"
  local ref=$tmp/ref-$size.png
  [ -s "$ref" ] || "$zemtor" /s --snapshot="$ref" --screen="$size" || fail "no headless snapshot of $size"
  [ "$(convert "$tmp/$out.png" -format %wx%h info:)" = "$size" ] || {
    echo "$out: a shot of $(convert "$tmp/$out.png" -format %wx%h info:), not $size" >"$tmp/why-not"
    return 1
  }
  for k in 1 2 3 4 5 6; do
    top=$(((k - 1) * 100))
    [ $((top + 100)) -le "$h" ] || break
    n=$k
    [ "$(differ "$tmp/$out.png" "$ref" "$top" 1)" = 0 ] ||
      { echo "$out, track $k: overhead line not as on a screen of $size" >"$tmp/why-not"; return 1; }
    [ "$(differ "$tmp/$out.png" "$ref" $((top + 51)) 7)" = 0 ] ||
      { echo "$out, track $k: rails not as on a screen of $size" >"$tmp/why-not"; return 1; }
    [ "$(differ "$tmp/$out.png" "$ref" $((top + 58)) 42)" = 0 ] ||
      { echo "$out, track $k: rows below it not as on a screen of $size" >"$tmp/why-not"; return 1; }
  done
  SHOWN_TRACKS=$n
  [ "$(output_pixel "$out" 4 4)" != 285577 ] || { echo "$out: the bar shows" >"$tmp/why-not"; return 1; }
}

# Every output named shows the scene; fails at once when the program ends.
scene_on() {  # OUTPUT...
  local o
  process_running "$zpid" || fail "the scene ended: $(cat "$tmp/err")"
  for o; do still_parts_as_snapshot "$o" || return 1; done
}
wait_scene_on() {  # OUTPUT...
  wait_until "the scene on $* (why-not: what was last seen)" scene_on "$@"
}

# The scene goes on: three new pictures on OUTPUT, the program running.
scene_goes_on() {  # OUTPUT WHAT
  local last now seen=0 end=$(($(date +%s%N) + E2E_DEADLINE * 1000000000))
  last=$(grim -o "$1" - | md5sum)
  while [ "$seen" -lt 3 ]; do
    process_running "$zpid" || fail "the scene ended on $2: $(cat "$tmp/err")"
    [ "$(date +%s%N)" -lt "$end" ] || fail "the scene stopped drawing after $2"
    now=$(grim -o "$1" - | md5sum)
    if [ "$now" != "$last" ]; then seen=$((seen + 1)); last=$now; fi
  done
  process_running "$zpid" || fail "the scene ended on $2: $(cat "$tmp/err")"
}

start_scene() {  # [ENV...]
  : >"$tmp/err"
  env "$@" "$zemtor" /s 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
}

ends_on() {  # WHAT
  wait_ended "$zpid" "the scene to end on $1"
  zpid=""
  [ "$RC" -eq 0 ] || fail "exit code $RC after $1: $(cat "$tmp/err")"
  [ ! -s "$tmp/err" ] || fail "it said something on stderr after $1"
}

# ---------------------------------------------------------------- the checks

# Each output at its own size, the bar covered; every pixel of each as the
# headless snapshot of a screen of its size after as many ticks (the train
# of track 4 runs right at speed 1: where its front stands tells the
# ticks); a key ends it.
train_on_track_4() {  # OUTPUT
  output_shot "$1" "$tmp/track4.png"
  [ "$(row_span "$tmp/track4.png" 326)" != none ]
}
check_scene_and_key() {
  start_scene
  wait_scene_on HEADLESS-1 HEADLESS-2
  # Overlay surfaces, not windows: sway's tree of windows has none of it.
  swaymsg -t get_tree -r | jq -e --argjson p "$zpid" '[.. | objects | select(.pid? == $p)] | length == 0' \
    >/dev/null || fail "the scene is a window of sway's: $(swaymsg -t get_tree -r | jq -c "[.. | objects | select(.pid? == $zpid) | .name]")"
  local o
  mkdir -p "$tmp/pictures"
  for o in HEADLESS-1 HEADLESS-2; do
    wait_until "the train of track 4 on $o" train_on_track_4 "$o"
    SCENE_SHOT="output_shot $o" scene_as_linux "sway-$o" "$zemtor" "$tmp/cfg" 326 right "$tmp/pictures"
  done
  wl_input key a
  ends_on "a key"
  echo "ok: a scene on each output as on a screen of its size, the bar covered; a key ends it"
}

# The pointer put in the middle of HEADLESS-1 before the scene starts:
# movements of 5 pixels there and back leave it, one of 6 ends it.
check_pointer() {
  wl_input to 400 300 "$LAYOUT_W" "$LAYOUT_H"
  start_scene
  wait_scene_on HEADLESS-1 HEADLESS-2
  wl_input move 5 0
  wl_input move -5 0
  wl_input move 0 5
  scene_goes_on HEADLESS-1 "movements of 5 pixels"
  wl_input move 6 0
  ends_on "a movement of 6 pixels"
  echo "ok: movements of 5 pixels leave the scene, one of 6 ends it"
}

# A terminal full screen on HEADLESS-1 before the scene is so after it.
fullscreen_foot() {
  swaymsg -t get_tree -r | jq -e '[.. | objects | select(.app_id? == "zwl-test-foot")] | .[0].fullscreen_mode == 1' \
    >/dev/null
}
check_fullscreen_window() {
  swaymsg focus output HEADLESS-1 >/dev/null
  foot --app-id=zwl-test-foot --fullscreen -- sleep infinity >"$tmp/foot.log" 2>&1 &
  local foot=$!
  track "$foot"
  show_on_fail "$tmp/foot.log"
  wait_until "foot to be full screen" fullscreen_foot
  start_scene
  wait_scene_on HEADLESS-1 HEADLESS-2
  wl_input key a
  ends_on "a key over a full-screen window"
  fullscreen_foot || fail "the full-screen window is not full screen after the scene"
  kill "$foot"
  wait "$foot" 2>/dev/null || true
  echo "ok: a full-screen window stays full screen"
}

# HEADLESS-2 at scale 2: its buffer keeps 1024x768 pixels, and the scene
# shows there as on a screen of 1024x768, all six tracks.
check_scale_2() {
  swaymsg output HEADLESS-2 scale 2 >/dev/null
  scaled() { sway_outputs | grep -qx 'HEADLESS-2 1024x768 2'; }
  wait_until "HEADLESS-2 to have scale 2" scaled
  start_scene
  wait_scene_on HEADLESS-1 HEADLESS-2
  [ "$SHOWN_TRACKS" = 6 ] || fail "HEADLESS-2 at scale 2 shows $SHOWN_TRACKS tracks"
  wl_input key a
  ends_on "a key"
  swaymsg output HEADLESS-2 scale 1 >/dev/null
  echo "ok: an output of scale 2 shows all six tracks at its buffer's resolution"
}

# An output made while the scene runs gets a scene of its own size.
check_new_output() {
  start_scene
  wait_scene_on HEADLESS-1 HEADLESS-2
  swaymsg create_output >/dev/null
  arrived() { sway_outputs | grep -q '^HEADLESS-3 640x480 '; }
  wait_until "HEADLESS-3 to arrive" arrived
  wait_scene_on HEADLESS-3
  wl_input key a
  ends_on "a key"
  echo "ok: an output that arrives gets its scene"
}

# wtype's keyboard, with a keymap of its own, types a key and goes; a new
# scene then starts, and a key of ours ends it.
check_after_wtype() {  # WHO [ENV...]
  local who=$1
  shift
  wtype a
  start_scene "$@"
  wait_scene_on HEADLESS-1
  wl_input key a
  ends_on "a key after wtype ($who)"
  echo "ok: after wtype, the scene starts and ends on a key ($who)"
}

check_scene_and_key
check_pointer
check_fullscreen_window
check_scale_2
check_new_output
check_after_wtype "the driver the program picks"
check_after_wtype "SDL's driver" ZEMTOR_DRIVER=sdl
echo "sway end to end: ok"
