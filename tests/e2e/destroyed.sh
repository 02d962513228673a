#!/usr/bin/env bash
# A window of ours destroyed by another program (as xdotool's windowclose or
# xkill's gentler cousins do): the scene's, the dialog's, and the dialog's
# with its message box up. The program ends as when that window is closed:
# exit code 0, the settings file as it was (the dialog saves nothing), and on
# stderr one line that names the window and nothing else. The message box
# destroyed alone closes as the box: the dialog goes on, and OK still saves.
#
# Usage: destroyed.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
zemtor=$build/zemtor
xwindow=$build/tests/xwindow
need_programs "$zemtor" "$xwindow"
need_tools Xvfb xdotool xwininfo

mkdir -p "$E2E_TMP/cfg/zemtor" "$E2E_TMP/nobin"
ini=$E2E_TMP/cfg/zemtor/Zemtor.INI
cp "$here/../data/settings/six-trains.ini" "$ini"
cp "$ini" "$E2E_TMP/before.ini"
export XDG_CONFIG_HOME=$E2E_TMP/cfg
err=$E2E_TMP/err

start_xvfb 1024 768

DIALOG="Configuracion v12_32"
BOX="Zemtor11_32"
# Mapped, not only made: SDL waits to see a window it shows mapped.
window_up() { window_visible "^$1\$"; }
box_shown() { window_up "$BOX"; }
# The dialog's client area starts under its 19-pixel menu bar; OK lies at
# (476, 36) in it.
click_ok() {
  local w h x y
  read -r w h x y < <(window_geometry "$DIALOG")
  xdotool mousemove $((x + 476)) $((y + 19 + 36)) click 1
}
# Help without the help file and without a desktop handler: a box says where
# the page is.
open_box() {
  xdotool key F10 Down Return
  wait_until "the box saying where the help page is" box_shown
}

start() {  # MODE WINDOW-NAME [ARGS...]
  local mode=$1
  shift
  : >"$err"
  PATH=$E2E_TMP/nobin "$zemtor" "$mode" "${@:2}" 2>"$err" &
  zpid=$!
  track "$zpid"
  wait_until "the window \"$1\" to come up" window_up "$1"
}

destroy() {  # WINDOW-NAME
  "$xwindow" destroy "$(window_id "$1")"
}

ends_quietly() {  # WHAT WINDOW-NAME
  wait_ended "$zpid" "zemtor to end after $1"
  [ "$RC" -eq 0 ] || fail "$1: exit code $RC ($(cat "$err"))"
  local want="zemtor: the window \"$2\" was destroyed by another program"
  [ "$(cat "$err")" = "$want" ] || fail "$1: stderr holds '$(cat "$err")', not '$want'"
  echo "$1: ended with 0, and said so in one line"
}

start /s Salvapantallas
destroy Salvapantallas
ends_quietly "the scene's window destroyed" Salvapantallas
# Scaled, where the X server enlarges what the scene draws.
start /s Salvapantallas --scale 2
destroy Salvapantallas
ends_quietly "the scene's window at scale 2 destroyed" Salvapantallas

start /c "$DIALOG"
destroy "$DIALOG"
ends_quietly "the dialog's window destroyed" "$DIALOG"
cmp -s "$ini" "$E2E_TMP/before.ini" || fail "the dialog destroyed changed the settings file"

start /c "$DIALOG"
open_box
destroy "$DIALOG"
ends_quietly "the dialog's window destroyed under its box" "$DIALOG"
cmp -s "$ini" "$E2E_TMP/before.ini" || fail "the dialog destroyed under its box changed the settings file"

start /c "$DIALOG"
open_box
destroy "$BOX"
wait_until "the destroyed box to be gone" eval '! window_geometry "$BOX" >/dev/null'
process_running "$zpid" || fail "the box destroyed ended the program"
rm "$ini"  # read already: OK writes it anew
click_ok
wait_ended "$zpid" "OK to end the program after the box was destroyed"
[ "$RC" -eq 0 ] || fail "OK after the box was destroyed: exit code $RC ($(cat "$err"))"
cmp -s "$ini" "$E2E_TMP/before.ini" || fail "OK after the box was destroyed did not save the six trains"
want="zemtor: the window \"$BOX\" was destroyed by another program"
[ "$(cat "$err")" = "$want" ] || fail "the box destroyed: stderr holds '$(cat "$err")', not '$want'"
echo "the box destroyed: the dialog went on and OK saved"
