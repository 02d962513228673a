#!/usr/bin/env bash
# Zemtor as an xscreensaver hack, end to end on a real X server (Xvfb), the
# way xscreensaver and its settings program use it: a window made by another
# client, its id in XSCREENSAVER_WINDOW, the command run through /bin/sh -c;
# the tracks in that window at its size, the layout following its resizes,
# input and cursor left alone, SIGTERM, SIGINT and SIGHUP ending it with 0;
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

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool import convert compare; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
for f in "$zemtor" "$xwindow" "$probe"; do [ -x "$f" ] || fail "no $f"; done

tmp=$(mktemp -d)
xpid="" zpid="" hpid="" wpid=""
cleanup() {
  for p in $hpid $zpid $wpid $xpid; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
mkdir -p "$tmp/cfg/zemtor"
cp "$here/../data/scene/Zemtor.INI" "$tmp/cfg/zemtor/Zemtor.INI"
export XDG_CONFIG_HOME="$tmp/cfg"
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW

# ---------------------------------------------------------------- helpers

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/dpy" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$tmp/dpy" ] && break; sleep 0.1; done
[ -s "$tmp/dpy" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/dpy")"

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

running() { [ -d "/proc/$zpid" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$zpid/stat" 2>/dev/null; }

# Runs the command line through /bin/sh -c, as xscreensaver does; zpid is
# the shell, whose exit code is the program's, hpid the program itself
# (the shell itself when it execs the command).
start_hack() {  # WINDOW COMMAND-LINE; the window goes into XSCREENSAVER_WINDOW
  XSCREENSAVER_WINDOW=$1 /bin/sh -c "$2" 2>"$tmp/err" &
  zpid=$! hpid=""
  for _ in $(seq 50); do
    if [ "$(readlink "/proc/$zpid/exe" 2>/dev/null)" = "$zemtor" ]; then hpid=$zpid; break; fi
    hpid=$(ps -o pid= --ppid "$zpid" | tr -d ' ' | head -n1)
    [ -n "$hpid" ] && [ "$(readlink "/proc/$hpid/exe" 2>/dev/null)" = "$zemtor" ] && break
    hpid=""
    sleep 0.05
  done
  [ -n "$hpid" ] || fail "the shell did not start $2"
}

# Waits until the window shows the overhead line of track 1 in its top row.
first_frame() {  # WINDOW WIDTH
  for _ in $(seq 100); do
    shot "$1" "$tmp/first.png" 2>/dev/null && [ "$(span "$tmp/first.png" "$2" 0)" != none ] && return 0
    running || fail "the hack ended before drawing: $(cat "$tmp/err")"
    sleep 0.1
  done
  fail "the hack drew nothing into the window"
}

# Sends a signal and waits for the end: exit code 0, nothing on stderr.
ends_on_signal() {  # SIGNAL
  local t0 t1 rc=0
  t0=$(date +%s%N)
  kill -"$1" "$hpid"
  wait "$zpid" || rc=$?
  t1=$(date +%s%N)
  zpid=""
  [ "$rc" -eq 0 ] || fail "exit code $rc after SIG$1: $(cat "$tmp/err")"
  [ ! -s "$tmp/err" ] || fail "after SIG$1 it said: $(cat "$tmp/err")"
  local ms=$(((t1 - t0) / 1000000))
  echo "SIG$1: ended with 0 after $ms ms"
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
for _ in $(seq 50); do grep -q watching "$tmp/watch" && break; sleep 0.1; done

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
sleep 0.2
[ "$("$probe")" = shown ] || fail "the hack hid the cursor"
xdotool key a
xdotool mousemove 500 400 click 1
sleep 0.5
running || fail "the hack ended on input: $(cat "$tmp/err")"

# Wider: the tracks follow across the new width.
"$xwindow" resize "$win" 1000x700
ok=""
for _ in $(seq 50); do
  shot "$win" "$tmp/wide.png"
  [ "$(span "$tmp/wide.png" 1000 51)" = "0 1000" ] && [ "$(span "$tmp/wide.png" 1000 0)" = "0 1000" ] && ok=yes && break
  sleep 0.1
done
[ -n "$ok" ] || fail "after the resize to 1000 by 700 the tracks do not cross the window (rails: $(span "$tmp/wide.png" 1000 51))"
[ "$(span "$tmp/wide.png" 1000 600)" = none ] || fail "rows below the tracks not black at 1000 by 700"

# Lower than the six tracks: all of them, scaled down.
"$xwindow" resize "$win" 1000x400
sleep 0.5
shot "$win" "$tmp/low.png"
whole_scene "$tmp/low.png" 1000 400

ends_on_signal TERM
sleep 0.2
kill "$wpid"
wait "$wpid" 2>/dev/null || true
wpid=""
# Only the test's own resizes happened to the window: never mapped, unmapped,
# raised, moved or resized by the hack, and still there after it.
grep -v '^watching$' "$tmp/watch" >"$tmp/changes" || true
printf 'configure 1000x700+0+0 above 0x0\nconfigure 1000x400+0+0 above 0x0\n' >"$tmp/expected"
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
sleep 2.2  # the settings program takes a hack that dies within 2 s for one without --window-id
running || fail "the preview ended by itself: $(cat "$tmp/err")"
shot "$pane" "$tmp/preview.png"
whole_scene "$tmp/preview.png" 320 200

# The pane goes away under the running hack: a clean end.
"$xwindow" destroy "$pane"
for _ in $(seq 50); do running || break; sleep 0.1; done
running && fail "the hack went on after its window was destroyed"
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
./usr/bin/zemtor
./usr/libexec/xscreensaver/zemtor
./usr/share/applications/zemtor-settings.desktop
./usr/share/doc/zemtor/changelog.Debian.gz
./usr/share/doc/zemtor/copyright
./usr/share/icons/hicolor/32x32/apps/zemtor.png
./usr/share/lintian/overrides/zemtor
./usr/share/man/man6/zemtor.6.gz
./usr/share/xscreensaver/config/zemtor.xml
EOF
diff "$tmp/tree-expected" "$tmp/tree" >/dev/null || fail "installed tree: $(tr '\n' ' ' <"$tmp/tree")"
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
