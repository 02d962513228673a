#!/usr/bin/env bash
# The scene started by idle time on Wayland (sway headless): swayidle's
# `timeout N 'zemtor /s'` shows it once the seat has been idle, and a key
# ends it; zemtor --idle MINUTES (one process) shows it after that much idle
# time, and again after the next one, ends a scene on a key and waits
# asleep in between, and ends by SIGTERM, in the wait as in a scene; a
# compositor that tells no idle time (Weston headless), or none at all, is
# one line and exit code 1.
#
# --idle 0.1 (6 s) keeps the run short: the option takes minutes with
# decimals, as a user may give them.
#
# Usage: idle.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
zemtor="$build/zemtor"
wlinput="$build/tests/wlinput"
need_tools swayidle convert
need_programs "$zemtor" "$wlinput"

tmp=$E2E_TMP
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../data/scene/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
unset DISPLAY  # SDL takes Wayland, as on a Wayland desktop without Xwayland
show_on_fail "$tmp/err"

# The colour of (x, y) in a shot, as RRGGBB.
shot_pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr A-F a-f; }

# HEADLESS-1 shows the scene: the rails of track 1 across, black between
# the tracks where sway's background and bar would be.
scene_shown() {
  output_shot HEADLESS-1 "$tmp/shot.png"
  [ "$(shot_pixel "$tmp/shot.png" 4 4)" = 000000 ] && [ "$(shot_pixel "$tmp/shot.png" 400 80)" = 000000 ] &&
    [ "$(shot_pixel "$tmp/shot.png" 400 54)" != 000000 ]
}
# The desktop again: the bar and the background.
desktop_shown() {
  output_shot HEADLESS-1 "$tmp/shot.png"
  [ "$(shot_pixel "$tmp/shot.png" 4 4)" = 285577 ] && [ "$(shot_pixel "$tmp/shot.png" 400 80)" = 3f3f3f ]
}
alive() {  # PID WHAT
  process_running "$1" || fail "$2"
}

start_sway 800x600
show_on_fail "$tmp/sway.log"
start_wlinput "$wlinput"

# ---------------------------------------------------------------- swayidle

# swayidle runs the command in a process of its own: it says which.
swayidle -w timeout 1 "echo \$\$ >'$tmp/idle-pid'; exec '$zemtor' /s 2>>'$tmp/err'" >"$tmp/swayidle.log" 2>&1 &
spid=$!
track "$spid"
show_on_fail "$tmp/swayidle.log"
wait_until "swayidle to start zemtor /s after 1 s of idle time" file_written "$tmp/idle-pid"
zpid=$(cat "$tmp/idle-pid")
track "$zpid"
wait_until "the scene from swayidle to show" scene_shown
alive "$zpid" "the scene from swayidle ended by itself"
wl_input key a
wait_until "the scene from swayidle to end on a key" process_ended "$zpid"
# Before swayidle's next second of idle time starts another.
_e2e_end "$spid"
wait_until "the desktop after the scene from swayidle" desktop_shown
# It ended in order, not by a crash: nothing said.
[ ! -s "$tmp/err" ] || fail "zemtor /s from swayidle said: $(cat "$tmp/err")"

# ---------------------------------------------------------------- --idle

: >"$tmp/err"
"$zemtor" --idle 0.1 2>"$tmp/err" &
ipid=$!
track "$ipid"
wait_until "zemtor --idle to show the scene after its idle time" scene_shown
alive "$ipid" "zemtor --idle ended with its scene"
wl_input key a
wait_until "the scene of zemtor --idle to end on a key" desktop_shown
alive "$ipid" "zemtor --idle ended after its scene instead of waiting again"
# Waiting, it sleeps in poll() on the compositor's connection, and its scene
# is gone with its threads: one thread left.
asleep() { grep -q poll "/proc/$ipid/wchan" && [ "$(ls "/proc/$ipid/task" | wc -l)" -eq 1 ]; }
wait_until "zemtor --idle to sleep in poll() between scenes" asleep
wait_until "zemtor --idle to show the scene after the second idle time" scene_shown
wl_input key Escape
wait_until "the second scene to end on a key" desktop_shown
alive "$ipid" "zemtor --idle ended after its second scene"
wait_until "zemtor --idle to sleep between scenes again" asleep
# SIGTERM in the wait ends it in order, by that signal.
kill -TERM "$ipid"
wait_ended "$ipid" "zemtor --idle to end on SIGTERM in its wait"
[ "$RC" -eq $((128 + 15)) ] || fail "zemtor --idle ended with $RC on SIGTERM in its wait, not by the signal"
[ ! -s "$tmp/err" ] || fail "zemtor --idle said: $(cat "$tmp/err")"

# And SIGTERM in a scene ends the whole program, not only the scene.
"$zemtor" --idle 0.1 2>"$tmp/err" &
ipid=$!
track "$ipid"
wait_until "zemtor --idle to show the scene" scene_shown
kill -TERM "$ipid"
wait_ended "$ipid" "zemtor --idle to end on SIGTERM in a scene"
[ "$RC" -eq $((128 + 15)) ] || fail "zemtor --idle ended with $RC on SIGTERM in a scene, not by the signal"
wait_until "the desktop after SIGTERM" desktop_shown

# ---------------------------------------------------------------- without

# No Wayland display at all.
said=$(env -u WAYLAND_DISPLAY "$zemtor" --idle 5 2>&1) && fail "zemtor --idle without a display ended with 0"
[ "$(echo "$said" | wc -l)" -eq 1 ] && [[ $said == *"WAYLAND_DISPLAY is not set"* ]] ||
  fail "zemtor --idle without a display said: $said"
# A display that nobody answers on.
said=$(WAYLAND_DISPLAY=zwl-idle-nobody "$zemtor" --idle 5 2>&1) && fail "zemtor --idle on a dead display ended with 0"
[ "$(echo "$said" | wc -l)" -eq 1 ] && [[ $said == *"cannot connect to the Wayland display zwl-idle-nobody"* ]] ||
  fail "zemtor --idle on a display nobody answers said: $said"
# Weston headless offers neither protocol.
start_weston_headless 640 480
show_on_fail "$tmp/weston.log"
set +e
said=$("$zemtor" --idle 5 2>&1)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "zemtor --idle on Weston ended with $rc, not 1: $said"
[ "$(echo "$said" | wc -l)" -eq 1 ] && [[ $said == *"neither ext_idle_notify_v1 nor org_kde_kwin_idle"* ]] ||
  fail "zemtor --idle on Weston said: $said"
echo "idle: all passed"
