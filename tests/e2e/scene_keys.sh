#!/usr/bin/env bash
# While the scene runs the keys and the clicks are its own: another program
# that sets the focus to a window of its own (or raises one over the scene)
# gets none of them, and every key ends the scene; when it ends, the focus
# is back where it was before, not None, so that keys reach that window
# again (to PointerRoot where that window has gone). Another program holding
# the keyboard and the pointer delays the scene's hold for up to a second,
# and after that the scene runs without it and says so in one line.
#
# Usage: scene_keys.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
zemtor="$build/zemtor"
xwindow="$build/tests/xwindow"
need_tools Xvfb xdotool xwininfo import
need_programs "$zemtor" "$xwindow"

tmp=$E2E_TMP
zpid=""
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../data/scene/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
show_on_fail "$tmp/err" "$tmp/rec" "$tmp/grab"

# ---------------------------------------------------------------- helpers

focus_is() { [ "$("$xwindow" focus)" = "$1" ]; }
held_by_another() { "$xwindow" grabbed; }
said() { grep -q "$1" "$2" 2>/dev/null; }

start_scene() {
  : >"$tmp/err"
  "$zemtor" /s 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_window '^Salvapantallas$' "the scene window to come up"
}

# The scene up and holding the keyboard and the pointer.
start_holding_scene() {
  start_scene
  wait_until "the scene to hold the keyboard and the pointer" held_by_another
}

# A window of another program that prints the keys and clicks it gets.
start_recorder() {
  "$xwindow" record 200x100+0+0 >"$tmp/rec" &
  track $!
  wait_until "the recording window" file_written "$tmp/rec"
  rec=$(head -n 1 "$tmp/rec")
}
# What it got, one line each.
recorded() { tail -n +2 "$tmp/rec"; }
# A key sent now reaches it: once that key is in, everything sent before
# it has been told too.
key_reaches_recorder() {  # KEY
  xdotool key "$1"
  wait_until "the key $1 to reach the recording window" said "^key $1\$" "$tmp/rec"
}

under_pointer_is() {  # WINDOW
  local window
  window=$(xdotool getmouselocation | grep -o 'window:[0-9]*') || return 1
  [ "${window#window:}" = "$(($1))" ]
}

# ---------------------------------------------------------------- no window had the focus

start_xvfb 800 600
# A new server gives the focus to the window under the pointer.
focus_is pointerroot || fail "a new server's focus is $("$xwindow" focus), not PointerRoot"
xdotool mousemove 400 300
start_holding_scene
xdotool key a
scene_ends_on "$zpid" "a key, held" "$tmp/err"
focus_is pointerroot || fail "after the scene the focus is $("$xwindow" focus), not PointerRoot again"

# ---------------------------------------------------------------- a window had it

start_recorder
xdotool windowfocus "$rec"
wait_until "the recording window to have the focus" focus_is "$rec"
key_reaches_recorder x
start_holding_scene
xdotool key a
scene_ends_on "$zpid" "a key, held" "$tmp/err"
focus_is "$rec" || fail "after the scene the focus is $("$xwindow" focus), not the window that had it before"
key_reaches_recorder b
[ "$(recorded | tr '\n' ' ')" = "key x key b " ] || fail "the recording window got: $(recorded | tr '\n' ' ')"

# ---------------------------------------------------------------- another program takes the focus

# The pointer over the recording window, which comes up over the scene and
# takes the focus while it runs, as a notification or a chat window would.
xdotool mousemove 100 50
start_holding_scene
xdotool windowraise "$rec"
wait_until "the recording window to be over the scene, under the pointer" under_pointer_is "$rec"
xdotool windowfocus "$rec"
wait_until "the recording window to take the focus" focus_is "$rec"
xdotool click 1
scene_goes_on "$zpid" "a click on the window over it"
t0=$(date +%s%N)
xdotool key s
scene_ends_on "$zpid" "a key with the focus elsewhere" "$tmp/err"
echo "the scene ended $((($(date +%s%N) - t0) / 1000000)) ms after the key"
key_reaches_recorder y
[ "$(recorded | tr '\n' ' ')" = "key x key b key y " ] ||
  fail "while the scene ran the other window got: $(recorded | tr '\n' ' ')"

# ---------------------------------------------------------------- that window gone meanwhile

"$xwindow" record 100x100+300+300 >"$tmp/rec2" &
r2pid=$!
track "$r2pid"
wait_until "a second recording window" file_written "$tmp/rec2"
rec2=$(head -n 1 "$tmp/rec2")
xdotool windowfocus "$rec2"
wait_until "the second window to have the focus" focus_is "$rec2"
start_holding_scene
kill -TERM "$r2pid"
wait "$r2pid" 2>/dev/null || true
window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }
wait_until "the second window to go" window_gone "$rec2"
xdotool key a
scene_ends_on "$zpid" "a key, the window that had the focus gone" "$tmp/err"
focus_is pointerroot || fail "with the window that had it gone, the focus is $("$xwindow" focus), not PointerRoot"

# ---------------------------------------------------------------- another program holds them

xdotool windowfocus "$rec"
"$xwindow" grab >"$tmp/grab" &
gpid=$!
track "$gpid"
wait_until "the other program to hold the keyboard and the pointer" said '^grabbed$' "$tmp/grab"
start_scene
wait_until "the scene to say it runs without holding them" said "held by another program" "$tmp/err"
scene_goes_on "$zpid" "running without holding the keyboard"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "more than one line on stderr"
grep -qx "zemtor: the keyboard and the pointer are held by another program: the screensaver runs without holding them" \
  "$tmp/err" || fail "not the line that says why"
kill -TERM "$gpid"
wait "$gpid" 2>/dev/null || true
# The other program gone, the scene's window has the focus it took.
xdotool key a
wait_ended "$zpid" "the scene to end on a key once nobody holds the keyboard"
[ "$RC" -eq 0 ] || fail "exit code $RC"
zpid=""

# One that lets go within the second: the scene takes them, and says nothing.
"$xwindow" grab until-map >"$tmp/grab" &
track $!
wait_until "the other program to hold the keyboard and the pointer" said '^grabbed$' "$tmp/grab"
start_scene
wait_until "the other program to let go as the scene came up" said '^released$' "$tmp/grab"
wait_until "the scene to hold the keyboard and the pointer after it" held_by_another
xdotool key a
scene_ends_on "$zpid" "a key, held after a wait" "$tmp/err"

echo "scene keys end to end: ok"
