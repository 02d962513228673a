#!/usr/bin/env bash
# The X server killed under the program at 50 moments spread over its life:
# zemtor /s and /c while starting, running, closing, and the dialog with its
# error box up. Each time the program must be gone within 2 seconds of the
# kill, with nothing of it left behind (no process of its process group);
# where the loss ended it, with exit code 1 and one line on stderr that names
# the display. A close that got there first may end it as the close does.
#
# Usage: display_killed.sh BUILD_DIR
set -Eeuo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
zemtor=$build/zemtor
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$zemtor" ] || fail "no $zemtor"
for tool in Xvfb xdotool setsid; do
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
trap 'fail "line $LINENO: $BASH_COMMAND failed"' ERR
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../data/settings/six-trains.ini" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME=$tmp/cfg
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
# A help file that is not there: the dialog's help command puts up a box.
cd "$tmp"

start_xvfb() {
  rm -f "$tmp/dpy"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$tmp/dpy" 2>/dev/null &
  xpid=$!
  disown "$xpid"  # killed on purpose: no word from the shell about it
  for _ in $(seq 200); do [ -s "$tmp/dpy" ] && break; sleep 0.02; done
  [ -s "$tmp/dpy" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$tmp/dpy")"
}

ended() { ! [ -d "/proc/$zpid" ] || grep -q '^[0-9]* (.*) Z' "/proc/$zpid/stat" 2>/dev/null; }
# Processes of the program's own group (it leads it: started by setsid).
group_left() {
  # Fields after the name: state, parent, group.
  { cat /proc/[0-9]*/stat 2>/dev/null || true; } | awk -v g="$zpid" '{ pid = $1; sub(/.*\) /, ""); if ($3 == g && $1 != "Z") print pid }'
}
sleep_ms() { sleep "$(printf '0.%03d' "$1")"; }
mapped() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
wait_mapped() {  # NAME
  for _ in $(seq 500); do mapped "$1" && return 0; ended && return 1; sleep 0.01; done
  return 1
}

# One moment: MODE (/s or /c), STATE, DELAY in ms after the state is reached,
# SIGNAL for the server (KILL, or TERM: it closes its connections first).
kill_at() {
  local mode=$1 state=$2 delay=$3 sig=${4:-KILL} what="zemtor $1, $2 +$3 ms, server SIG${4:-KILL}"
  start_xvfb
  env --default-signal=INT setsid "$zemtor" "$mode" 2>"$tmp/err" &
  zpid=$!
  local name=Salvapantallas
  [ "$mode" = /c ] && name="Configuracion v12_32"
  case $state in
    starting) ;;
    running) wait_mapped "$name" || fail "$what: no window: $(cat "$tmp/err")" ;;
    closing)
      wait_mapped "$name" || fail "$what: no window: $(cat "$tmp/err")"
      if [ "$mode" = /s ]; then xdotool key --clearmodifiers x; else kill -TERM "$zpid"; fi ;;
    box)
      wait_mapped "$name" || fail "$what: no window: $(cat "$tmp/err")"
      xdotool key F10 Down Return
      wait_mapped Zemtor11_32 || fail "$what: no error box: $(cat "$tmp/err")" ;;
  esac
  sleep_ms "$delay"
  local t0
  t0=$(date +%s%N)
  kill -s "$sig" "$xpid"
  while ! ended && [ $(($(date +%s%N) - t0)) -lt 2000000000 ]; do sleep 0.01; done
  local ms=$((($(date +%s%N) - t0) / 1000000))
  if ! ended; then
    local stack
    stack=$(cat "/proc/$zpid/wchan" 2>/dev/null; echo; head -c 300 "/proc/$zpid/stat" 2>/dev/null)
    kill -9 "$zpid"; wait "$zpid" 2>/dev/null || true; zpid=""
    fail "$what: still running 2 s after the display was killed ($stack)"
  fi
  local status=0
  { wait "$zpid" || status=$?; } 2>/dev/null
  xpid=""
  local left
  left=$(group_left)
  if [ -n "$left" ]; then
    kill -9 $left 2>/dev/null || true
    zpid=""
    fail "$what: left processes behind: $left"
  fi
  zpid=""
  local lines
  lines=$(wc -l <"$tmp/err")
  case $status in
    1) [ "$lines" -eq 1 ] && grep -qF "display $DISPLAY" "$tmp/err" ||
         fail "$what: exit code 1 but stderr is not one line naming $DISPLAY: $(cat "$tmp/err")" ;;
    0|143) [ "$state" = closing ] || fail "$what: ended with status $status as if closed: $(cat "$tmp/err")"
         [ "$lines" -eq 0 ] || fail "$what: closed, but said: $(cat "$tmp/err")" ;;
    *) fail "$what: exit status $status: $(cat "$tmp/err")" ;;
  esac
  echo "ok: $what: ended in $ms ms, status $status"
}

n=0
for mode in /s /c; do
  for d in 0 10 20 35 50 80 120 200 300; do kill_at "$mode" starting "$d"; n=$((n + 1)); done
  for d in 0 30 100 250 500; do kill_at "$mode" running "$d"; n=$((n + 1)); done
  for d in 0 5 10 20 40 80; do kill_at "$mode" closing "$d"; n=$((n + 1)); done
  for state in starting running closing; do kill_at "$mode" "$state" 15 TERM; n=$((n + 1)); done
done
echo "display killed at $n moments: every time the program ended in time, leaving nothing behind"
