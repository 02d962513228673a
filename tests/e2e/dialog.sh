#!/usr/bin/env bash
# The configuration dialog end to end, as a person uses it: zemtor /c on a
# real X server (Xvfb) through the SDL driver, driven with xdotool. It opens
# the dialog on a settings file, changes a speed and a direction, turns every
# tab (taking a screenshot of each), asks for help (the help page goes to a
# stand-in xdg-open), presses OK and checks the file on disk; then, with no
# xdg-open at all, asks for help and gets a box, and with the settings folder
# read-only sees the error box, finds the file as it was and the dialog still
# open. The pointer shows the arrow over the dialog and over its box from the
# start, not the bare server's cross. Idle, the dialog does not wake at all.
# Prints the time from start to the dialog on screen.
#
# Usage: dialog.sh BUILD_DIR   (screenshots go to BUILD_DIR/e2e-dialog-tabN.png,
#                               the dialog with the pointer drawn in to
#                               BUILD_DIR/e2e-dialog-cursor.png)
set -euo pipefail

build=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
exe=$build/zemtor
probe=$build/tests/cursor_probe
need_programs "$exe" "$probe"
need_tools Xvfb xdotool xwininfo import convert

work=$E2E_TMP
app_pid=""

# A display of our own; the second run connects as another user.
start_xvfb 1024 768 -ac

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

# Every wake-up from a wait is a context switch of one of the program's threads.
wakeups() { cat "/proc/$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }'; }
asleep() {
    local stat
    stat=$(cat "/proc/$1/stat") || return 1
    stat=${stat##*) }
    [ "${stat:0:1}" = S ]
}

# The cursor the display shows is an arrow: shown, its hot spot (the tip) in
# the top-left quarter of its picture, and neither of the dialog's drag
# cursors. The server's own cross has its hot spot in the middle.
cursor_is_arrow() {
    local x y hx hy w h
    read -r x y hx hy w h < <("$probe" --save "$work/cursor.pam") || return 1
    [ "$("$probe")" = shown ] || return 1
    [ "$w,$h,$hx,$hy" != "20,23,0,0" ] && [ "$w,$h,$hx,$hy" != "21,21,10,10" ] &&
        [ $((4 * hx)) -lt "$w" ] && [ $((4 * hy)) -lt "$h" ]
}
# The server defines a window's cursor once the pointer is in it: the arrow
# must come then, without a drag or anything else.
expect_arrow() {  # WHERE
    local end=$(($(date +%s%N) + 5000000000))
    until cursor_is_arrow; do
        if [ "$(date +%s%N)" -ge "$end" ]; then
            local x y hx hy w h
            read -r x y hx hy w h < <("$probe" --save "$work/cursor.pam")
            fail "the cursor $1 is no arrow: ${w}x$h with its hot spot at ($hx, $hy)"
        fi
        sleep 0.05
    done
}

# ---------------------------------------------------------------- composing and saving

cfg=$work/config
mkdir -p "$cfg/zemtor"
printf '[Tren1]\nTitular=269\nComposicion=9000,,J,\nDireccion=Izquierda\nVelocidad=2\n[Tren3]\nDireccion=Derecha\nVelocidad=4\n[Tren4]\nVelocidad=9\nDireccion=derecha\n' \
    >"$cfg/zemtor/Zemtor.INI"

# The desktop's handler: a stand-in that writes down what it was given, one
# argument a line.
mkdir -p "$work/bin" "$work/nobin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > "$work/opened.part" && mv "$work/opened.part" "$work/opened"
EOF
chmod 755 "$work/bin/xdg-open"

# The pointer where the dialog will come up, in the middle of the screen: no
# movement tells the program where it is.
xdotool mousemove 512 300
start=$(date +%s%N)
PATH="$work/bin:$PATH" XDG_CONFIG_HOME=$cfg "$exe" /c &
app_pid=$!
track "$app_pid"
wait_until "the dialog window to come up" dialog_up
mapped=$(date +%s%N)
find_dialog
wait_until "the dialog to be drawn" ok_face_drawn
drawn=$(date +%s%N)
# A window manager is asked for a border and a caption bar, that can be moved,
# and nothing else: no buttons, no window menu, no resizing. Closing stays
# allowed, so a close from the desktop (Alt+F4) still reaches the dialog.
hints=$(frame_hints "Configuracion v12_32")
[ "$hints" = "0x3, 0x24, 0xa, 0x0, 0x0" ] ||
    fail "the dialog asks for the frame '$hints', not for 0x3, 0x24, 0xa (move, close; border and title)"
xprop -id "$(window_id "Configuracion v12_32")" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW ||
    fail "the dialog does not take WM_DELETE_WINDOW"
echo "time from start to the dialog on screen: window mapped after $(((mapped - start) / 1000000)) ms," \
     "seen drawn after $(((drawn - start) / 1000000)) ms"
expect_arrow "over the dialog as it comes up under the pointer"
xdotool mousemove $((CX + 200)) $((CY + 100))
expect_arrow "over the dialog's catalogue"
read -r px py hx hy _ _ < <("$probe" --save "$work/cursor.pam")
import -window root -crop "538x$((420 + MENU))+$WX+$WY" +repage "$work/dialog.png"
convert "$work/dialog.png" "$work/cursor.pam" -geometry "+$((px - hx - WX))+$((py - hy - WY))" -composite \
    "$build/e2e-dialog-cursor.png"

# Idle: nothing moves, so nothing may wake the program, neither a driver that
# polls nor a timer left running. Counted over a second (a period measured
# over, not a wait): a timer of any period is dialog_test's to find.
wait_until "the idle dialog to sleep" asleep "$app_pid"
before=$(wakeups "$app_pid")
sleep 1
woke=$(($(wakeups "$app_pid") - before))
[ "$woke" -eq 0 ] || fail "the idle dialog woke $woke times in a second"

click_spin_up                    # speed 2 -> 3
xdotool key Up                   # and 4 with the key: the box has the focus
click_right_arrow                # direction: right
for tab in 0 1 2 3 4 5; do
    click_tab "$tab"
    import -window root -crop "538x$((420 + MENU))+$WX+$WY" "$build/e2e-dialog-tab$((tab + 1)).png"
done
cmp -s "$build/e2e-dialog-tab1.png" "$build/e2e-dialog-tab2.png" && fail "tabs 1 and 2 look the same"

# Help from the keyboard: without the help file, the help page beside the
# program goes to the desktop's handler, as one argument, and no box comes.
xdotool key F10 Down Return
wait_until "the help page to reach xdg-open" file_written "$work/opened"
[ "$(cat "$work/opened")" = "$build/help/zemtor.html" ] ||
    fail "xdg-open was given $(cat "$work/opened"), not $build/help/zemtor.html"
box_shown && fail "a box came up although the help page was handed over"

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
(cd "$work" && exec "${as_user[@]}" env HOME="$work" PATH="$work/nobin" XDG_CONFIG_HOME="$cfg" "$exe" /c) &
app_pid=$!
track "$app_pid"
wait_until "the dialog window to come up (second run)" dialog_up
find_dialog
wait_until "the dialog to be drawn (second run)" ok_face_drawn

# No handler at all: a box says where the page is.
xdotool key F10 Down Return
wait_until "a box saying where the help page is" box_shown
# The box has its window menu and its close button, and no other.
hints=$(frame_hints "Zemtor11_32")
[ "$hints" = "0x3, 0x24, 0x1a, 0x0, 0x0" ] ||
    fail "the box asks for the frame '$hints', not for 0x3, 0x24, 0x1a (move, close; border, title, menu)"
import -window root "$build/e2e-dialog-help-box.png"
read -r bw bh bx by < <(window_geometry "Zemtor11_32")
xdotool mousemove $((bx + 20)) $((by + bh / 2))
expect_arrow "over the message box"
dismiss_box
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
