#!/usr/bin/env bash
# The display lost and signals, end to end on Xvfb: with the X server killed
# under a running scene, and under a running dialog, the program ends within
# 2 seconds, without a core dump and without hanging, also when the display
# ends while the program is closing. SIGTERM, SIGINT and SIGHUP end the
# scene and the dialog as promptly, while they start and with the error box
# up too, and the process then dies by that signal (SIGINT and SIGHUP it was
# started with ignored stay ignored); the settings file is
# then as it was, byte for byte, with nothing left beside it, even when the
# dialog's pages had been changed.
#
# Usage: faults.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
zemtor=$build/zemtor
need_programs "$zemtor"
need_tools Xvfb xdotool xwininfo import

tmp=$E2E_TMP
zpid=""
mkdir -p "$tmp/cfg/zemtor"
settings=$tmp/cfg/zemtor/Zemtor.INI
cp "$here/../data/settings/six-trains.ini" "$settings"
cp "$settings" "$tmp/before.ini"
export XDG_CONFIG_HOME=$tmp/cfg
show_on_fail "$tmp/err"
# Where a core would land, if the program dumped one.
cd "$tmp"
ulimit -c unlimited 2>/dev/null || true

# A new server for each case, in place of the one before.
new_xvfb() {
  stop_xvfb -9
  start_xvfb 800 600
}

# The window's place: WX WY.
window_at() {
  local line geo w h
  line=$(xwininfo -root -tree | grep -F "\"$1\":" | head -n1)
  geo=$(echo "$line" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -n1)
  read -r w h WX WY <<<"$(echo "$geo" | sed 's/[x+]/ /g')"
}

# The program is in its loop once it has drawn: the scene's overhead line of
# track 1, the dialog's OK button face.
scene_drawn() { [ "$(pixel 0 0)" != 000000 ]; }
dialog_drawn() { pixel_is $((WX + 432)) $((WY + 19 + 40)) C0C0C0; }

# Starts `zemtor SWITCH` through STARTER and waits until its window named
# NAME is up and drawn.
start_zemtor() {  # SWITCH NAME [STARTER...]
  local switch=$1 name=$2
  shift 2
  # A job in the background starts with SIGINT ignored; a person's terminal
  # does not do that to the program.
  [ $# -gt 0 ] || set -- env --default-signal=INT
  "$@" "$zemtor" "$switch" 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_window "^$name\$" "the $name window to come up"
  if [ "$switch" = /s ]; then
    wait_until "the scene to draw" scene_drawn
  else
    window_at "$name"
    wait_until "the dialog to draw" dialog_drawn
  fi
}

# Waits for the program to end, 2 seconds at most; fails
# on a hang, and on an end by a signal that dumps core. With =SIGNAL the
# program must have ended by that signal (stopped by it: ended in order,
# then by it, as Unix programs do).
expect_end() {  # WHAT SINCE_NS [ALLOWED_SIGNAL | =REQUIRED_SIGNAL]
  local what=$1 since=$2 allowed=${3:-} required=""
  case $allowed in =*) required=${allowed#=} allowed=$required ;; esac
  wait_until -t 2 "$what: the program to end" process_ended "$zpid"
  local status=0
  wait "$zpid" || status=$?
  local ms=$((($(date +%s%N) - since) / 1000000))
  zpid=""
  if [ "$status" -gt 128 ]; then
    local sig=$((status - 128))
    case $sig in
      3|4|5|6|7|8|11|24|25|31) fail "$what: ended by signal $sig, which dumps core" ;;
    esac
    [ "$sig" = "$allowed" ] || fail "$what: ended by signal $sig"
  elif [ -n "$required" ]; then
    fail "$what: ended with exit status $status, not by signal $required"
  fi
  ls core* >/dev/null 2>&1 && fail "$what: left a core file"
  echo "ok: $what: ended in $ms ms (exit status $status)"
}

same_settings() {  # WHAT
  cmp -s "$settings" "$tmp/before.ini" || fail "$1: the settings file changed"
  local others
  others=$(ls -A "$tmp/cfg/zemtor" | grep -vx 'Zemtor.INI' || true)
  [ -z "$others" ] || fail "$1: left beside the settings file: $others"
}

# Page 1's speed up one and its direction right (controls from the dialog's
# layout, in client coordinates under the 19-pixel menu bar). Input is
# handled in order: the picture of the direction buttons changing shows
# that both clicks have been.
arrows_sum() { screen_sum "56x26+$((WX + 272 + 4 + 188))+$((WY + 19 + 148 + 24 + 44))"; }
change_page_1() {
  local cx=$WX cy=$((WY + 19)) nbx=272 nby=148 before
  before=$(arrows_sum)
  xdotool mousemove $((cx + nbx + 4 + 160 + 61 - 2 - 8)) $((cy + nby + 24 + 200 + 5)) click 1
  xdotool mousemove $((cx + nbx + 4 + 188 + 14)) $((cy + nby + 24 + 44 + 12)) click 1
  wait_until "the direction to turn right" eval '[ "$(arrows_sum)" != "$before" ]'
  OK_AT="$((cx + 430 + 46)) $((cy + 24 + 12))"
}

# ---------------------------------------------------------------- the display killed

for mode in "/s Salvapantallas" "/c Configuracion v12_32"; do
  switch=${mode%% *} name=${mode#* }
  new_xvfb
  start_zemtor "$switch" "$name"
  t0=$(date +%s%N)
  stop_xvfb -9
  expect_end "zemtor $switch, display killed" "$t0"
  same_settings "zemtor $switch, display killed"
done

# The display ending while the program closes (a session that ends sends
# both their SIGTERM at once, or kills the server): the close must neither
# wait on the dead server nor die writing to it.
for mode in "/s Salvapantallas" "/c Configuracion v12_32"; do
  switch=${mode%% *} name=${mode#* }
  for xsig in TERM KILL TERM KILL; do
    new_xvfb
    start_zemtor "$switch" "$name"
    t0=$(date +%s%N)
    kill "$zpid"; kill -s "$xsig" "$XVFB_PID"
    expect_end "zemtor $switch, SIGTERM with the display ending by SIG$xsig" "$t0" 15
    wait "$XVFB_PID" 2>/dev/null || true; XVFB_PID=""
  done
done

# ---------------------------------------------------------------- signals

new_xvfb
for sig in TERM INT HUP; do
  num=$(kill -l "$sig")
  start_zemtor /s Salvapantallas
  t0=$(date +%s%N)
  kill -s "$sig" "$zpid"
  expect_end "zemtor /s, SIG$sig" "$t0" "=$num"

  # The dialog with page 1 changed (speed up, direction right), not saved.
  start_zemtor /c "Configuracion v12_32"
  change_page_1
  t0=$(date +%s%N)
  kill -s "$sig" "$zpid"
  expect_end "zemtor /c, SIG$sig" "$t0" "=$num"
  same_settings "zemtor /c, SIG$sig"
done

# Started with SIGINT and SIGHUP ignored (nohup, a job in the background),
# it leaves them so, as shells expect: both sent, it runs on, and SIGTERM
# then ends it, by SIGTERM. One that were heard would end it first, and by it.
sig_ignored() {  # PID SIGNAL: in the process's mask of ignored signals
  local mask
  mask=$(awk '/^SigIgn:/ { print $2 }' "/proc/$1/status")
  (((16#$mask >> ($(kill -l "$2") - 1)) & 1))
}
for mode in "/s Salvapantallas" "/c Configuracion v12_32"; do
  switch=${mode%% *} name=${mode#* }
  start_zemtor "$switch" "$name" sh -c 'trap "" INT HUP; exec "$@"' ignoring
  sig_ignored "$zpid" INT && sig_ignored "$zpid" HUP ||
    fail "zemtor $switch, started with SIGINT and SIGHUP ignored: turned them back on"
  kill -s INT "$zpid"
  kill -s HUP "$zpid"
  window_visible "^$name\$" || fail "zemtor $switch: its window went away after SIGINT and SIGHUP"
  t0=$(date +%s%N)
  kill -s TERM "$zpid" 2>/dev/null || true
  expect_end "zemtor $switch, started with SIGINT and SIGHUP ignored, then SIGTERM" "$t0" "=15"
done

# While it starts: from before the program runs at all to its window being
# drawn, the signal ends it as promptly, by that signal, and leaves no
# window behind.
for switch in /s /c; do
  for delay in 0 0.005 0.01 0.02 0.04 0.08 0.15 0.3; do
    env --default-signal=INT "$zemtor" "$switch" 2>"$tmp/err" &
    zpid=$!
    track "$zpid"
    sleep "$delay"
    t0=$(date +%s%N)
    kill -s TERM "$zpid"
    expect_end "zemtor $switch, SIGTERM $delay s after the start" "$t0" "=15"
    xwininfo -root -tree | grep -qE '"(Salvapantallas|Configuracion v12_32)":' &&
      fail "zemtor $switch, SIGTERM $delay s after the start: a window is left"
  done
done

# With the error box up (a save into a folder that cannot be written): the
# box runs in our own loop, which hears the signal; the file stays as it was.
as_user=()
if [ "$(id -u)" = 0 ]; then
  # Root writes into read-only folders: the program then runs as nobody.
  chown -R nobody:nogroup "$tmp/cfg"
  chmod 755 "$tmp"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 555 "$tmp/cfg/zemtor"
box_up() { xwininfo -root -tree | grep -qF '"Zemtor11_32":'; }
for sig in TERM INT HUP; do
  num=$(kill -l "$sig")
  env --default-signal=INT HOME="$tmp" "${as_user[@]}" "$zemtor" /c 2>"$tmp/err" &
  zpid=$!
  track "$zpid"
  wait_window '^Configuracion v12_32$' "the dialog to come up"
  window_at "Configuracion v12_32"
  wait_until "the dialog to draw" dialog_drawn
  change_page_1
  read -r okx oky <<<"$OK_AT"
  xdotool mousemove "$okx" "$oky" click 1
  wait_until "the error box of the failed save" box_up
  t0=$(date +%s%N)
  kill -s "$sig" "$zpid"
  expect_end "zemtor /c with the error box up, SIG$sig" "$t0" "=$num"
  same_settings "zemtor /c with the error box up, SIG$sig"
done
chmod 755 "$tmp/cfg/zemtor"

# The same changes and OK do write the file: the changes above were real.
start_zemtor /c "Configuracion v12_32"
change_page_1
read -r okx oky <<<"$OK_AT"
xdotool mousemove "$okx" "$oky" click 1
expect_end "zemtor /c, OK" "$(date +%s%N)"
cmp -s "$settings" "$tmp/before.ini" && fail "OK after the changes did not change the file"
grep -q '^Velocidad=4$' "$settings" && grep -q '^Direccion=Derecha$' "$settings" ||
  fail "OK did not save the changes: $(head -n 6 "$settings")"
echo "all lost-display and signal cases passed"
