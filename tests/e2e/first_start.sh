#!/usr/bin/env bash
# The first start of an installed Zemtor, as a new user meets it: no
# settings of their own, only the system's (the package's example trains in
# /etc/xdg/zemtor, here a folder of XDG_CONFIG_DIRS of our own). The dialog
# on a real X server (Xvfb) comes up with those trains; OK writes the user's
# file, starting from the system's, whose other sections carry over, and
# leaves the system's file as it was; from then on the user's file counts.
#
# Usage: first_start.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/lib.sh"
exe=$build/zemtor
need_programs "$exe"
need_tools Xvfb xdotool xwininfo import

work=$E2E_TMP
start_xvfb 1024 768

# The example trains as the package installs them, with a section of the
# administrator's own in front.
system=$work/system
mkdir -p "$system/zemtor"
{ printf '[Other]\nkeep=1\n'; cat "$src/docs/Zemtor.INI"; } >"$system/zemtor/Zemtor.INI"
cp "$system/zemtor/Zemtor.INI" "$work/system.ini"
cfg=$work/config
# A relative folder and one without the file come first: neither counts.
mkdir -p "$work/none/zemtor"
export XDG_CONFIG_HOME=$cfg XDG_CONFIG_DIRS="zemtor:$work/none:$system"

# OK is at (430, 24) of the dialog's client area, 93 by 25, and its face is
# drawn in grey.
ok_face_drawn() { [ "$(pixel $((CX + 432)) $((CY + 40)))" = C0C0C0 ]; }

"$exe" /c 2>"$work/err" &
pid=$!
track "$pid"
show_on_fail "$work/err"
wait_until "the dialog window to come up" dialog_up
read -r _ _ WX WY < <(window_geometry "Configuracion v12_32")
CX=$WX
CY=$((WY + MENU))
wait_until "the dialog to be drawn" ok_face_drawn
[ ! -e "$cfg" ] || fail "opening the dialog wrote into the user's settings folder"
xdotool mousemove $((CX + 430 + 46)) $((CY + 24 + 12)) click 1
wait_ended "$pid" "OK to end the program"
[ "$RC" -eq 0 ] || fail "zemtor ended with exit code $RC"

# The example trains are as the dialog writes them: its save gives them
# back byte for byte, after the system file's other section.
cmp -s "$work/system.ini" "$cfg/zemtor/Zemtor.INI" ||
  fail "the user's file is not the system's trains: $(cat "$cfg/zemtor/Zemtor.INI")"
cmp -s "$work/system.ini" "$system/zemtor/Zemtor.INI" || fail "the save changed the system's file"

# From now on the user's file counts, the system's no more.
printf '[Tren1]\nTitular=311\n' >"$system/zemtor/Zemtor.INI"
"$exe" /s --snapshot="$work/own.png" --ticks=64 --screen=800x600
XDG_CONFIG_DIRS=$work/none "$exe" /s --snapshot="$work/alone.png" --ticks=64 --screen=800x600
cmp -s "$work/own.png" "$work/alone.png" || fail "the scene read the system's file beside the user's"
echo "first start: the system's trains shown, the user's file written, the system's left alone"
