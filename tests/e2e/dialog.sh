#!/usr/bin/env bash
# The configuration dialog end to end, as a person uses it: zemtor /c on a
# real X server (Xvfb) through the SDL driver, driven with xdotool. It opens
# the dialog on a settings file, changes a speed and a direction, turns every
# tab (taking a screenshot of each), asks for the missing help file, presses
# OK and checks the file on disk; then, with the settings folder read-only,
# sees the error box, finds the file as it was and the dialog still open.
# Prints the time from start to the dialog on screen and its idle CPU.
#
# Usage: dialog.sh BUILD_DIR   (screenshots go to BUILD_DIR/e2e-dialog-tabN.png)
set -euo pipefail

build=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
exe=$build/zemtor
need_programs "$exe"
need_tools Xvfb xdotool xwininfo import convert

work=$E2E_TMP
app_pid=""

# A display of our own; the second run connects as another user.
start_xvfb 1024 768 -ac

# The geometry of the top-level window whose name is exactly $1: "W H X Y".
window_geometry() {
    local line geo
    line=$(xwininfo -root -tree | grep -F "\"$1\":" | head -1) || return 1
    geo=$(echo "$line" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1)
    [ -n "$geo" ] || return 1
    echo "$geo" | sed 's/[x+]/ /g'
}
box_shown() { window_geometry "Zemtor11_32" >/dev/null; }
# Clicks the one button of the message box.
dismiss_box() {
    local w h x y
    read -r w h x y < <(window_geometry "Zemtor11_32")
    xdotool mousemove $((x + w / 2)) $((y + h - 27)) click 1
    wait_until "the message box to go" eval '! box_shown' 
}

# The dialog's client area starts under its 19-pixel menu bar.
MENU=19
dialog_up() { window_geometry "Configuracion v12_32" >/dev/null; }
find_dialog() {
    local w h
    read -r w h WX WY < <(window_geometry "Configuracion v12_32")
    [ "$w" = 538 ] && [ "$h" = $((420 + MENU)) ] || fail "dialog window is ${w}x${h}, not 538x$((420 + MENU))"
    CX=$WX
    CY=$((WY + MENU))
}
# Clicks at a point of the client area. Input is handled in order: a click
# needs no pause before the next one, only a wait before its result is looked at.
click_at() { xdotool mousemove $((CX + $1)) $((CY + $2)) click 1; }
# Controls, in client coordinates, from the dialog's layout.
NB_X=272; NB_Y=148            # the notebook; its pages lie 4 right and 24 down
# Only the tab in front reaches the notebook's top row, in white.
tab_in_front() { [ "$(pixel $((CX + NB_X + 2 + $1 * 42 + 21)) $((CY + NB_Y)))" = FFFFFF ]; }
click_tab() {   # tab 0..5
    click_at $((NB_X + 2 + $1 * 42 + 21)) $((NB_Y + 10))
    wait_until "tab $(($1 + 1)) to come to the front" tab_in_front "$1"
}
click_spin_up() { click_at $((NB_X + 4 + 160 + 61 - 2 - 8)) $((NB_Y + 24 + 200 + 5)); }
click_right_arrow() { click_at $((NB_X + 4 + 188 + 14)) $((NB_Y + 24 + 44 + 12)); }
click_ok() { click_at $((430 + 46)) $((24 + 12)); }
ok_face_drawn() { [ "$(pixel $((CX + 432)) $((CY + 40)))" = C0C0C0 ]; }

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# ---------------------------------------------------------------- composing and saving

cfg=$work/config
mkdir -p "$cfg/zemtor"
printf '[Tren1]\nTitular=269\nComposicion=9000,,J,\nDireccion=Izquierda\nVelocidad=2\n[Tren3]\nDireccion=Derecha\nVelocidad=4\n[Tren4]\nVelocidad=9\nDireccion=derecha\n' \
    >"$cfg/zemtor/Zemtor.INI"

start=$(date +%s%N)
XDG_CONFIG_HOME=$cfg "$exe" /c &
app_pid=$!
track "$app_pid"
wait_until "the dialog window to come up" dialog_up
mapped=$(date +%s%N)
find_dialog
wait_until "the dialog to be drawn" ok_face_drawn
drawn=$(date +%s%N)
echo "time from start to the dialog on screen: window mapped after $(((mapped - start) / 1000000)) ms," \
     "seen drawn after $(((drawn - start) / 1000000)) ms"

# Idle: nothing moves, nothing should run (a period to measure over, not a wait).
before=$(cpu_ticks "$app_pid")
sleep 5
after=$(cpu_ticks "$app_pid")
echo "CPU while idle for 5 s: $((after - before)) ticks of $(getconf CLK_TCK) per second"

click_spin_up                    # speed 2 -> 3
xdotool key Up                   # and 4 with the key: the box has the focus
click_right_arrow                # direction: right
for tab in 0 1 2 3 4 5; do
    click_tab "$tab"
    import -window root -crop "538x$((420 + MENU))+$WX+$WY" "$build/e2e-dialog-tab$((tab + 1)).png"
done
cmp -s "$build/e2e-dialog-tab1.png" "$build/e2e-dialog-tab2.png" && fail "tabs 1 and 2 look the same"

# Help from the keyboard: the help file is not there, and a box says which.
xdotool key F10 Down Return
wait_until "a message box for the missing help file" box_shown
dismiss_box

click_ok
wait_ended "$app_pid" "OK to end the program"
[ "$RC" -eq 0 ] || fail "zemtor ended with exit code $RC"
app_pid=""
ini=$(cat "$cfg/zemtor/Zemtor.INI")
expect_slot() {
    local section=$1 body=$2
    echo "$ini" | awk -v s="[$section]" '$0 == s { on = 1; next } /^\[/ { on = 0 } on' >"$work/got"
    printf '%b' "$body" >"$work/want"
    cmp -s "$work/got" "$work/want" || fail "$section is $(cat "$work/got"), not $(cat "$work/want")"
}
expect_slot Tren1 'Titular=269\nDT=\nComposicion=9000,,J,\nDireccion=Derecha\nVelocidad=4\n'
expect_slot Tren2 'Titular=\nDT=\nComposicion=\nDireccion=Izquierda\nVelocidad=1\n'
expect_slot Tren3 'Titular=\nDT=\nComposicion=\nDireccion=Derecha\nVelocidad=4\n'
expect_slot Tren4 'Titular=\nDT=\nComposicion=\nDireccion=Izquierda\nVelocidad=5\n'

# ---------------------------------------------------------------- a folder that cannot be written

# Root writes into read-only folders: the program then runs as nobody.
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown -R nobody:nogroup "$work"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 755 "$work"
chmod 555 "$cfg/zemtor"
cp "$cfg/zemtor/Zemtor.INI" "$work/before.ini"
(cd "$work" && exec "${as_user[@]}" env HOME="$work" XDG_CONFIG_HOME="$cfg" "$exe" /c) &
app_pid=$!
track "$app_pid"
wait_until "the dialog window to come up (second run)" dialog_up
find_dialog
wait_until "the dialog to be drawn (second run)" ok_face_drawn
click_right_arrow                 # already right: stays right
click_tab 1
click_right_arrow                 # tab 2: right now
click_ok
wait_until "an error box for the failed save" box_shown
import -window root "$build/e2e-dialog-error.png"
# From the keyboard this time: OK has the focus.
xdotool key Return
wait_until "the error box to go on Return" eval '! box_shown'
process_running "$app_pid" || fail "the dialog closed after the failed save"
cmp -s "$work/before.ini" "$cfg/zemtor/Zemtor.INI" || fail "the failed save changed the file"
[ "$(ls -A "$cfg/zemtor")" = Zemtor.INI ] || fail "the failed save left files behind: $(ls -A "$cfg/zemtor")"

# Writable again, OK saves what the dialog still holds.
chmod 755 "$cfg/zemtor"
click_ok
wait_ended "$app_pid" "OK to end the program (second run)"
[ "$RC" -eq 0 ] || fail "zemtor ended with exit code $RC (second run)"
app_pid=""
ini=$(cat "$cfg/zemtor/Zemtor.INI")
expect_slot Tren2 'Titular=\nDT=\nComposicion=\nDireccion=Derecha\nVelocidad=1\n'
echo "dialog end to end: ok"
