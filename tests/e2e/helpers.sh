#!/usr/bin/env bash
# What every end-to-end script relies on from lib.sh: a wait that does not
# come true fails with what did not happen; a missing tool fails instead of
# skipping; servers started at the same time get displays of their own, and
# one that ended keeps its number from other servers for a while; and
# whatever a script started is gone when it ends, by a failure or by a
# signal, its temporary folder too.
#
# Usage: helpers.sh BUILD_DIR   (the build folder is not needed)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
need_tools Xvfb

tmp=$E2E_TMP
show_on_fail "$tmp/err"

# A script of lib.sh's users: two servers, a program, then what it is told.
cat >"$tmp/user.sh" <<EOF
set -euo pipefail
. "$here/lib.sh"
start_xvfb 64 64
first="\$DISPLAY \$XVFB_PID"
start_xvfb 64 64
sleep 300 &
track \$!
echo "\$first \$DISPLAY \$XVFB_PID \$! \$E2E_TMP" >"\$1.tmp"
mv "\$1.tmp" "\$1"
eval "\$2"
EOF

# Everything the user script had is gone: both servers, the program and its
# temporary folder. (By their processes: a display number that has been
# freed may be taken at once by a script running beside this one.)
all_gone() {  # FILE (what the user script wrote)
  local d1 x1 d2 x2 pid dir
  read -r d1 x1 d2 x2 pid dir <"$1"
  [ "$d1" != "$d2" ] || fail "two servers started one after the other share display $d1"
  process_ended "$x1" && process_ended "$x2" || fail "a server the script started is still running"
  process_ended "$pid" || fail "the program the script started is still running"
  [ ! -e "$dir" ] || fail "the script's temporary folder is still there"
}

# A wait that does not come true.
rc=0
bash "$tmp/user.sh" "$tmp/a" 'wait_until -t 1 "the moon to rise" false' 2>"$tmp/err" || rc=$?
[ "$rc" = 1 ] || fail "a wait that did not come true ended with $rc, not 1"
grep -qx 'FAIL: waited 1 s for the moon to rise' "$tmp/err" || fail "the failed wait said something else"
all_gone "$tmp/a"

# A missing tool, and a file named by show_on_fail shown with the failure.
rc=0
bash "$tmp/user.sh" "$tmp/b" 'echo "why it failed" >"$E2E_TMP/log"; show_on_fail "$E2E_TMP/log"; need_tools no-such-tool-here' \
  2>"$tmp/err" || rc=$?
[ "$rc" = 1 ] || fail "a missing tool ended with $rc, not 1"
grep -q '^FAIL: no-such-tool-here is missing' "$tmp/err" || fail "the missing tool was not named"
grep -qx 'why it failed' "$tmp/err" || fail "the file named by show_on_fail was not shown"
all_gone "$tmp/b"

# Ended by SIGTERM while it waits (as ctest's timeout ends a script).
: >"$tmp/err"
E2E_DEADLINE=300 bash "$tmp/user.sh" "$tmp/c" 'wait_until "nothing" false' 2>"$tmp/err" &
user=$!
track "$user"
wait_until "the user script to start its servers" file_written "$tmp/c"
kill -TERM "$user"
wait_ended "$user" "the user script to end on SIGTERM"
[ "$RC" = 143 ] || fail "the user script ended with $RC after SIGTERM, not 143"
all_gone "$tmp/c"

# A server killed under a program that may still be connecting: until the
# script starts another server, its number is not given to one started
# elsewhere (by another script on the machine), where the program would
# find a live display and be closed by someone else's input.
start_xvfb 64 64
gone=$DISPLAY
stop_xvfb -9
Xvfb -displayfd 3 -screen 0 64x64x24 -nolisten tcp -noreset 3>"$tmp/other" 2>/dev/null &
track $!
wait_until "another script's server to start" grep -qx '[0-9]\+' "$tmp/other"
[ ":$(cat "$tmp/other")" != "$gone" ] || fail "a server started elsewhere took $gone, killed a moment before"

echo "end-to-end helpers: ok"
