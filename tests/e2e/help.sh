#!/usr/bin/env bash
# Help that cannot be shown says so, end to end: zemtor /c on a real X server
# (Xvfb) through the SDL driver, asked for help from its menu with stand-ins
# for the desktop's handler (xdg-open) on PATH, as a person with no browser
# meets it. A handler that fails at once (xdg-open's exit 3, "no method
# available") brings the same box as no handler at all, naming the page; one
# that ends well brings none; one that runs on (the browser it waits for)
# brings none either and the dialog goes on taking clicks meanwhile, and
# OK ends the program without waiting for it. Every handler that ends is
# collected by the dialog: none is left a zombie.
#
# Usage: help.sh BUILD_DIR   (the box of the failed handler goes to
#                             BUILD_DIR/e2e-help-failed-box.png)
set -euo pipefail

build=$(cd "$1" && pwd)
. "$(dirname "$0")/lib.sh"
exe=$build/zemtor
need_programs "$exe"
need_tools Xvfb xdotool xwininfo import

work=$E2E_TMP
show_on_fail "$work/err"
start_xvfb 1024 768

click_at() { xdotool mousemove $((CX + $1)) $((CY + $2)) click 1; }
ok_face_drawn() { [ "$(pixel $((CX + 432)) $((CY + 40)))" = C0C0C0 ]; }
NB_X=272; NB_Y=148  # the notebook; only the tab in front reaches its top row, in white
tab_in_front() { [ "$(pixel $((CX + NB_X + 2 + $1 * 42 + 21)) $((CY + NB_Y)))" = FFFFFF ]; }
click_tab() {  # tab 0..5
    click_at $((NB_X + 2 + $1 * 42 + 21)) $((NB_Y + 10))
    wait_until "tab $(($1 + 1)) to come to the front" tab_in_front "$1"
}
ask_for_help() { xdotool key F10 Down Return; }

# The handler: notes its pid, then does what the mode file says. The
# program's PATH holds only this folder, so that without the stand-in there
# is no handler at all; the stand-in finds its own tools.
mkdir -p "$work/bin" "$work/config"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
PATH=/usr/bin:/bin
echo \$\$ >"$work/handler.pid.part" && mv "$work/handler.pid.part" "$work/handler.pid"
case \$(cat "$work/mode") in
  fails) echo "xdg-open: no method available for opening '\$1'" >&2; exit 3 ;;
  shows) exit 0 ;;
  runs) exec sleep infinity ;;  # a browser left open
esac
EOF
chmod 755 "$work/bin/xdg-open"

# Asks for help with the handler in MODE and waits until it has started;
# HPID is its pid.
help_with() {  # MODE
    echo "$1" >"$work/mode"
    rm -f "$work/handler.pid"
    ask_for_help
    wait_until "the $1 handler to start" file_written "$work/handler.pid"
    HPID=$(cat "$work/handler.pid")
}
collected() { [ ! -e "/proc/$1" ]; }

PATH="$work/bin" XDG_CONFIG_HOME="$work/config" "$exe" /c 2>"$work/err" &
app_pid=$!
track "$app_pid"
wait_until "the dialog window to come up" dialog_up
read -r _ _ WX WY < <(window_geometry "Configuracion v12_32")
CX=$WX
CY=$((WY + MENU))
wait_until "the dialog to be drawn" ok_face_drawn

# No browser: xdg-open fails at once, and a box names the page.
help_with fails
wait_until "a box after the handler failed" box_shown
import -window root "$build/e2e-help-failed-box.png"
failed_box=$(window_geometry "Zemtor11_32")
wait_until "the failed handler to be collected" collected "$HPID"
dismiss_box

# A handler that shows the page: no box. The dialog has collected it and
# then taken a click on another tab, so anything its end brought is up.
help_with shows
wait_until "the handler that showed the page to be collected" collected "$HPID"
click_tab 1
box_shown && fail "a box came although the handler showed the page"

# No handler at all: the same box, the same text.
mv "$work/bin/xdg-open" "$work/xdg-open"
ask_for_help
wait_until "a box with no handler at all" box_shown
[ "$(window_geometry "Zemtor11_32")" = "$failed_box" ] ||
    fail "the box with no handler is $(window_geometry "Zemtor11_32"), the one of the failed handler $failed_box"
dismiss_box
mv "$work/xdg-open" "$work/bin/xdg-open"

# A handler that runs on, as xdg-open does while the browser it started is
# open: the dialog takes clicks meanwhile and no box comes.
help_with runs
track "$HPID"
click_tab 2
click_tab 0
box_shown && fail "a box came while the handler runs"
process_running "$HPID" || fail "the handler that runs on has ended"

# OK ends the program at once; the handler (the browser) stays.
click_at $((430 + 46)) $((24 + 12))
wait_ended "$app_pid" "OK to end the program while the handler runs"
[ "$RC" -eq 0 ] || fail "zemtor ended with exit code $RC"
process_running "$HPID" || fail "the handler ended with the dialog"
echo "help end to end: ok"
