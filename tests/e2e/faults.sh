#!/usr/bin/env bash
# The display lost and signals, end to end on Xvfb: with the X server killed
# under a running scene, and under a running dialog, the program ends within
# a second, without a core dump and without hanging, also when the display
# ends while the program is closing. SIGTERM and SIGINT end
# the scene and the dialog as promptly; the settings file is then as it was,
# byte for byte, with nothing left beside it, even when the dialog's pages
# had been changed.
#
# Usage: faults.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
zemtor=$build/zemtor
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$zemtor" ] || fail "no $zemtor"
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

tmp=$(mktemp -d)
xpid="" zpid=""
cleanup() {
  [ -n "$zpid" ] && kill -9 "$zpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill -9 "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/cfg/zemtor"
settings=$tmp/cfg/zemtor/Zemtor.INI
cp "$here/../data/settings/six-trains.ini" "$settings"
cp "$settings" "$tmp/before.ini"
export XDG_CONFIG_HOME=$tmp/cfg
unset WAYLAND_DISPLAY
# Where a core would land, if the program dumped one.
cd "$tmp"
ulimit -c unlimited 2>/dev/null || true

start_xvfb() {
  rm -f "$tmp/dpy"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$tmp/dpy" 2>/dev/null &
  xpid=$!
  for _ in $(seq 100); do [ -s "$tmp/dpy" ] && break; sleep 0.05; done
  [ -s "$tmp/dpy" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$tmp/dpy")"
}

# Starts `zemtor SWITCH` and waits until its window named NAME is mapped.
start_zemtor() {  # SWITCH NAME
  # A job in the background starts with SIGINT ignored; a person's terminal
  # does not do that to the program.
  env --default-signal=INT "$zemtor" "$1" 2>"$tmp/err" &
  zpid=$!
  timeout 20 xdotool search --sync --onlyvisible --name "^$2\$" >/dev/null ||
    fail "no $2 window came up: $(cat "$tmp/err")"
  sleep 0.3  # a few frames: the program is in its loop
}

# Waits for the program to end, a second at most after `since` (ns); fails
# on a hang, and on an end by a signal that dumps core.
expect_end() {  # WHAT SINCE_NS ALLOWED_SIGNAL
  local what=$1 since=$2 allowed=${3:-}
  while kill -0 "$zpid" 2>/dev/null && [ $(($(date +%s%N) - since)) -lt 1000000000 ]; do
    # A zombie has ended; only its status is left to collect.
    grep -q '^[0-9]* (.*) Z' "/proc/$zpid/stat" 2>/dev/null && break
    sleep 0.01
  done
  local status=0
  if grep -q '^[0-9]* (.*) Z' "/proc/$zpid/stat" 2>/dev/null || ! kill -0 "$zpid" 2>/dev/null; then
    wait "$zpid" || status=$?
  else
    kill -9 "$zpid"; wait "$zpid" 2>/dev/null || true; zpid=""
    fail "$what: still running a second later"
  fi
  local ms=$((($(date +%s%N) - since) / 1000000))
  zpid=""
  if [ "$status" -gt 128 ]; then
    local sig=$((status - 128))
    case $sig in
      3|4|5|6|7|8|11|24|25|31) fail "$what: ended by signal $sig, which dumps core" ;;
    esac
    [ "$sig" = "$allowed" ] || fail "$what: ended by signal $sig"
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

# The dialog's client area, under its 19-pixel menu bar, and the controls
# of page 1 in it (from the dialog's layout).
change_page_1() {
  local line geo w h x y
  line=$(xwininfo -root -tree | grep -F '"Configuracion v12_32":' | head -n1)
  geo=$(echo "$line" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -n1)
  read -r w h x y <<<"$(echo "$geo" | sed 's/[x+]/ /g')"
  local cx=$x cy=$((y + 19)) nbx=272 nby=148
  xdotool mousemove $((cx + nbx + 4 + 160 + 61 - 2 - 8)) $((cy + nby + 24 + 200 + 5)) click 1
  sleep 0.15
  xdotool mousemove $((cx + nbx + 4 + 188 + 14)) $((cy + nby + 24 + 44 + 12)) click 1
  sleep 0.15
  OK_AT="$((cx + 430 + 46)) $((cy + 24 + 12))"
}

# ---------------------------------------------------------------- the display killed

for mode in "/s Salvapantallas" "/c Configuracion v12_32"; do
  switch=${mode%% *} name=${mode#* }
  start_xvfb
  start_zemtor "$switch" "$name"
  t0=$(date +%s%N)
  kill -9 "$xpid"; wait "$xpid" 2>/dev/null || true; xpid=""
  expect_end "zemtor $switch, display killed" "$t0"
  same_settings "zemtor $switch, display killed"
done

# The display ending while the program closes (a session that ends sends
# both their SIGTERM at once, or kills the server): the close must neither
# wait on the dead server nor die writing to it.
for mode in "/s Salvapantallas" "/c Configuracion v12_32"; do
  switch=${mode%% *} name=${mode#* }
  for xsig in TERM KILL TERM KILL; do
    start_xvfb
    start_zemtor "$switch" "$name"
    t0=$(date +%s%N)
    kill "$zpid"; kill -s "$xsig" "$xpid"
    expect_end "zemtor $switch, SIGTERM with the display ending by SIG$xsig" "$t0" 15
    wait "$xpid" 2>/dev/null || true; xpid=""
  done
done

# ---------------------------------------------------------------- signals

start_xvfb
for sig in TERM INT; do
  num=$(kill -l "$sig")
  start_zemtor /s Salvapantallas
  t0=$(date +%s%N)
  kill -s "$sig" "$zpid"
  expect_end "zemtor /s, SIG$sig" "$t0" "$num"

  # The dialog with page 1 changed (speed up, direction right), not saved.
  start_zemtor /c "Configuracion v12_32"
  change_page_1
  t0=$(date +%s%N)
  kill -s "$sig" "$zpid"
  expect_end "zemtor /c, SIG$sig" "$t0" "$num"
  same_settings "zemtor /c, SIG$sig"
done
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
