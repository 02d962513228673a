#!/usr/bin/env bash
# What Zemtor costs as an xscreensaver hack, beside two of xscreensaver's own
# 2D hacks, one after the other on the same Xvfb (1920x1080x24, no window
# manager), each drawing into a window made as xscreensaver makes one and
# started through /bin/sh -c with XSCREENSAVER_WINDOW set:
#   - zemtor /s --root in a 1920 by 1080 window,
#   - zemtor /s --root --window-id ID in a 320 by 200 window (the settings
#     program's preview pane),
#   - popsquares --root (40 frames a second by default) and deco --root
#     (a new picture every 5 s), both in a 1920 by 1080 window, and
#     popsquares in the 320 by 200 pane;
# as CPU seconds per second, the hack and the X server; and the time from
# SIGTERM to the hack's end (median of 5), with its exit code.
#
# Usage: bench/xscreensaver_xvfb.sh BUILD_DIR [SECONDS]   (default 20 s each)
# Installs xscreensaver-data (the two hacks) when they are missing.
set -euo pipefail

build=$(cd "$1" && pwd)
secs=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
zemtor="$build/zemtor"
xwindow="$build/tests/xwindow"
hacks=/usr/libexec/xscreensaver
. "$here/../tests/e2e/lib.sh"
. "$here/lib.sh"
need_programs "$zemtor" "$xwindow"
if [ ! -x "$hacks/popsquares" ] || [ ! -x "$hacks/deco" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends xscreensaver-data >/dev/null
fi

tmp=$E2E_TMP
hpid=""
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../docs/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"

start_xvfb 1920 1080
xpid=$XVFB_PID
full=$("$xwindow" create 1920x1080)
pane=$("$xwindow" create 320x200)

# Starts COMMAND through /bin/sh -c into WINDOW; hpid is the shell, whose
# exit code is the hack's, and pid the hack itself.
start() {  # WINDOW COMMAND
  XSCREENSAVER_WINDOW=$1 /bin/sh -c "$2" 2>>"$tmp/err" &
  hpid=$! pid=""
  track "$hpid"
  wait_until "the shell to start $2" started "${2%% *}"
}
# The hack is running: the shell's child, or the shell itself once it has
# exec'd the command.
started() {  # PROGRAM
  pid=$(ps -o pid= --ppid "$hpid" | tr -d ' ' | head -n1)
  [ -n "$pid" ] && return 0
  [ "$(readlink "/proc/$hpid/exe" 2>/dev/null)" = "$(readlink -f "$1")" ] && pid=$hpid && return 0
  process_running "$hpid" || fail "the shell ended without starting $1"
  return 1
}

# Sends SIGTERM; adds the milliseconds to the end to ends and the exit
# code to codes.
stop() {
  local t0 t1 rc=0
  t0=$(date +%s%N)
  kill -TERM "$pid"
  wait "$hpid" || rc=$?
  t1=$(date +%s%N)
  hpid=""
  ends+=("$(((t1 - t0) / 1000000))") codes+=("$rc")
}

measure() {  # NAME WINDOW COMMAND
  local hz h0 x0 t0 h1 x1 t1
  ends=() codes=()
  hz=$(getconf CLK_TCK)
  start "$2" "$3"
  sleep 2  # past the start: what follows is measured
  h0=$(ticks "$pid") x0=$(ticks "$xpid") t0=$(date +%s.%N)
  sleep "$secs"
  h1=$(ticks "$pid") x1=$(ticks "$xpid") t1=$(date +%s.%N)
  stop
  for _ in 1 2 3 4; do
    start "$2" "$3"
    sleep 1  # a running hack, past its start, is what SIGTERM is timed on
    stop
  done
  awk -v n="$1" -v h="$((h1 - h0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
      -v ends="$(printf '%s\n' "${ends[@]}" | sort -n | sed -n 3p)" -v codes="${codes[*]}" 'BEGIN {
    s = t1 - t0
    printf "%-34s hack %5.3f  X server %5.3f CPU s/s   SIGTERM to end %4d ms (median of 5), exit codes %s\n",
           n, h / hz / s, x / hz / s, ends, codes
  }'
}

echo "Xvfb 1920x1080x24, $secs s each, $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
measure "zemtor /s --root, 1920x1080" "$full" "$zemtor /s --root"
measure "zemtor preview, 320x200" "$pane" "$zemtor /s --root --window-id $pane"
measure "popsquares --root, 1920x1080" "$full" "$hacks/popsquares --root"
measure "popsquares preview, 320x200" "$pane" "$hacks/popsquares --root --window-id $pane"
measure "deco --root, 1920x1080" "$full" "$hacks/deco --root"
if [ -s "$tmp/err" ]; then
  echo "said on stderr:"
  sed 's/^/  /' "$tmp/err" | sort | uniq -c | head -20
fi
