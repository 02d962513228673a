#!/usr/bin/env bash
# The X server killed under the program at 50 moments spread over its life:
# zemtor /s and /c while starting, running and closing, and the dialog with
# its error box up. Each time the program must be gone within 2 seconds of
# the kill, with nothing of it left behind (no process of its process
# group); where the loss ended it, with exit code 1 and one line on stderr
# that names the display. A close that got there first ends it as a close
# does, silently.
#
# Usage: display_killed.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
zemtor=$build/zemtor
need_programs "$zemtor"
need_tools Xvfb xdotool setsid

mkdir -p "$E2E_TMP/cfg/zemtor" "$E2E_TMP/nobin"
cp "$here/../data/settings/six-trains.ini" "$E2E_TMP/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME=$E2E_TMP/cfg
err=$E2E_TMP/err

# Processes of the program's own group (it leads one: started by setsid).
group_left() {  # PGID
  { cat /proc/[0-9]*/stat 2>/dev/null || true; } |
    awk -v g="$1" '{ pid = $1; sub(/.*\) /, ""); if ($3 == g && $1 != "Z") print pid }'
}
sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }
now_ns() { date +%s%N; }

# One moment: MODE (/s or /c), STATE, DELAY in ms once the state is reached,
# and how the server ends (KILL, or TERM: it closes its connections first).
# The 2 seconds count from the server's end.
kill_at() {  # MODE STATE DELAY [SIGNAL]
  local mode=$1 state=$2 delay=$3 sig=${4:-KILL}
  local what="zemtor $mode, $state +$delay ms, server SIG$sig"
  local name='^Salvapantallas$'
  [ "$mode" = /c ] && name='^Configuracion v12_32$'
  start_xvfb 800 600
  local run=("$zemtor")
  # For the box: no program on PATH can show the help page.
  [ "$state" = box ] && run=(env PATH="$E2E_TMP/nobin" "$zemtor")
  env --default-signal=INT setsid "${run[@]}" "$mode" 2>"$err" &
  local zpid=$!
  track "$zpid"
  case $state in
    starting) ;;
    running) wait_window "$name" ;;
    closing)
      wait_window "$name"
      # A key ends the scene; the dialog is ended as a session ends it.
      if [ "$mode" = /s ]; then xdotool key x; else kill -TERM "$zpid"; fi ;;
    box)
      wait_window "$name"
      # Help, with nothing to show its page: the error box says where it is.
      xdotool key F10 Down Return
      wait_window '^Zemtor11_32$' "the error box" ;;
  esac
  sleep_ms "$delay"
  local t0
  t0=$(now_ns)
  if [ "$sig" = KILL ]; then stop_xvfb -9; else stop_xvfb; fi
  while process_running "$zpid" && [ $(($(now_ns) - t0)) -lt 2000000000 ]; do sleep 0.01; done
  local ms=$((($(now_ns) - t0) / 1000000))
  process_ended "$zpid" ||
    fail "$what: still running 2 s after the server was killed ($(tr '\0' ' ' <"/proc/$zpid/wchan"))"
  local status=0
  wait "$zpid" || status=$?
  local left
  left=$(group_left "$zpid")
  [ -z "$left" ] || fail "$what: left processes behind: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)")"
  local lines
  lines=$(wc -l <"$err")
  case $status in
    1) [ "$lines" -eq 1 ] && grep -qE "display $DISPLAY( |\$)" "$err" ||
         fail "$what: exit code 1, but stderr is not one line naming $DISPLAY: $(cat "$err")" ;;
    0 | 143)
      [ "$state" = closing ] || fail "$what: ended with status $status as if closed: $(cat "$err")"
      [ "$lines" -eq 0 ] || fail "$what: closed, but said: $(cat "$err")" ;;
    *) fail "$what: exit status $status: $(cat "$err")" ;;
  esac
  echo "ok: $what: ended in $ms ms, status $status"
}

n=0
for mode in /s /c; do
  for d in 0 10 20 35 50 80 120 200; do kill_at "$mode" starting "$d"; n=$((n + 1)); done
  for d in 0 100 250 400; do kill_at "$mode" running "$d"; n=$((n + 1)); done
  for d in 0 5 10 20 40; do kill_at "$mode" closing "$d"; n=$((n + 1)); done
  for state in starting running closing; do kill_at "$mode" "$state" 15 TERM; n=$((n + 1)); done
done
for d in 0 10 20 40 70 100 200 400; do kill_at /c box "$d"; n=$((n + 1)); done
kill_at /c box 30 TERM; n=$((n + 1))
kill_at /c box 0 TERM; n=$((n + 1))
echo "the server killed at $n moments: each time the program ended within 2 s, leaving nothing behind"
