#!/usr/bin/env bash
# zemtor.scr's dialog under wine on Xvfb, used by mouse as a person does:
# /c opens it; a locomotive dragged onto "Titular:", a second onto
# "D.Tracción:" and three wagons into "Vagones:", then OK, write the per-user
# %APPDATA%\Zemtor\Zemtor.INI, which the Linux build reads to the same
# train, and which the scene under wine then shows pixel for pixel as the
# Linux snapshot of that file. With the per-user folder not writable, OK
# shows the error box (the system's own), which Return dismisses; the file
# stays as it was, byte for byte, and the dialog stays open, so that OK
# saves once the folder can be written again.
#
# Usage: dialog.sh LINUX_BUILD WINDOWS_BUILD
#   WINDOWS_BUILD/e2e-wine-dialog.png        the dialog after composing
#   WINDOWS_BUILD/e2e-wine-error.png         the error box of the failed save
#   WINDOWS_BUILD/e2e-wine-composed*.png     the composed train under wine
#                                            and in the Linux snapshot
set -euo pipefail

linux=$(cd "$1" && pwd)
win=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib.sh"
zemtor=$linux/zemtor
scr=$win/zemtor.scr
need_programs "$zemtor" "$linux/tests/xwindow"
[ -f "$scr" ] || fail "no $scr (build it first: scripts/windows-tests.sh)"
need_tools Xvfb xdotool xwininfo xwd import convert compare cmp

tmp=$E2E_TMP
app_pid=""
start_xvfb 1024 768
start_wine "$win/wine"
show_on_fail "$tmp/err"

folder=$WINE_APPDATA/Zemtor
ini=$folder/Zemtor.INI
rm -rf "$folder" "$WINEPREFIX/drive_c/windows/Zemtor.INI"
at_exit "rm -rf '$folder'"

# The message box is titled by the application, as is the application's own
# window, which holds the task-bar button: that one is 1 by 1, out of sight.
box_geometry() {
  xwininfo -root -tree | grep -F '"Zemtor11_32":' | grep -v ' 1x1+' | head -1 |
    grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1 | sed 's/[x+]/ /g' | grep .
}
box_shown() { box_geometry >/dev/null; }

# The dialog's client area starts under its 19-pixel menu bar.
MENU=19
dialog_up() { window_geometry "Configuracion v12_32" >/dev/null; }
start_dialog() {
  : >"$tmp/err"
  xdotool mousemove 512 300
  wine "$scr" /c 2>"$tmp/err" &
  app_pid=$!
  track "$app_pid"
  wait_until "the dialog window to come up" dialog_up
  WID=$(xdotool search --onlyvisible --name '^Configuracion v12_32$' | head -n 1)
  # Wine draws the frame and caption of its own windows (no window manager
  # runs): the client area, 538 by 420 under the menu bar, is what is inside
  # a frame as wide at the bottom as at the sides.
  local w h b
  read -r w h WX WY < <(window_geometry "Configuracion v12_32")
  b=$(((w - 538) / 2))
  [ "$b" -ge 0 ] && [ $((w - 2 * b)) = 538 ] && [ $((h - b - 420 - MENU)) -ge "$b" ] ||
    fail "dialog window is ${w}x$h, no frame around a client area of 538x$((420 + MENU))"
  WX=$((WX + b))
  WY=$((WY + h - b - 420 - MENU))
  CX=$WX
  CY=$((WY + MENU))
  wait_until "the dialog to be drawn" ok_face_drawn
}
ok_face_drawn() { [ "$(pixel $((CX + 432)) $((CY + 40)))" = C0C0C0 ]; }

# Places in client coordinates, from the dialog's layout: the lists' rows are
# 16 pixels high inside a 2-pixel border; a page lies at (276, 172).
category() { echo $((8 + 30)) $((184 + 2 + 16 * $1 + 8)); }
vehicle() { echo $((140 + 30)) $((184 + 2 + 16 * $1 + 8)); }
TITULAR="344 202"
TRACCION="344 242"
VAGONES="344 338"
RIGHT_ARROW="$((272 + 4 + 188 + 14)) $((148 + 24 + 44 + 12))"
OK="$((430 + 46)) $((24 + 12))"

# Input is handled in order: the steps need no pauses between them, only
# waits before their results are looked at.
click_at() { xdotool mousemove $((CX + $1)) $((CY + $2)) click 1; }
# Presses on a point, moves 6 pixels to start the drag, then to the target in
# steps, with the button held, and drops.
drag_to() {  # X0 Y0 X1 Y1 (client coordinates)
  local x0=$((CX + $1)) y0=$((CY + $2)) x1=$((CX + $3)) y1=$((CY + $4)) i
  xdotool mousemove "$x0" "$y0" mousedown 1
  xdotool mousemove $((x0 + 6)) "$y0"
  for i in 1 2 3 4 5 6; do
    xdotool mousemove $((x0 + 6 + (x1 - x0 - 6) * i / 6)) $((y0 + (y1 - y0) * i / 6))
  done
  xdotool mouseup 1
}

# Section [NAME] of the file, CRLF or not, as lines.
section() {  # FILE NAME
  tr -d '\r' <"$1" | awk -v s="[$2]" '$0 == s { on = 1; next } /^\[/ { on = 0 } on'
}

# ---------------------------------------------------------------- composing

start_dialog
# Locomotives: "269" (row 2) leads, "311" (row 0) behind it; then the wagons
# "9000" (row 0), "J" (row 8) and "TOLVA" (row 9).
# shellcheck disable=SC2046  # the places are two numbers each
{
  click_at $(category 0)
  drag_to $(vehicle 2) $TITULAR
  drag_to $(vehicle 0) $TRACCION
  click_at $(category 1)
  drag_to $(vehicle 0) $VAGONES
  drag_to $(vehicle 8) $VAGONES
  drag_to $(vehicle 9) $VAGONES
}
# The picture once the drops are drawn: the same twice, 0.2 s apart.
settled() {
  local a
  a=$(window_sum "$WID")
  sleep 0.2
  [ "$(window_sum "$WID")" = "$a" ]
}
wait_until "the dialog to settle" settled
import -window "$WID" "$win/e2e-wine-dialog.png"
# shellcheck disable=SC2086
click_at $OK
wait_ended "$app_pid" "OK to end the program"
[ "$RC" -eq 0 ] || fail "zemtor.scr ended with exit code $RC"
app_pid=""
[ -f "$ini" ] || fail "OK wrote no %APPDATA%\\Zemtor\\Zemtor.INI"
got=$(section "$ini" Tren1)
want=$'Titular=269\nDT=311\nComposicion=9000,J,TOLVA,\nDireccion=Izquierda\nVelocidad=1'
[ "$got" = "$want" ] || fail "Tren1 is
$got
not
$want"
for n in 2 3 4 5 6; do
  got=$(section "$ini" "Tren$n")
  [ "$got" = $'Titular=\nDT=\nComposicion=\nDireccion=Izquierda\nVelocidad=1' ] || fail "Tren$n is not empty: $got"
done

# The Linux build reads the file to the same six slots: its scene from the
# file is the scene of the same train written by hand, with five empty
# slots, after 900 ticks.
mkdir -p "$tmp/saved" "$tmp/ref/zemtor"
ln -s "$folder" "$tmp/saved/zemtor"
printf '[Tren1]\nTitular=269\nDT=311\nComposicion=9000,J,TOLVA,\nDireccion=Izquierda\nVelocidad=1\n' \
  >"$tmp/ref/zemtor/Zemtor.INI"
XDG_CONFIG_HOME=$tmp/saved "$zemtor" /s --snapshot="$tmp/saved.png" --ticks=900 --screen=1024x768 ||
  fail "no snapshot of the scene from the saved file"
XDG_CONFIG_HOME=$tmp/ref "$zemtor" /s --snapshot="$tmp/ref.png" --ticks=900 --screen=1024x768 ||
  fail "no snapshot of the reference scene"
diff=$(compare -metric AE "$tmp/saved.png" "$tmp/ref.png" null: 2>&1 || true)
[ "$diff" = 0 ] || fail "the Linux scene of the saved file differs in $diff pixels from the train written by hand"

# The scene under wine from the same file, as the Linux snapshot of it: track
# 1's train runs left at speed 1.
: >"$tmp/err"
wine "$scr" /s 2>"$tmp/err" &
app_pid=$!
track "$app_pid"
wait_window '^Salvapantallas$' "the scene window to come up"
# Compared once its two locomotives and a wagon are in view.
in_view() {
  xwd_shot "$tmp/view.png"
  local x0
  read -r x0 _ <<<"$(row_span "$tmp/view.png" 26)"
  [ "$x0" != none ] && [ "$x0" -le $((1024 - 400)) ]
}
wait_until "the composed train to come 400 pixels in" in_view
scene_as_linux e2e-wine-composed "$zemtor" "$tmp/saved" 26 left "$win"
xdotool key a
scene_ends_on "$app_pid" "a key" "$tmp/err"
app_pid=""

# ---------------------------------------------------------------- a folder that cannot be written

cp "$ini" "$tmp/before.ini"
# Root writes where permissions say no, in wine too: the folder is made
# immutable instead, which binds root as well.
if [ "$(id -u)" = 0 ]; then
  need_tools chattr
  chattr +i "$folder" || fail "chattr +i refused on $folder (a file system without the flag?)"
  at_exit "chattr -i '$folder' 2>/dev/null"
else
  chmod 555 "$folder"
  at_exit "chmod 755 '$folder' 2>/dev/null"
fi
start_dialog
# shellcheck disable=SC2086
{
  click_at $RIGHT_ARROW  # tab 1 runs right now
  click_at $OK
}
wait_until "an error box for the failed save" box_shown
import -window root "$win/e2e-wine-error.png"
read -r bw bh bx by < <(box_geometry)
# The box has the focus: Return presses its OK.
xdotool key Return
wait_until "the error box to go on Return" eval '! box_shown'
process_running "$app_pid" || fail "the dialog closed after the failed save"
cmp -s "$tmp/before.ini" "$ini" || fail "the failed save changed the file"
[ "$(ls -A "$folder")" = Zemtor.INI ] || fail "the failed save left files behind: $(ls -A "$folder")"

# Writable again, OK saves what the dialog still holds.
if [ "$(id -u)" = 0 ]; then chattr -i "$folder"; else chmod 755 "$folder"; fi
# shellcheck disable=SC2086
click_at $OK
wait_ended "$app_pid" "OK to end the program after the folder was made writable"
[ "$RC" -eq 0 ] || fail "zemtor.scr ended with exit code $RC"
app_pid=""
[ "$(section "$ini" Tren1 | grep Direccion)" = Direccion=Derecha ] ||
  fail "the second OK did not save the dialog's train: $(section "$ini" Tren1)"
echo "wine dialog end to end: ok (error box ${bw}x$bh at $bx,$by)"
