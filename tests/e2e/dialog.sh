#!/usr/bin/env bash
# The configuration dialog end to end, as a person uses it: zemtor /c on a
# real X server (Xvfb) through the SDL driver, driven with xdotool. It opens
# the dialog on a settings file, changes a speed and a direction, turns every
# tab (taking a screenshot of each), asks for help (the help page goes to a
# stand-in xdg-open), presses OK and checks the file on disk; then, with no
# xdg-open at all, asks for help and gets a box, and with the settings folder
# read-only sees the error box, finds the file as it was and the dialog still
# open.
# Prints the time from start to the dialog on screen and its idle CPU.
#
# Usage: dialog.sh BUILD_DIR   (screenshots go to BUILD_DIR/e2e-dialog-tabN.png)
set -euo pipefail

build=$(cd "$1" && pwd)
exe=$build/zemtor
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$exe" ] || fail "no zemtor executable in $build"
for tool in Xvfb xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own; Xvfb says which number it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -ac -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

# The pixel colour at screen (x, y) as RRGGBB.
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#'; }

# Waits until a command succeeds (5 s at most).
wait_for() {
    for _ in $(seq 250); do "$@" && return 0; sleep 0.02; done
    return 1
}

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
    wait_for bash -c '! xwininfo -root -tree | grep -qF "\"Zemtor11_32\":"' || fail "the message box did not go"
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
# Clicks at a point of the client area.
click_at() { xdotool mousemove $((CX + $1)) $((CY + $2)) click 1; sleep 0.15; }
# Controls, in client coordinates, from the dialog's layout.
NB_X=272; NB_Y=148            # the notebook; its pages lie 4 right and 24 down
# Only the tab in front reaches the notebook's top row, in white.
tab_in_front() { [ "$(pixel $((CX + NB_X + 2 + $1 * 42 + 21)) $((CY + NB_Y)))" = FFFFFF ]; }
click_tab() {   # tab 0..5
    click_at $((NB_X + 2 + $1 * 42 + 21)) $((NB_Y + 10))
    wait_for tab_in_front "$1" || fail "tab $(($1 + 1)) did not come to the front"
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

# The desktop's handler: a stand-in that writes down what it was given, one
# argument a line.
mkdir -p "$work/bin" "$work/nobin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > "$work/opened.part" && mv "$work/opened.part" "$work/opened"
EOF
chmod 755 "$work/bin/xdg-open"

start=$(date +%s%N)
PATH="$work/bin:$PATH" XDG_CONFIG_HOME=$cfg "$exe" /c &
app_pid=$!
wait_for dialog_up || fail "no dialog window"
mapped=$(date +%s%N)
find_dialog
wait_for ok_face_drawn || fail "the dialog was not drawn"
drawn=$(date +%s%N)
echo "time from start to the dialog on screen: window mapped after $(((mapped - start) / 1000000)) ms," \
     "seen drawn after $(((drawn - start) / 1000000)) ms"

# Idle: nothing moves, nothing should run.
before=$(cpu_ticks "$app_pid")
sleep 5
after=$(cpu_ticks "$app_pid")
echo "CPU while idle for 5 s: $((after - before)) ticks of $(getconf CLK_TCK) per second"

click_spin_up                    # speed 2 -> 3
xdotool key Up; sleep 0.15       # and 4 with the key: the box has the focus
click_right_arrow                # direction: right
for tab in 0 1 2 3 4 5; do
    click_tab "$tab"
    import -window root -crop "538x$((420 + MENU))+$WX+$WY" "$build/e2e-dialog-tab$((tab + 1)).png"
done
cmp -s "$build/e2e-dialog-tab1.png" "$build/e2e-dialog-tab2.png" && fail "tabs 1 and 2 look the same"

# Help from the keyboard: without the help file, the help page beside the
# program goes to the desktop's handler, as one argument, and no box comes.
xdotool key F10 Down Return
wait_for test -s "$work/opened" || fail "the help item handed nothing to xdg-open"
[ "$(cat "$work/opened")" = "$build/help/zemtor.html" ] ||
    fail "xdg-open was given $(cat "$work/opened"), not $build/help/zemtor.html"
box_shown && fail "a box came up although the help page was handed over"

click_ok
wait_for bash -c "! kill -0 $app_pid 2>/dev/null" || fail "OK did not end the program"
wait "$app_pid" || fail "zemtor ended with an error"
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
wait_for dialog_up || fail "no dialog window (second run)"
find_dialog
wait_for ok_face_drawn || fail "the dialog was not drawn (second run)"

# No handler at all: a box says where the page is.
xdotool key F10 Down Return
wait_for box_shown || fail "no box when nothing can show the help page"
import -window root "$build/e2e-dialog-help-box.png"
dismiss_box
click_right_arrow                 # already right: stays right
click_tab 1
click_right_arrow                 # tab 2: right now
click_ok
wait_for box_shown || fail "no error box for the failed save"
import -window root "$build/e2e-dialog-error.png"
dismiss_box
kill -0 "$app_pid" 2>/dev/null || fail "the dialog closed after the failed save"
cmp -s "$work/before.ini" "$cfg/zemtor/Zemtor.INI" || fail "the failed save changed the file"
[ "$(ls -A "$cfg/zemtor")" = Zemtor.INI ] || fail "the failed save left files behind: $(ls -A "$cfg/zemtor")"

# Writable again, OK saves what the dialog still holds.
chmod 755 "$cfg/zemtor"
click_ok
wait_for bash -c "! kill -0 $app_pid 2>/dev/null" || fail "OK did not end the program (second run)"
app_pid=""
ini=$(cat "$cfg/zemtor/Zemtor.INI")
expect_slot Tren2 'Titular=\nDT=\nComposicion=\nDireccion=Derecha\nVelocidad=1\n'
echo "dialog end to end: ok"
