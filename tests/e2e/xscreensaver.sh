#!/usr/bin/env bash
# Zemtor as an xscreensaver hack, end to end on a real X server (Xvfb), the
# way xscreensaver and its settings program use it: a window made by another
# client, its id in XSCREENSAVER_WINDOW, the command run through /bin/sh -c;
# the tracks in that window at its size, the layout following its resizes,
# input and cursor left alone, SIGTERM, SIGINT and SIGHUP ending it by that signal;
# the preview form (--window-id) in a 320 by 200 pane showing all six tracks;
# a window destroyed under a running hack; and the installed tree.
#
# Usage: xscreensaver.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
zemtor="$build/zemtor"
xwindow="$build/tests/xwindow"
probe="$build/tests/cursor_probe"

. "$here/lib.sh"
need_tools Xvfb xdotool xwininfo import convert compare cmake
need_programs "$zemtor" "$xwindow" "$probe"

tmp=$E2E_TMP
zpid="" hpid="" wpid=""
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../data/scene/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
show_on_fail "$tmp/err"

# ---------------------------------------------------------------- helpers

start_xvfb 1280 1024

shot() { import -window "$1" "$2"; }  # WINDOW FILE

# x0 x1 of the non-black pixels of row y ([x0, x1)), or "none".
span() {  # FILE WIDTH Y
  local g
  g=$(convert "$1" -crop "${2}x1+0+$3" +repage -bordercolor black -border 1 -format "%@" info: 2>/dev/null)
  if [[ $g =~ ^([1-9][0-9]*)x[0-9]+\+([0-9]+)\+ ]]; then
    echo "$((BASH_REMATCH[2] - 1)) $((BASH_REMATCH[2] - 1 + BASH_REMATCH[1]))"
  else
    echo none
  fi
}

# The number of pixels that differ between two pictures in rows [y, y + h).
differ() {  # A B WIDTH Y H
  convert "$1" -crop "${3}x$5+0+$4" +repage "$tmp/crop-a.png"
  convert "$2" -crop "${3}x$5+0+$4" +repage "$tmp/crop-b.png"
  compare -metric AE "$tmp/crop-a.png" "$tmp/crop-b.png" null: 2>&1 || true
}

running() { process_running "$zpid"; }

# Runs the command line through /bin/sh -c, as xscreensaver does; zpid is
# the shell, whose exit code is the program's, hpid the program itself
# (the shell itself when it execs the command).
hack_started() {  # COMMAND-LINE
  if [ "$(readlink "/proc/$zpid/exe" 2>/dev/null)" = "$zemtor" ]; then hpid=$zpid; return 0; fi
  hpid=$(ps -o pid= --ppid "$zpid" | tr -d ' ' | head -n1)
  [ -n "$hpid" ] && [ "$(readlink "/proc/$hpid/exe" 2>/dev/null)" = "$zemtor" ] && return 0
  hpid=""
  running || fail "the shell ended without starting $1"
  return 1
}
start_hack() {  # WINDOW COMMAND-LINE; the window goes into XSCREENSAVER_WINDOW
  : >"$tmp/err"
  # SIGINT as xscreensaver leaves it, not as a job in the background has
  # it (ignored, which the hack keeps).
  XSCREENSAVER_WINDOW=$1 env --default-signal=INT /bin/sh -c "$2" 2>"$tmp/err" &
  zpid=$! hpid=""
  track "$zpid"
  wait_until "the shell to start $2" hack_started "$2"
}

# The window shows the overhead line of track 1 in its top row.
drawn() {  # WINDOW WIDTH
  running || fail "the hack ended before drawing"
  shot "$1" "$tmp/first.png" 2>/dev/null && [ "$(span "$tmp/first.png" "$2" 0)" != none ]
}
first_frame() {  # WINDOW WIDTH
  wait_until "the hack to draw into the window" drawn "$1" "$2"
}

# The hack goes on drawing into the window: three new pictures in it.
goes_on() {  # WINDOW WHAT
  wait_frames -w "$1" 3 "$zpid" "the hack ended on $2"
}

# Sends a signal and waits for the end: by that signal (as xscreensaver's
# own hacks end, which it logs as "exited normally"), nothing on stderr.
ends_on_signal() {  # SIGNAL
  local t0 t1 rc=0 want
  want=$((128 + $(kill -l "$1")))
  t0=$(date +%s%N)
  kill -"$1" "$hpid"
  wait_until "the hack to end on SIG$1" process_ended "$zpid"
  wait "$zpid" || rc=$?
  t1=$(date +%s%N)
  zpid=""
  [ "$rc" -eq "$want" ] || fail "exit status $rc after SIG$1, not $want (ended by the signal): $(cat "$tmp/err")"
  # The shell that runs the hack reports how its child died ("Terminated",
  # "Hangup"), as it does for every hack; the hack itself says nothing.
  ! grep -qvx -e Terminated -e Hangup "$tmp/err" || fail "after SIG$1 it said: $(cat "$tmp/err")"
  local ms=$(((t1 - t0) / 1000000))
  echo "SIG$1: ended by it after $ms ms"
  # Generous: this is about ending at all, not speed (the figure is printed).
  [ "$ms" -lt 2000 ] || fail "SIG$1 took $ms ms"
}

# Every track's rails and the black gap below them in a window that shows
# the whole scene in H rows (558 rows of ours fitted into H): the rails from
# the left edge to the window's right edge, or to where their 1280 columns
# end, scaled.
whole_scene() {  # FILE WIDTH H
  local k top a b gap lit y x0 x1 reach
  reach=$((1280 * $3 / 558))
  [ "$reach" -gt "$2" ] && reach=$2
  for k in 1 2 3 4 5 6; do
    top=$(((k - 1) * 100))
    a=$(((top + 51) * $3 / 558)) b=$((((top + 58) * $3 + 557) / 558))
    lit=""
    for ((y = a; y < b && y < $3; y++)); do
      read -r x0 x1 <<<"$(span "$1" "$2" "$y")"
      [ "$x0" = 0 ] && [ "$x1" -ge "$reach" ] && [ "$x1" -le $((reach + 1)) ] && lit=yes
    done
    [ -n "$lit" ] || fail "track $k: no rails across rows $a to $((b - 1)) of the $2 by $3 window"
    gap=$(((top + 80) * $3 / 558))
    [ "$(span "$1" "$2" "$gap")" = none ] || fail "track $k: row $gap below the rails is not black"
  done
}

# ---------------------------------------------------------------- the hack in an 800 by 600 window

"$zemtor" /s --snapshot="$tmp/ref.png" --screen=800x600 || fail "no headless snapshot"
win=$("$xwindow" create 800x600)
"$xwindow" watch "$win" >"$tmp/watch" &
wpid=$!
track "$wpid"
wait_until "the watcher to start" grep -q watching "$tmp/watch"

start_hack "$win" "$zemtor /s --root"
first_frame "$win" 800
shot "$win" "$tmp/tracks.png"
for k in 1 2 3 4 5 6; do
  top=$(((k - 1) * 100))
  [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" 800 "$top" 1)" = 0 ] || fail "track $k: overhead line not at row $top"
  [ "$(differ "$tmp/tracks.png" "$tmp/ref.png" 800 $((top + 51)) 7)" = 0 ] || fail "track $k: rails not at rows $((top + 51))-$((top + 57))"
  [ "$(span "$tmp/tracks.png" 800 $((top + 51)))" = "0 800" ] || fail "track $k: rails do not cross the window"
done
[ "$(differ "$tmp/tracks.png" "$tmp/ref.png" 800 558 42)" = 0 ] || fail "rows 558 to 599 not black"

# xscreensaver owns input and the cursor: the hack neither ends on them nor
# hides the cursor.
xdotool mousemove 400 300
goes_on "$win" "the pointer coming in"
[ "$("$probe")" = shown ] || fail "the hack hid the cursor"
xdotool key a
xdotool mousemove 500 400 click 1
goes_on "$win" "input"

# Wider: the tracks follow across the new width.
"$xwindow" resize "$win" 1000x700
wide() {
  shot "$win" "$tmp/wide.png"
  [ "$(span "$tmp/wide.png" 1000 51)" = "0 1000" ] && [ "$(span "$tmp/wide.png" 1000 0)" = "0 1000" ]
}
wait_until "the tracks to cross the window after the resize to 1000 by 700" wide
[ "$(span "$tmp/wide.png" 1000 600)" = none ] || fail "rows below the tracks not black at 1000 by 700"

# Lower than the six tracks: all of them, scaled down.
"$xwindow" resize "$win" 1000x400
low() {
  shot "$win" "$tmp/low.png"
  (whole_scene "$tmp/low.png" 1000 400 2>/dev/null)
}
wait_until "the whole scene in the 1000 by 400 window" low
whole_scene "$tmp/low.png" 1000 400

ends_on_signal TERM
# A resize of ours after the hack's end: once the watcher has seen it, it
# has seen all that came before.
"$xwindow" resize "$win" 1000x401
wait_until "the watcher to see the last resize" grep -q '^configure 1000x401' "$tmp/watch"
kill "$wpid"
wait "$wpid" 2>/dev/null || true
wpid=""
# Only the test's own resizes happened to the window: never mapped, unmapped,
# raised, moved or resized by the hack, and still there after it.
grep -v '^watching$' "$tmp/watch" >"$tmp/changes" || true
printf 'configure 1000x700+0+0 above 0x0\nconfigure 1000x400+0+0 above 0x0\nconfigure 1000x401+0+0 above 0x0\n' >"$tmp/expected"
diff "$tmp/expected" "$tmp/changes" >/dev/null || fail "the window was changed: $(tr '\n' ';' <"$tmp/changes")"
xwininfo -id "$win" | grep -q 'Map State: IsViewable' || fail "the window is no longer mapped"

# SIGINT and SIGHUP end it the same way.
for sig in INT HUP; do
  start_hack "$win" "$zemtor /s --root"
  first_frame "$win" 1000
  ends_on_signal "$sig"
done
"$xwindow" destroy "$win"

# ---------------------------------------------------------------- the settings program's preview

pane=$("$xwindow" create 320x200)
start_hack "$pane" "$zemtor /s --root --window-id $pane"
first_frame "$pane" 320
# The settings program takes a hack that dies within 2 s for one without
# --window-id: the preview draws on for longer than that.
t0=$(date +%s%N)
while [ $(($(date +%s%N) - t0)) -lt 2200000000 ]; do goes_on "$pane" "its own in the preview"; done
shot "$pane" "$tmp/preview.png"
whole_scene "$tmp/preview.png" 320 200

# The pane goes away under the running hack: a clean end.
"$xwindow" destroy "$pane"
wait_until "the hack to end after its window was destroyed" process_ended "$zpid"
rc=0
wait "$zpid" || rc=$?
zpid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after the window went away: $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "after the window went away it said: $(cat "$tmp/err")"

# A window id that is not there: one line, exit code 1.
rc=0
"$zemtor" /s --window-id 0x7fffff0 2>"$tmp/err" || rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc for a window that is not there"
grep -q 'no window 0x7fffff0' "$tmp/err" || fail "it said: $(cat "$tmp/err")"

# ---------------------------------------------------------------- installed

dest="$tmp/dest"
DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$tmp/install.log" || fail "install failed: $(cat "$tmp/install.log")"
(cd "$dest" && find . -mindepth 1 \( -type f -o -type l \) | sort) >"$tmp/tree"
cat >"$tmp/tree-expected" <<'EOF'
./etc/xdg/zemtor/Zemtor.INI
./usr/bin/zemtor
./usr/libexec/xscreensaver/zemtor
./usr/share/applications/zemtor-settings.desktop
./usr/share/doc/zemtor/changelog.Debian.gz
./usr/share/doc/zemtor/copyright
./usr/share/icons/hicolor/16x16/apps/zemtor.png
./usr/share/icons/hicolor/24x24/apps/zemtor.png
./usr/share/icons/hicolor/256x256/apps/zemtor.png
./usr/share/icons/hicolor/32x32/apps/zemtor.png
./usr/share/icons/hicolor/48x48/apps/zemtor.png
./usr/share/lintian/overrides/zemtor
./usr/share/man/man6/zemtor.6.gz
./usr/share/xscreensaver/config/zemtor.xml
./usr/share/zemtor/help/dialog.png
./usr/share/zemtor/help/zemtor.html
./usr/share/zemtor/xscreensaver-add.awk
EOF
diff "$tmp/tree-expected" "$tmp/tree" >/dev/null || fail "installed tree: $(tr '\n' ' ' <"$tmp/tree")"
# The installed program finds its own help page, wherever the tree lies.
"$dest/usr/bin/zemtor" --help | grep -qF "$dest/usr/share/zemtor/help/zemtor.html" ||
  fail "the installed program does not find its help page: $("$dest/usr/bin/zemtor" --help | tail -1)"
[ "$(readlink "$dest/usr/libexec/xscreensaver/zemtor")" = ../../bin/zemtor ] ||
  fail "the hack's link points to $(readlink "$dest/usr/libexec/xscreensaver/zemtor")"
grep -rq "$dest" "$dest" && fail "the staging folder leaked into the installed files"
[ "$("$dest/usr/libexec/xscreensaver/zemtor" /s --print-xscreensaver-entry)" != "" ] || fail "the linked program prints no entry"
cmp -s "$src/desktop/zemtor.xml" "$dest/usr/share/xscreensaver/config/zemtor.xml" || fail "zemtor.xml differs"
if command -v xmllint >/dev/null; then
  xmllint --noout "$dest/usr/share/xscreensaver/config/zemtor.xml" || fail "zemtor.xml is not well-formed"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$dest/usr/share/applications/zemtor-settings.desktop" || fail "the desktop entry does not validate"
fi
grep -qx 'Exec=zemtor /c' "$dest/usr/share/applications/zemtor-settings.desktop" || fail "the desktop entry does not open zemtor /c"
if command -v man >/dev/null; then
  LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$dest/usr/share/man/man6/zemtor.6.gz" 2>"$tmp/man.err" >/dev/null || fail "man cannot show zemtor.6.gz"
  [ ! -s "$tmp/man.err" ] || fail "zemtor.6: $(cat "$tmp/man.err")"
fi

echo "xscreensaver end to end: ok"
