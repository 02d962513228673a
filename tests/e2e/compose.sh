#!/usr/bin/env bash
# Composing a train end to end, by mouse alone, as a person does it: zemtor /c
# on a real X server (Xvfb) through the SDL driver, driven with xdotool. On
# page "1" it drags a locomotive onto "Titular:", a second one onto
# "D.Tracción:" and three wagons into "Vagones:", watching the cursor the
# display shows (the drag cursor over a box that takes the vehicle, the
# no-drop cursor elsewhere), presses OK and checks the settings file; then
# the scene is rendered from that file and must show that train, pixel for
# pixel as from the same file written by hand. Prints the CPU a drag costs.
#
# Usage: compose.sh BUILD_DIR
#   BUILD_DIR/e2e-compose-drag.png   the dialog in the middle of a drag, cursor drawn in
#   BUILD_DIR/e2e-compose-scene.png  the scene's first track with the composed train
set -euo pipefail

build=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
exe=$build/zemtor
probe=$build/tests/cursor_probe
need_programs "$exe" "$probe"
need_tools Xvfb xdotool xwininfo import convert compare

work=$E2E_TMP
app_pid=""
show_on_fail "$work/err"
start_xvfb 1024 768

# The dialog's client area, under its 19-pixel menu bar.
MENU=19
dialog_geometry() {
    local line
    line=$(xwininfo -root -tree | grep -F '"Configuracion v12_32":' | head -1) || return 1
    echo "$line" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1 | sed 's/[x+]/ /g'
}
dialog_up() { dialog_geometry >/dev/null; }

# Places in client coordinates, from the dialog's layout: the lists' rows are
# 16 pixels high inside a 2-pixel border; a page lies at (276, 172).
category() { echo $((8 + 30)) $((184 + 2 + 16 * $1 + 8)); }
vehicle() { echo $((140 + 30)) $((184 + 2 + 16 * $1 + 8)); }
TITULAR="344 202"
TRACCION="344 242"
VAGONES="344 338"

to_screen() { echo $((CX + $1)) $((CY + $2)); }
# Input is handled in order: the steps below need no pauses between them,
# only waits before their results are looked at.
click_at() {  # X Y in client coordinates
    read -r x y < <(to_screen "$1" "$2")
    xdotool mousemove "$x" "$y" click 1
}
# Presses on a point, moves 6 pixels to start the drag, then to the target in
# steps, with the button held; the drop is left to the caller.
drag_to() {  # X0 Y0 X1 Y1 (client coordinates)
    local x0 y0 x1 y1 i
    read -r x0 y0 < <(to_screen "$1" "$2")
    read -r x1 y1 < <(to_screen "$3" "$4")
    xdotool mousemove "$x0" "$y0" mousedown 1
    xdotool mousemove $((x0 + 6)) "$y0"
    for i in 1 2 3 4 5 6; do
        xdotool mousemove $((x0 + 6 + (x1 - x0 - 6) * i / 6)) $((y0 + (y1 - y0) * i / 6))
    done
}
drop() { xdotool mouseup 1; }

# The cursor the display shows: "drag" (20 x 23, hot spot at the tip),
# "no-drop" (21 x 21, hot spot in the middle) or something else.
cursor_kind() {
    local x y hx hy w h
    read -r x y hx hy w h < <("$probe" --save "$work/cursor.pam")
    if [ "$w,$h,$hx,$hy" = "20,23,0,0" ]; then echo drag
    elif [ "$w,$h,$hx,$hy" = "21,21,10,10" ]; then echo no-drop
    else echo "other ${w}x$h"; fi
}
cursor_is() { [ "$(cursor_kind)" = "$1" ]; }
expect_cursor() {  # KIND WHERE
    wait_until "the cursor $2 to be '$1' (it is '$(cursor_kind)' now)" cursor_is "$1"
}

# ---------------------------------------------------------------- composing

cfg=$work/config
mkdir -p "$cfg"
XDG_CONFIG_HOME=$cfg "$exe" /c 2>"$work/err" &
app_pid=$!
track "$app_pid"
wait_until "the dialog window to come up" dialog_up
read -r _ _ WX WY < <(dialog_geometry)
CX=$WX
CY=$((WY + MENU))
ok_face_drawn() { [ "$(pixel $((CX + 432)) $((CY + 40)))" = C0C0C0 ]; }
wait_until "the dialog to be drawn" ok_face_drawn

# Locomotives: "269" (row 2) leads, "311" (row 0) behind it.
click_at $(category 0)
drag_to $(vehicle 2) $VAGONES
expect_cursor no-drop "over the wagon list with a locomotive"
read -r x y < <(to_screen $TITULAR)
xdotool mousemove "$x" "$y"
expect_cursor drag "over Titular with a locomotive"
drop
drag_to $(vehicle 0) $TRACCION
expect_cursor drag "over D.Tracción behind a leader"
drop

# Wagons: "9000" (row 0), "J" (row 8), "TOLVA" (row 9).
click_at $(category 1)
drag_to $(vehicle 0) $VAGONES
drop
drag_to $(vehicle 8) $VAGONES
drop
drag_to $(vehicle 9) $(category 2)
expect_cursor no-drop "over the category list"
read -r x y < <(to_screen $VAGONES)
xdotool mousemove "$x" "$y"
expect_cursor drag "over the wagon list with a wagon"
# The dialog as it looks now, with the cursor the display shows drawn in.
import -window root -crop "538x$((420 + MENU))+$WX+$WY" +repage "$work/dialog.png"
read -r px py hx hy _ _ < <("$probe" --save "$work/cursor.pam")
convert "$work/dialog.png" "$work/cursor.pam" -geometry "+$((px - hx - WX))+$((py - hy - WY))" -composite \
    "$build/e2e-compose-drag.png"

# CPU while dragging to and fro over the page for 3 s: 60 moves, nothing to
# redraw (the pauses pace the moves of the measurement; they wait for nothing).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
before=$(cpu_ticks "$app_pid")
for i in $(seq 60); do
    xdotool mousemove $((x + (i % 20) * 3 - 30)) $((y + (i % 7) * 4 - 60))
    sleep 0.05
done
after=$(cpu_ticks "$app_pid")
echo "CPU while dragging for 3 s (60 moves): $((after - before)) ticks of $(getconf CLK_TCK) per second"
xdotool mousemove "$x" "$y"
drop
wait_until "the drag cursor to go after the drop" eval '! cursor_is drag'

click_at $((430 + 46)) $((24 + 12))  # OK
wait_ended "$app_pid" "OK to end the program"
[ "$RC" -eq 0 ] || fail "zemtor ended with exit code $RC"
app_pid=""

ini=$cfg/zemtor/Zemtor.INI
[ -f "$ini" ] || fail "no settings file"
got=$(awk '$0 == "[Tren1]" { on = 1; next } /^\[/ { on = 0 } on' "$ini")
want=$'Titular=269\nDT=311\nComposicion=9000,J,TOLVA,\nDireccion=Izquierda\nVelocidad=1'
[ "$got" = "$want" ] || fail "Tren1 is
$got
not
$want"
for n in 2 3 4 5 6; do
    got=$(awk -v s="[Tren$n]" '$0 == s { on = 1; next } /^\[/ { on = 0 } on' "$ini")
    [ "$got" = $'Titular=\nDT=\nComposicion=\nDireccion=Izquierda\nVelocidad=1' ] || fail "Tren$n is not empty: $got"
done

# ---------------------------------------------------------------- on the screen

# At speed 1 the train has come 900 pixels in from the right after 900 ticks.
XDG_CONFIG_HOME=$cfg "$exe" /s --snapshot="$work/scene.png" --ticks=900 --screen=1024x768 ||
    fail "no snapshot of the scene"
mkdir -p "$work/ref/zemtor"
printf '[Tren1]\nTitular=269\nDT=311\nComposicion=9000,J,TOLVA,\nDireccion=Izquierda\nVelocidad=1\n' \
    >"$work/ref/zemtor/Zemtor.INI"
XDG_CONFIG_HOME=$work/ref "$exe" /s --snapshot="$work/ref.png" --ticks=900 --screen=1024x768 ||
    fail "no snapshot of the reference scene"
diff=$(compare -metric AE "$work/scene.png" "$work/ref.png" null: 2>&1 || true)
[ "$diff" = 0 ] || fail "the composed train differs from the one written by hand in $diff pixels"
# The five vehicles side by side between the first track's overhead line and
# rails: 174 + 123 + 264 + 105 + 125 pixels.
box=$(convert "$work/scene.png" -crop 1024x50+0+1 +repage -bordercolor black -border 1 -format "%@" info:)
[ "${box%%x*}" = 791 ] || fail "the train on track 1 is ${box%%x*} pixels long, not 791"
convert "$work/scene.png" -crop 1024x110+0+0 +repage "$build/e2e-compose-scene.png"
echo "compose end to end: ok"
