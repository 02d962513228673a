# Shared by the end-to-end scripts (tests/e2e, tests/long, bench): a server of
# their own on a free display, clean-up of everything they start, and waits
# on what can be seen instead of fixed sleeps. Source it right after
# `set -euo pipefail`:
#
#   . "$(dirname "$0")/lib.sh"          (or the path to tests/e2e/lib.sh)
#   need_tools Xvfb xdotool import
#   start_xvfb 800 600                  exports DISPLAY, sets XVFB_PID
#   "$zemtor" /s 2>"$E2E_TMP/err" & zpid=$!; track "$zpid"
#   show_on_fail "$E2E_TMP/err"
#   wait_window '^Salvapantallas$'      sets WID
#   wait_until "the scene to end" process_ended "$zpid"
#
# Every wait has a deadline (E2E_DEADLINE seconds, 30 by default: generous,
# for a loaded 2-core machine) and fails with what did not happen. On exit,
# for whatever reason, the programs tracked and their children are ended,
# then the servers, and E2E_TMP is removed (KEEP=1 keeps it).

[ -n "${_E2E_LIB:-}" ] && return 0
_E2E_LIB=1

E2E_DEADLINE=${E2E_DEADLINE:-30}
E2E_TMP=$(mktemp -d)
_e2e_pids=()
_e2e_servers=()
_e2e_holders=()
_e2e_held=()
_e2e_logs=()
_e2e_at_exit=()

# The environment of the caller's desktop must not leak into the runs, nor
# a settings file installed on this machine (the package's, in /etc/xdg).
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW SDL_VIDEODRIVER
export XDG_CONFIG_DIRS=$E2E_TMP/no-system-settings

# ---------------------------------------------------------------- failing

# Prints the message, then what the files named by show_on_fail hold.
fail() {
  echo "FAIL: $*" >&2
  local f
  for f in "${_e2e_logs[@]}"; do
    if [ -s "$f" ]; then
      echo "--- ${f##*/}:" >&2
      tail -n 20 "$f" >&2
    fi
  done
  exit 1
}

show_on_fail() { _e2e_logs+=("$@"); }

# A missing tool or program is a failure: a check that is skipped proves nothing.
need_tools() {
  local t
  for t; do command -v "$t" >/dev/null || fail "$t is missing (scripts/deps.sh test installs it)"; done
}
need_programs() {
  local f
  for f; do [ -x "$f" ] || fail "no $f (build it first)"; done
}

# ---------------------------------------------------------------- clean-up

# Programs to end on exit (with their children). A process that has ended
# already is left alone.
track() { _e2e_pids+=("$@"); }

# A command to run on exit, after the programs and before the servers end
# (the last given runs first).
at_exit() { _e2e_at_exit=("$1" "${_e2e_at_exit[@]}"); }

# The process and all its descendants, children first.
_e2e_tree() {
  local c
  for c in $(ps -o pid= --ppid "$1" 2>/dev/null); do _e2e_tree "$c"; done
  echo "$1"
}

# SIGTERM to each process of the list and their descendants, then SIGKILL
# to what is left after 5 s.
_e2e_end() {
  local all=() p
  for p; do
    [ -d "/proc/$p" ] || continue
    mapfile -t -O "${#all[@]}" all < <(_e2e_tree "$p")
  done
  [ ${#all[@]} -gt 0 ] || return 0
  kill -TERM "${all[@]}" 2>/dev/null || true
  local end=$(($(date +%s%N) + 5000000000)) left
  while :; do
    left=()
    for p in "${all[@]}"; do process_ended "$p" || left+=("$p"); done
    [ ${#left[@]} -gt 0 ] && [ "$(date +%s%N)" -lt "$end" ] || break
    sleep 0.05
  done
  [ ${#left[@]} -gt 0 ] && kill -KILL "${left[@]}" 2>/dev/null || true
  for p in "${all[@]}"; do wait "$p" 2>/dev/null || true; done
}

_e2e_cleanup() {
  local rc=$?
  trap - EXIT
  set +e
  _e2e_end "${_e2e_pids[@]}"
  local c
  for c in "${_e2e_at_exit[@]}"; do eval "$c"; done
  _e2e_end "${_e2e_servers[@]}"
  _e2e_end "${_e2e_holders[@]}"
  if [ -n "${KEEP:-}" ]; then
    echo "kept $E2E_TMP" >&2
  else
    chmod -R u+w "$E2E_TMP" 2>/dev/null
    rm -rf "$E2E_TMP"
  fi
  exit "$rc"
}
# Bash runs it also when a signal ends the script (ctest's timeout, ^C).
trap _e2e_cleanup EXIT

# ---------------------------------------------------------------- waiting

# Runs COMMAND every 50 ms until it succeeds; fails after the deadline with
# "waited N s for WHAT". -t SECONDS sets another deadline.
wait_until() {  # [-t SECONDS] WHAT COMMAND...
  local limit=$E2E_DEADLINE
  if [ "$1" = -t ]; then limit=$2; shift 2; fi
  local what=$1
  shift
  local end=$(($(date +%s%N) + limit * 1000000000))
  until "$@"; do
    [ "$(date +%s%N)" -lt "$end" ] || fail "waited $limit s for $what"
    sleep 0.05
  done
}

# A process that is gone or a zombie (ended, its status not yet collected).
process_ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat:0:1}" = Z ]
}
process_running() { ! process_ended "$1"; }

# Waits for PID, a child of the script, to end and collects its exit code
# into RC.
wait_ended() {  # [-t SECONDS] PID WHAT
  local t=()
  if [ "$1" = -t ]; then t=(-t "$2"); shift 2; fi
  wait_until "${t[@]}" "$2" process_ended "$1"
  RC=0
  wait "$1" || RC=$?
}

file_written() { [ -s "$1" ]; }

# ---------------------------------------------------------------- X

# A killed server frees its display's number at once, and the next server
# started anywhere on the machine with -displayfd takes the lowest free one:
# a program still starting would then connect to that other server, live,
# and be closed there by another script's input, or run on. So each server
# has a holder that takes its name (the abstract socket the server had
# bound, which a server must bind to take the number) the moment the server
# ends, and keeps it, unlistened, until the script starts another server or
# ends: a client is refused there. Perl is essential in Debian.
_e2e_hold_name='
  use Socket;
  my ($pid, $name, $out) = @ARGV;
  # SIGUSR1: the server is being ended now. One ended by SIGTERM closes its
  # sockets first and takes a while to exit, so the name is tried from then.
  my $ending = 0;
  $SIG{USR1} = sub { $ending = 1 };
  socket(my $s, AF_UNIX, SOCK_STREAM, 0) or die "socket: $!";
  my $addr = pack_sockaddr_un("\0$name");
  # pidfd_open (a number, not a string: syscall would pass its address),
  # readable once the server has ended.
  my $pidfd = syscall(434, $pid + 0, 0);
  $pidfd >= 0 or die "pidfd_open: $!";
  my $rin = "";
  vec($rin, $pidfd, 1) = 1;
  open(my $r, ">", "$out.ready") and close($r);
  my ($ended, $tries, $held) = (0, 0, 0);
  while (1) {
    if (($ending || $ended) && bind($s, $addr)) { $held = 1; last }
    if ($ended) {
      last if ++$tries > 2000;
      select(undef, undef, undef, 0.001);
      next;
    }
    $ended = 1 if select(my $w = $rin, undef, undef, $ending ? 0.0001 : undef) > 0;
  }
  open(my $f, ">", "$out.tmp") or die;
  print $f ($held ? "held\n" : "taken\n");
  close($f);
  rename("$out.tmp", $out);
  sleep;
'

# A server of its own: Xvfb picks a free display and writes its number to
# the descriptor once it takes connections, so that scripts running at the
# same time never race for one. Exports DISPLAY; XVFB_PID is the server.
# Extra arguments go to Xvfb.
start_xvfb() {  # WIDTH HEIGHT [XVFB-ARGS...]
  local w=$1 h=$2
  shift 2
  local dpy
  dpy=$(mktemp "$E2E_TMP/xvfb.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp -noreset "$@" 3>"$dpy" 2>"$dpy.log" &
  XVFB_PID=$!
  _e2e_servers+=("$XVFB_PID")
  _e2e_xvfb_up() {
    grep -qx '[0-9]\+' "$1" && return 0
    process_ended "$XVFB_PID" && fail "Xvfb ended at start: $(tail -n 5 "$1.log")"
    return 1
  }
  wait_until "Xvfb to take connections" _e2e_xvfb_up "$dpy"
  DISPLAY=":$(head -n 1 "$dpy")"
  export DISPLAY
  # The names of servers ended before can go now: their programs are judged.
  _e2e_end "${_e2e_held[@]}"
  _e2e_held=()
  _E2E_HOLD_FILE=$dpy.hold
  local name
  name=$(grep -o "@[^ ]*/\.X11-unix/X${DISPLAY#:}\$" /proc/net/unix | head -n 1) ||
    fail "Xvfb on $DISPLAY has no abstract socket"
  perl -e "$_e2e_hold_name" "$XVFB_PID" "${name#@}" "$_E2E_HOLD_FILE" &
  _E2E_HOLDER=$!
  _e2e_holders+=("$_E2E_HOLDER")
  _e2e_holder_up() {
    [ -e "$_E2E_HOLD_FILE.ready" ] && return 0
    process_ended "$_E2E_HOLDER" && fail "the holder of $DISPLAY's name ended at start"
    return 1
  }
  wait_until "the holder of $DISPLAY's name to start" _e2e_holder_up
}

# Ends the server started last (SIGKILL with -9, as a crash would) and waits
# for it.
stop_xvfb() {  # [-9]
  [ -n "${XVFB_PID:-}" ] || return 0
  kill -USR1 "$_E2E_HOLDER"
  if [ "${1:-}" = -9 ]; then kill -KILL "$XVFB_PID" 2>/dev/null || true
  else kill -TERM "$XVFB_PID" 2>/dev/null || true; fi
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  _e2e_hold_check
}

# After the server started last has ended: its name is held, or the runs
# on it prove nothing (another server took the number first).
_e2e_hold_check() {
  local name=$DISPLAY end=$(($(date +%s%N) + 5000000000))
  until [ -s "$_E2E_HOLD_FILE" ]; do
    [ "$(date +%s%N)" -lt "$end" ] || fail "nothing holds the name of display $name after its server ended"
    sleep 0.005
  done
  grep -qx held "$_E2E_HOLD_FILE" ||
    fail "another server took display $name the moment ours ended: a program may have gone to it"
  _e2e_held+=("$_E2E_HOLDER")
}

# A viewable window whose name matches the regular expression.
window_visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# Waits until a window whose name matches is mapped; WID is its id.
wait_window() {  # NAME-REGEX [WHAT]
  wait_until "${2:-a window named $1 to be mapped}" window_visible "$1"
  WID=$(xdotool search --onlyvisible --name "$1" | head -n 1)
}

# The colour at root (x, y) as RRGGBB.
pixel() {  # X Y
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#'
}
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }  # X Y RRGGBB

# A checksum of what the root window shows (in WxH+X+Y if given).
screen_sum() {  # [GEOMETRY]
  import -window root ${1:+-crop "$1"} -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
# The same of one window.
window_sum() {  # WINDOW
  import -window "$1" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# Waits until the screen (with -w, the window) has shown N different
# pictures after the call, each one passing CHECK (a command); fails at once
# when PID ends. With the program drawing every frame, this proves that it
# has handled what was in its input queue at the call, and goes on.
wait_frames() {  # [-w WINDOW] N PID WHAT [CHECK...]
  local sum=(screen_sum)
  if [ "$1" = -w ]; then sum=(window_sum "$2"); shift 2; fi
  local n=$1 pid=$2 what=$3
  shift 3
  local last seen=0 now
  last=$("${sum[@]}")
  local end=$(($(date +%s%N) + E2E_DEADLINE * 1000000000))
  while [ "$seen" -lt "$n" ]; do
    process_running "$pid" || fail "the program ended: $what"
    [ "$(date +%s%N)" -lt "$end" ] || fail "waited $E2E_DEADLINE s for $n new frames: $what"
    now=$("${sum[@]}")
    if [ "$now" != "$last" ] && { [ $# -eq 0 ] || "$@"; }; then
      seen=$((seen + 1))
      last=$now
    fi
  done
  process_running "$pid" || fail "the program ended: $what"
}

# The scene PID handles what came before and goes on drawing: three new
# frames, its window still up.
scene_goes_on() {  # PID WHAT
  wait_frames 3 "$1" "the scene ended on $2" window_visible '^Salvapantallas$'
}

# The scene PID ends in order on WHAT: exit code 0, nothing in ERRFILE (its
# stderr).
scene_ends_on() {  # PID WHAT ERRFILE
  wait_ended "$1" "the scene to end on $2"
  [ "$RC" -eq 0 ] || fail "exit code $RC after $2"
  [ ! -s "$3" ] || fail "it said something on stderr after $2"
}

# ---------------------------------------------------------------- Wayland

# Weston with its output in a window of the current X display (its x11
# backend: SDL cannot start on a compositor without an input seat, as the
# headless backend is). The socket lives in a runtime folder of our own;
# WAYLAND_SOCKET_NAME is its name and XDG_RUNTIME_DIR is exported.
start_weston() {  # WIDTH HEIGHT
  need_tools weston xwininfo
  export XDG_RUNTIME_DIR="$E2E_TMP/run"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  WAYLAND_SOCKET_NAME=zemtor-e2e
  weston --backend=x11-backend.so --socket="$WAYLAND_SOCKET_NAME" --width="$1" --height="$2" \
    --no-config >"$E2E_TMP/weston.log" 2>&1 &
  WESTON_PID=$!
  _e2e_servers=("$WESTON_PID" "${_e2e_servers[@]}")
  _e2e_weston_up() {
    # The socket appears once Weston listens; its output window once it draws.
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" ] &&
      xwininfo -root -tree | grep -q '"Weston Compositor' && return 0
    process_ended "$WESTON_PID" && fail "weston ended at start: $(tail -n 5 "$E2E_TMP/weston.log")"
    return 1
  }
  wait_until "weston to listen on its socket" _e2e_weston_up
}

# A runtime folder of our own for a compositor, its sockets in it (they
# never meet another script's). Run as root, the compositor runs as nobody:
# the folder is nobody's, E2E_TMP only passable for it.
_e2e_runtime_dir() {  # NAME: sets _E2E_RT
  _E2E_RT=$E2E_TMP/$1
  mkdir -p "$_E2E_RT"
  chmod 700 "$_E2E_RT"
  if [ "$(id -u)" -eq 0 ]; then
    chmod 711 "$E2E_TMP"
    chown nobody:"$(id -gn nobody)" "$_E2E_RT"
  fi
}
# Runs the command as a child and takes in whatever it starts in turn: sway
# starts swaybar and swaybg through a double fork, out of the reach of
# _e2e_tree, and swaybar spins on, deaf to SIGTERM, once sway is gone. As
# the subreaper of the command's descendants, this one stays their parent;
# on SIGTERM it passes the signal on, and once the command has ended it kills
# what is left of them and exits with the command's status.
_e2e_reaper='
  use POSIX ();
  syscall(157, 36, 1, 0, 0, 0) == 0 or die "prctl(PR_SET_CHILD_SUBREAPER): $!";
  my $main = fork() // die "fork: $!";
  if (!$main) { exec { $ARGV[0] } @ARGV or die "exec $ARGV[0]: $!" }
  $SIG{TERM} = $SIG{INT} = sub { kill "TERM", $main };
  my ($status, $gone) = (0, 0);
  sub children {
    my @c;
    for my $st (glob "/proc/[0-9]*/stat") {
      open(my $f, "<", $st) or next;
      my $l = <$f>;
      push @c, $1 if defined $l && $l =~ /^(\d+) \(.*\) \S (\d+) / && $2 == $$;
    }
    @c;
  }
  while (1) {
    my $w = waitpid(-1, 0);
    if ($w == $main) {
      $status = POSIX::WIFEXITED($?) ? POSIX::WEXITSTATUS($?) : 128 + POSIX::WTERMSIG($?);
      $gone = 1;
    } elsif ($w < 0) {
      next if $!{EINTR};
      last;
    }
    kill "KILL", children() if $gone;
  }
  exit $status;
'
# The command as the compositor's user: nobody when the script runs as root
# (CI does; sway will not run as root), else the caller; under _e2e_reaper,
# which takes the place of the shell it runs in: run it in the background,
# and $! is the reaper, the command its only child.
_e2e_as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    exec perl -e "$_e2e_reaper" setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups "$@"
  else
    exec perl -e "$_e2e_reaper" "$@"
  fi
}

# sway headless with the pixman renderer, one output HEADLESS-n of each SIZE
# (WxH) given, left to right along their tops, a bar on top of each (unless
# SWAY_BAR=0), no Xwayland, run as a user of its own; SWAY_CONFIG (lines) is
# added to its configuration. Waits until every output is up at its size and
# the bar shows. Exports XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK (so
# that swaymsg, grim and the program reach it); SWAY_PID is the compositor.
start_sway() {  # SIZE...
  need_tools sway swaymsg swaybar grim jq setpriv
  [ $# -gt 0 ] || set -- 800x600 640x480
  _e2e_runtime_dir sway-run
  export XDG_RUNTIME_DIR=$_E2E_RT SWAYSOCK=$_E2E_RT/sway.sock
  local cfg=$E2E_TMP/sway.config x=0 n=0 size
  {
    echo "xwayland disable"
    # A configuration error would show a bar of swaynag's over the outputs.
    echo "swaynag_command true"
    for size; do
      n=$((n + 1))
      echo "output HEADLESS-$n mode $size position $x 0 bg #3f3f3f solid_color"
      x=$((x + ${size%x*}))
    done
    if [ "${SWAY_BAR:-1}" != 0 ]; then
      # No status command: swaybar spins in its read of one that has ended.
      printf 'bar {\n  position top\n}\n'
    fi
    printf '%s\n' "${SWAY_CONFIG:-}"
  } >"$cfg"
  chmod 644 "$cfg"
  _SWAY_SIZES=("$@")
  _e2e_as_user env -i PATH="$PATH" HOME="$_E2E_RT" XDG_RUNTIME_DIR="$_E2E_RT" XDG_CACHE_HOME="$_E2E_RT/cache" \
    SWAYSOCK="$SWAYSOCK" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS="$#" \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$cfg" >"$E2E_TMP/sway.log" 2>&1 &
  SWAY_PID=$!
  _e2e_servers=("$SWAY_PID" "${_e2e_servers[@]}")
  _e2e_sway_up() {
    process_ended "$SWAY_PID" && fail "sway ended at start: $(tail -n 5 "$E2E_TMP/sway.log")"
    [ -S "$SWAYSOCK" ] || return 1
    local s
    s=$(ls "$XDG_RUNTIME_DIR" | grep -x 'wayland-[0-9]*' | head -n 1)
    [ -n "$s" ] && [ -S "$XDG_RUNTIME_DIR/$s" ] || return 1
    export WAYLAND_DISPLAY=$s
    [ "$(sway_outputs)" = "$(sway_expected_outputs)" ]
  }
  wait_until "sway to show its outputs" _e2e_sway_up
  [ "${SWAY_BAR:-1}" = 0 ] || wait_until "swaybar to show on HEADLESS-1" _e2e_bar_shown
}
# "NAME WxH SCALE" of each active output, in the order of their names.
sway_outputs() {
  swaymsg -t get_outputs -r 2>/dev/null |
    jq -r '.[] | select(.active) | "\(.name) \(.current_mode.width)x\(.current_mode.height) \(.scale)"' | sort
}
sway_expected_outputs() {
  local i
  for i in "${!_SWAY_SIZES[@]}"; do echo "HEADLESS-$((i + 1)) ${_SWAY_SIZES[$i]} 1"; done | sort
}
# swaybar's focused workspace button, in sway's default colour, at the top
# left of the first output.
_e2e_bar_shown() { [ "$(output_pixel HEADLESS-1 4 4)" = 285577 ]; }

# What an output shows, as PNG at its buffer's resolution.
output_shot() {  # OUTPUT FILE.png
  grim -o "$1" "$2" || fail "grim could not read $1"
}
# The colour at (x, y) of an output, in its buffer's pixels, as RRGGBB.
output_pixel() {  # OUTPUT X Y
  local f=$E2E_TMP/pixel-$1.png
  grim -o "$1" "$f" 2>/dev/null || return 1
  convert "$f" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' |
    tr A-F a-f
}

# tests/e2e/wlinput (the build's tests/wlinput) on the compositor's seat:
# a keyboard and a pointer that stay while the script runs. wl_input sends
# one command (see wlinput.cpp) and returns once the compositor has handled
# it. WLINPUT_PID is the client.
start_wlinput() {  # WLINPUT [--layout XKB-LAYOUT]
  local fifo=$E2E_TMP/wlinput.in
  rm -f "$fifo"
  mkfifo "$fifo"
  "$@" <"$fifo" >"$E2E_TMP/wlinput.out" 2>"$E2E_TMP/wlinput.err" &
  WLINPUT_PID=$!
  track "$WLINPUT_PID"
  show_on_fail "$E2E_TMP/wlinput.err"
  exec {WLINPUT_FD}>"$fifo"
  _wlinput_lines=1
  wait_until "wlinput to put a keyboard and a pointer on the seat" _e2e_wlinput_answered
}
_e2e_wlinput_answered() {
  [ "$(grep -c . "$E2E_TMP/wlinput.out")" -ge "$_wlinput_lines" ] && return 0
  process_ended "$WLINPUT_PID" && fail "wlinput ended: $(cat "$E2E_TMP/wlinput.err")"
  return 1
}
wl_input() {  # COMMAND...
  # A write to the pipe of a client that has gone would end the script
  # without a word.
  process_running "$WLINPUT_PID" || fail "wlinput has ended: $(cat "$E2E_TMP/wlinput.err")"
  echo "$*" >&"$WLINPUT_FD"
  _wlinput_lines=$((_wlinput_lines + 1))
  wait_until "wlinput to send: $*" _e2e_wlinput_answered
}

# Weston headless: one output of its own and no input seat at all (its
# headless backend has no devices). WAYLAND_DISPLAY and XDG_RUNTIME_DIR are
# exported; WESTON_PID is the compositor.
start_weston_headless() {  # WIDTH HEIGHT
  need_tools weston
  _e2e_runtime_dir weston-run
  export XDG_RUNTIME_DIR=$_E2E_RT
  _e2e_as_user env -i PATH="$PATH" HOME="$_E2E_RT" XDG_RUNTIME_DIR="$_E2E_RT" \
    weston --backend=headless-backend.so --socket=zwl-test-weston --width="$1" --height="$2" \
    --no-config >"$E2E_TMP/weston.log" 2>&1 &
  WESTON_PID=$!
  _e2e_servers=("$WESTON_PID" "${_e2e_servers[@]}")
  _e2e_weston_headless_up() {
    [ -S "$XDG_RUNTIME_DIR/zwl-test-weston" ] && return 0
    process_ended "$WESTON_PID" && fail "weston ended at start: $(tail -n 5 "$E2E_TMP/weston.log")"
    return 1
  }
  wait_until "weston to listen on its socket" _e2e_weston_headless_up
  export WAYLAND_DISPLAY=zwl-test-weston
}

# ---------------------------------------------------------------- wine

# The Windows program under wine, in the prefix PREFIX (the Windows build's
# ctest makes it, build-win/wine): a wineserver of the script's own, bound
# to the prefix and started while DISPLAY is the script's server, so that
# every window of the run goes there. On exit `wineserver -k` ends it
# with every process of the prefix. WINE_USER is the Windows user's folder
# (C:\users\NAME) as a path of this machine; WINE_APPDATA its
# AppData\Roaming.
start_wine() {  # PREFIX
  need_tools wine wineserver
  [ -f "$1/system.reg" ] || fail "no wine prefix in $1 (ctest of the Windows build makes it)"
  export WINEPREFIX=$1
  # Quiet, and no offer to download Mono or Gecko, which nothing here needs.
  export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
  local rc=0
  wineserver -p || rc=$?
  # 2: one runs already, for another script or run on this prefix; its
  # windows would go to its own display.
  [ "$rc" -eq 0 ] || fail "a wineserver runs already for $WINEPREFIX (exit code $rc)"
  at_exit "WINEPREFIX='$WINEPREFIX' wineserver -k 2>/dev/null; WINEPREFIX='$WINEPREFIX' wineserver -w"
  # No window manager runs on our servers: wine's own windows then, not
  # managed ones, or hiding a full-screen window waits 2 s for a window
  # manager to withdraw it.
  if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
      fail "could not tell wine that no window manager runs"
  fi
  # Wine names the user's folder after the user of this machine.
  WINE_USER=$WINEPREFIX/drive_c/users/$(id -un)
  [ -d "$WINE_USER" ] || fail "no user folder $WINE_USER in the prefix"
  WINE_APPDATA=$WINE_USER/AppData/Roaming
  [ -d "$WINE_APPDATA" ] || fail "no AppData\\Roaming in $WINE_USER"
}

# Every window mapped on the display from now on, one MapNotify line each,
# into FILE (xev on the root window's children). It is watching once a
# window that XWINDOW (tests/e2e/xwindow.cpp) maps shows up in FILE, which
# then starts after it. WATCH_PID is the watcher.
watch_maps() {  # FILE XWINDOW
  need_tools xev stdbuf
  stdbuf -oL xev -root -event substructure >"$1.all" 2>&1 &
  WATCH_PID=$!
  track "$WATCH_PID"
  local probe=""
  _e2e_probe_seen() {
    [ -z "$probe" ] || "$2" destroy "$probe" 2>/dev/null || true
    probe=$("$2" create 4x4) || fail "xwindow could not make a window"
    # MapNotify's second line: "event ROOT, window MAPPED, override ...".
    grep -q "^ *event 0x[0-9a-f]*, window $probe," "$1.all"
  }
  wait_until "xev to watch the root window" _e2e_probe_seen "$1" "$2"
  "$2" destroy "$probe"
  _E2E_MAPS_FROM=$(grep -c . "$1.all")
  _E2E_MAPS_FILE=$1
}
# The windows mapped since watch_maps, into its FILE (each MapNotify with
# the line that names the window); their number.
maps_seen() {
  tail -n +"$((_E2E_MAPS_FROM + 1))" "$_E2E_MAPS_FILE.all" | grep -A1 '^MapNotify' >"$_E2E_MAPS_FILE" || true
  grep -c '^MapNotify' "$_E2E_MAPS_FILE" || true
}

# The screen at one moment, one GetImage of the whole root window, as PNG.
xwd_shot() {  # FILE.png
  xwd -root -silent >"$1.xwd" || fail "xwd could not read the screen"
  convert "xwd:$1.xwd" "$1" || fail "no PNG of the screen"
  rm -f "$1.xwd"
}

# x0 x1 of the non-black pixels of row Y of a picture ([x0, x1)), or "none".
row_span() {  # FILE Y
  local g
  g=$(convert "$1" -crop "x1+0+$2" +repage -bordercolor black -border 1 -format "%@" info: 2>/dev/null)
  # WxH+X+Y of the box inside the 1-pixel border; an all-black row gives 0x0.
  if [[ $g =~ ^([1-9][0-9]*)x[0-9]+\+([0-9]+)\+ ]]; then
    echo "$((BASH_REMATCH[2] - 1)) $((BASH_REMATCH[2] - 1 + BASH_REMATCH[1]))"
  else
    echo none
  fi
}

# The scene on the screen against the Linux build's headless snapshot of the
# same settings after as many ticks: every pixel the same. The train of the
# track on row ROW runs at speed 1 towards DIR (left or right); where its
# front stands says how many ticks the scene has made. ZEMTOR is the Linux
# program, CONFIG its XDG_CONFIG_HOME; the pictures are left in OUT as
# NAME.png, NAME-linux.png and, when they differ, NAME-diff.png. With SCALE
# the scene on the screen runs at that scale (its train then steps SCALE
# display pixels a tick), and so do the snapshots.
#
# SCENE_SHOT, if set, is the command that takes the shot (given the file),
# instead of the root window's: "output_shot HEADLESS-1" on Wayland.
#
# A frame reaches the server as one picture per rectangle, the top track's
# first: a shot can come between two of them, the tracks above the cut a
# tick further than those below. Such a shot shows no fault; another is
# taken. Any other difference fails.
scene_as_linux() {  # NAME ZEMTOR CONFIG ROW DIR OUT [SCALE]
  local name=$1 zemtor=$2 cfg=$3 row=$4 dir=$5 out=$6 scale=${7:-1}
  local size shot=$E2E_TMP/$name.png ref=$E2E_TMP/$name-linux.png next=$E2E_TMP/$name-next.png
  local a0 a1 b0 b1 ticks ae torn=0
  while :; do
    ${SCENE_SHOT:-xwd_shot} "$shot"
    size=$(convert "$shot" -format "%wx%h" info:)
    # Calibrated on the snapshot after 100 ticks: a left-running train is
    # still outside the screen at 0.
    XDG_CONFIG_HOME=$cfg "$zemtor" /s --snapshot="$ref" --ticks=100 --screen="$size" --scale="$scale" || fail "no headless snapshot"
    read -r a0 a1 <<<"$(row_span "$ref" "$row")"
    read -r b0 b1 <<<"$(row_span "$shot" "$row")"
    [ "$a0" != none ] && [ "$b0" != none ] || fail "$name: no train on row $row (on the screen: $b0 $b1, Linux: $a0 $a1)"
    # A front at the screen's edge tells no ticks: the train is leaving.
    if [ "$dir" = right ]; then [ "$b1" -lt "${size%x*}" ]; else [ "$b0" -gt 0 ]; fi ||
      fail "$name: the train on row $row has reached the screen's edge (after $torn shot(s) taken again): its ticks are unknown"
    if [ "$dir" = right ]; then ticks=$((100 + (b1 - a1) / scale)); else ticks=$((100 + (a0 - b0) / scale)); fi
    [ "$ticks" -ge 0 ] || fail "$name: the train on row $row stands behind its start"
    XDG_CONFIG_HOME=$cfg "$zemtor" /s --snapshot="$ref" --ticks="$ticks" --screen="$size" --scale="$scale" ||
      fail "no headless snapshot after $ticks ticks"
    ae=$(compare -metric AE "$shot" "$ref" "$E2E_TMP/$name-diff.png" 2>&1 || true)
    [ "$ae" != 0 ] || break
    XDG_CONFIG_HOME=$cfg "$zemtor" /s --snapshot="$next" --ticks=$((ticks + 1)) --screen="$size" --scale="$scale" ||
      fail "no headless snapshot after $((ticks + 1)) ticks"
    half_drawn "$shot" "$ref" "$next" || break
    torn=$((torn + 1))
    [ "$torn" -lt 20 ] || fail "$name: 20 shots running caught a frame half drawn"
  done
  cp "$shot" "$ref" "$out/"
  if [ "$ae" != 0 ]; then
    cp "$E2E_TMP/$name-diff.png" "$out/"
    local y
    for y in 26 126 226 326 426 526; do
      echo "row $y: on the screen $(row_span "$shot" "$y"), Linux $(row_span "$ref" "$y")" >&2
    done
    fail "$name: $ae pixels differ from the Linux snapshot after $ticks ticks (pictures in $out)"
  fi
  [ "$torn" = 0 ] || echo "$name: $torn shot(s) caught a frame half drawn, taken again"
  echo "$name: every pixel as the Linux snapshot after $ticks ticks"
}

# Whether SHOT is a frame half drawn between AT (the ticks its clock track
# shows) and NEXT (one tick later): each track's band of 100 rows as one of
# them, those of NEXT above those of AT only, and one of NEXT at least.
half_drawn() {  # SHOT AT NEXT
  local shot=$1 at=$2 next=$3 w h y band eqAt eqNext seenAt=0 seenNext=0
  read -r w h <<<"$(convert "$shot" -format "%w %h" info:)"
  for ((y = 0; y < h; y += 100)); do
    band="${w}x100+0+$y"
    eqAt=$(compare -metric AE "$shot[$band]" "$at[$band]" null: 2>&1 || true)
    eqNext=$(compare -metric AE "$shot[$band]" "$next[$band]" null: 2>&1 || true)
    if [ "$eqAt" = 0 ] && [ "$eqNext" = 0 ]; then
      continue  # nothing moved there
    elif [ "$eqNext" = 0 ]; then
      [ "$seenAt" = 0 ] || return 1
      seenNext=1
    elif [ "$eqAt" = 0 ]; then
      seenAt=1
    else
      return 1
    fi
  done
  [ "$seenNext" = 1 ]
}

# The geometry of the top-level window whose name is exactly $1: "W H X Y".
window_geometry() {
  local line geo
  line=$(xwininfo -root -tree | grep -F "\"$1\":" | head -1) || return 1
  geo=$(echo "$line" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1)
  [ -n "$geo" ] || return 1
  echo "$geo" | sed 's/[x+]/ /g'
}

# The dialog and the message box, by their titles (a script that tells the
# box from another window of that title has its own box_shown). The
# dialog's client area starts under its 19-pixel menu bar.
MENU=19
dialog_up() { window_geometry "Configuracion v12_32" >/dev/null; }
box_shown() { window_geometry "Zemtor11_32" >/dev/null; }
# Clicks the one button of the message box.
dismiss_box() {
  local w h x y
  read -r w h x y < <(window_geometry "Zemtor11_32")
  xdotool mousemove $((x + w / 2)) $((y + h - 27)) click 1
  wait_until "the message box to go" eval '! box_shown'
}

# The id of the top-level window whose name is exactly $1 (0x...).
window_id() {
  local id
  id=$(xwininfo -root -tree | grep -F "\"$1\":" | head -1 | awk '{ print $1 }')
  [ -n "$id" ] || return 1
  echo "$id"
}

# What the window named $1 asks of a window manager by Motif's hints, as xprop
# prints them: flags, functions, decorations, input mode, status
# ("0x3, 0x24, 0xa, 0x0, 0x0"); nothing when it asks nothing.
frame_hints() {
  local id
  id=$(window_id "$1") || return 1
  xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = //p'
}
