#!/usr/bin/env bash
# Where the program stands on its three cost figures, each held against its
# reference measured beside it in the same round, on Xvfb servers of its own
# (1920x1080x24 and 3840x2160x24, no window manager):
#   - peak resident memory (VmHWM) of `zemtor /s` with six long trains at
#     1920x1080 ÷ the bare band program's (bench/bare_bands), and the parts
#     of the resident memory at the peak (RssAnon, RssFile, RssShmem);
#   - CPU of `zemtor /s --scale 2` at 3840x2160 ÷ `zemtor /s` there (also
#     --scale 3 and 4), and their peak memory (VmHWM at the end of the CPU
#     window: the first frame is the scaled one's peak);
#   - CPU of the 320x200 preview (`--root --window-id` into a pane made as
#     xscreensaver's settings make theirs) ÷ `zemtor /s --root` into a
#     1920x1080 window, and of that `--root` ÷ `zemtor /s` full screen at
#     1920x1080, run beside it.
# At the end, the four ratios of the table the work is judged by, together.
# The runs alternate and repeat, one at a time: round 1 runs each of them
# once, then round 2, ..., so that a change in the machine's load falls on
# both sides of a ratio. Every figure is printed as min, median and max over
# the rounds, and each ratio is taken within a round.
#
# CPU is counted as the kernel counts it for all threads of the process
# (user + system, in ns), and for the X server separately, over a window of
# SECONDS that starts 1 s after the first frame is on the screen (a root
# pixel of the scene lit, watched by bench/first_frame). Memory is sampled
# from /proc/PID/status every 2 ms from the program's start to the end of
# its window, which for the scene lasts 20 s at least; its parts are shown for the last sample, in the running
# animation, and for each round's sample with the most resident memory: when
# it was taken and how near the VmHWM it came; round 1 also tells which
# mappings hold it (/proc/PID/smaps). The scene is measured with
# six long trains, the figure, and with the six example trains of
# docs/Zemtor.INI, which the CPU figures use too.
#
# Only what did not run fails the script (a program that ended early, no
# first frame); the figures are reported, never judged.
#
# Usage: bench/figures.sh BUILD_DIR [ROUNDS] [SECONDS] [GROUP...]
#   3 rounds of 5 s windows by default: about 4.5 minutes. GROUP is memory,
#   scale or preview (all three by default). Build with
#   -DCMAKE_BUILD_TYPE=Release.
# With PERF=FOLDER, perf records the program and the X server over each
# window (FOLDER/FIGURE.rROUND.data and .x.data), and the script ends with
# where the time of round 1 went, by function. perf's sampling costs a
# little: take the figures from a run without it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/lib.sh"
. "$here/lib.sh"
bench_args "bench/figures.sh BUILD_DIR [ROUNDS] [SECONDS] [memory|scale|preview...]" "$@"
groups=("${@:4}")
[ ${#groups[@]} -gt 0 ] || groups=(memory scale preview)
zemtor="$build/zemtor"
bare="$build/bench/bare_bands"
xwindow="$build/tests/xwindow"
BENCH_FIRST_FRAME="$build/bench/first_frame"
need_programs "$zemtor" "$bare" "$xwindow" "$BENCH_FIRST_FRAME"
need_tools Xvfb xdotool
[[ $secs =~ ^[0-9]+([.][0-9]+)?$ ]] || fail "SECONDS is a number of seconds, not '$secs'"
for g in "${groups[@]}"; do
  case $g in memory | scale | preview) ;; *) fail "no group '$g': memory, scale or preview" ;; esac
done
wants() { [[ " ${groups[*]} " == *" $1 "* ]]; }
# The scene's memory grows for a while after its start: rows of the window
# are written for the first time as the trains first cover them (for about
# 16 s with six long trains), so its memory windows are 20 s at least.
memsecs=$(awk -v s="$secs" 'BEGIN { print s < 20 ? 20 : s }')
if [ -n "${PERF:-}" ]; then
  need_tools perf
  mkdir -p "$PERF"
  PERF=$(cd "$PERF" && pwd)
fi

tmp=$E2E_TMP
err="$tmp/err"
res="$tmp/res"
mkdir -p "$res" "$tmp/long/zemtor" "$tmp/example/zemtor"
: >"$err"
show_on_fail "$err"
long_trains >"$tmp/long/zemtor/Zemtor.INI"
cp "$here/../docs/Zemtor.INI" "$tmp/example/zemtor/Zemtor.INI"

start_xvfb 1920 1080
hd=$DISPLAY hdx=$XVFB_PID
xdotool mousemove 5 5
start_xvfb 3840 2160
uhd=$DISPLAY uhdx=$XVFB_PID
xdotool mousemove 5 5
export DISPLAY=$hd

record() { echo "$2" >>"$res/$1"; }  # FIGURE VALUE: one line per round
mb() { awk -v k="$1" 'BEGIN { print k / 1024 }'; }  # kB to MB

# The CPU window of a running program: after 1 s past its first frame,
# SECONDS (or LENGTH) measured, recorded as FIGURE.prog, FIGURE.x and
# FIGURE.all.
measure_cpu() {  # FIGURE XPID [LENGTH]
  local w p x perfs=() len=${3:-$secs}
  sleep 1  # past the start: what follows is measured
  if [ -n "${PERF:-}" ]; then
    perf record -q -F 2000 -g -o "$PERF/$1.r$round.data" -p "$PID" -- sleep "$len" >/dev/null 2>&1 &
    perfs+=($!)
    perf record -q -F 2000 -g -o "$PERF/$1.r$round.x.data" -p "$2" -- sleep "$len" >/dev/null 2>&1 &
    perfs+=($!)
  fi
  w=$(cpu_window "$PID" "$2" "$len")
  [ ${#perfs[@]} -eq 0 ] || wait "${perfs[@]}" || fail "perf could not record $1"
  read -r p x _ <<<"$w"
  record "$1.prog" "$p"
  record "$1.x" "$x"
  record "$1.all" "$(awk -v p="$p" -v x="$x" 'BEGIN { print p + x }')"
}

# Ends a full-screen scene as a user does, with a key.
stop_key() {
  xdotool key a
  wait_until "process $PID to end on a key" process_ended "$PID"
}
# Ends a hack as xscreensaver does.
stop_term() {
  kill -TERM "$PID"
  wait_until "process $PID to end on SIGTERM" process_ended "$PID"
}

# FIGURE LENGTH X Y COMMAND...: a full-screen program at 1920x1080 whose
# first frame lights root pixel (X, Y), its peak memory and CPU measured over
# LENGTH seconds; ended with a key. The sample with the most memory in the
# last quarter of the window says that it was still rising.
run_full() {
  local fig=$1 len=$2 x=$3 y=$4 flag="$tmp/stop.$RANDOM" out="$tmp/mem" spid
  shift 4
  launch "$x" "$y" "$err" "$@"
  sample_memory "$PID" "$flag" "$out" &
  spid=$!
  track "$spid"
  first_frame_seen
  record "$fig.first" "$FIRST_MS"
  measure_cpu "$fig" "$hdx" "$len"
  [ "$round" -gt 1 ] || resident_by_mapping "$PID" >"$res/$fig.maps"
  touch "$flag"
  wait "$spid"
  local rss hwm anon file shmem ms peakms
  {
    read -r rss hwm anon file shmem ms
    peakms=$ms
    record "$fig.hwm" "$(mb "$hwm")"
    record "$fig.peak" "$(awk -v r="$round" -v f="$FIRST_MS" -v ms="$ms" -v rss="$rss" -v hwm="$hwm" \
      -v a="$anon" -v fi="$file" -v sh="$shmem" 'BEGIN {
      printf "round %d, %d ms from the start (first frame %.0f ms): VmRSS %.1f of VmHWM %.1f = RssAnon %.1f + RssFile %.1f + RssShmem %.1f",
             r, ms, f, rss / 1024, hwm / 1024, a / 1024, fi / 1024, sh / 1024 }')"
    read -r rss hwm anon file shmem ms
    record "$fig.rising" "$(awk -v p="$peakms" -v l="$ms" -v len="$len" 'BEGIN { print (p > l - len * 250 ? 1 : 0) }')"
    record "$fig.last.rss" "$(mb "$rss")"
    record "$fig.last.anon" "$(mb "$anon")"
    record "$fig.last.file" "$(mb "$file")"
    record "$fig.last.shmem" "$(mb "$shmem")"
  } <"$out"
  stop_key
}

# The peak resident memory of process PID so far, as the kernel keeps it
# (no sampling, which would cost CPU beside a CPU window), in MB.
peak_mb() { mb "$(awk '/^VmHWM:/ { print $2 }' "/proc/$1/status")"; }

# FIGURE DISPLAY XPID ARGS...: `zemtor /s ARGS` full screen on DISPLAY, its
# CPU measured and its peak memory at the end of that window.
run_screen() {
  local fig=$1
  local -x DISPLAY=$2
  local xpid=$3
  shift 3
  launch 0 0 "$err" "$zemtor" /s "$@"
  first_frame_seen
  measure_cpu "$fig" "$xpid"
  record "$fig.hwm" "$(peak_mb "$PID")"
  stop_key
}
# FIGURE SCALE-ARGS...: `zemtor /s` at 3840x2160.
run_uhd() { run_screen "$1" "$uhd" "$uhdx" "${@:2}"; }

# FIGURE WxH ARGS...: `zemtor /s --root ARGS` into a window of WxH made for
# it, as xscreensaver makes one, its CPU measured; ended with SIGTERM.
run_hack() {
  local fig=$1 size=$2 win
  shift 2
  win=$("$xwindow" create "$size")
  local -x XSCREENSAVER_WINDOW=$win
  launch 0 0 "$err" "$zemtor" /s --root "${@//WIN/$win}"
  first_frame_seen
  measure_cpu "$fig" "$hdx"
  stop_term
  "$xwindow" destroy "$win"
}

cores=$(nproc)
model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "Zemtor's cost figures: $rounds rounds, CPU over $secs s windows (the scene's memory over $memsecs s);" \
  "$cores cores: $model; build type ${type:-none}"
[ "$type" = Release ] || echo "  (not a Release build: the figures say little about the program as shipped)"
for round in $(seq 1 "$rounds"); do
  echo "  round $round of $rounds" >&2
  if wants memory; then
    XDG_CONFIG_HOME="$tmp/long" run_full scene "$memsecs" 0 0 "$zemtor" /s
    run_full bare "$secs" 0 100 "$bare"
    XDG_CONFIG_HOME="$tmp/example" run_full example "$memsecs" 0 0 "$zemtor" /s
  fi
  export XDG_CONFIG_HOME="$tmp/example"
  if wants scale; then
    run_uhd uhd
    run_uhd scale2 --scale 2
    run_uhd scale3 --scale 3
    run_uhd scale4 --scale 4
  fi
  if wants preview; then
    run_screen hd "$hd" "$hdx"
    run_hack root 1920x1080
    run_hack preview 320x200 --window-id WIN
  fi
  unset XDG_CONFIG_HOME
done

# min, median and max of the values of a figure (or of a ratio of two, taken
# round by round), with FORMAT for each.
summary() {  # FORMAT FIGURE [DIVISOR-FIGURE]
  local f=$1 n=$2 d=${3:-}
  { if [ -n "$d" ]; then paste -d' ' "$res/$n" "$res/$d" | awk '{ print $1 / $2 }'; else cat "$res/$n"; fi; } |
    sort -g | awk -v f="$f" '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf f " " f " " f, v[1], m, v[NR]
    }'
}
row() {  # LABEL FORMAT FIGURE [DIVISOR-FIGURE] [NOTE]
  printf '  %-54s %s%s\n' "$1" "$(summary "$2" "$3" "${4:-}")" "${5:+   $5}"
}

printf '\n  %-54s %8s %8s %8s\n' "" min median max
if wants memory; then
  echo "Resident memory, MB, 1920x1080"
  row "peak (VmHWM), zemtor /s, six long trains" %8.1f scene.hwm
  row "peak (VmHWM), bare band program (bench/bare_bands)" %8.1f bare.hwm
  row "zemtor / bare" %8.2f scene.hwm bare.hwm "(issue: 1.11)"
  row "peak (VmHWM), zemtor /s, six example trains" %8.1f example.hwm
  row "zemtor with the example trains / bare" %8.2f example.hwm bare.hwm
  for who in scene example bare; do
    case $who in
      scene) name="zemtor, long trains" ;;
      example) name="zemtor, example trains" ;;
      bare) name="bare" ;;
    esac
    row "$name, end of the run: VmRSS" %8.1f "$who.last.rss"
    row "    RssAnon" %8.1f "$who.last.anon"
    row "    RssFile" %8.1f "$who.last.file"
    row "    RssShmem" %8.1f "$who.last.shmem"
    echo "  $name, the highest sample of each round, MB:"
    sed 's/^/    /' "$res/$who.peak"
    rising=$(awk '{ n += $1 } END { print n }' "$res/$who.rising")
    [ "$rising" -eq 0 ] ||
      echo "    (still rising at the end of the window in $rising of $rounds rounds: more SECONDS show more of the peak)"
    echo "  $name, resident by mapping at the end of round 1, MB:" \
      "$(awk '{ n = $0; sub(/^[^ ]+ /, "", n); printf "%s%s %s", (NR > 1 ? ", " : ""), n, $1 }' "$res/$who.maps")"
  done
  row "CPU, zemtor (long trains) / bare, program + X server" %8.2f scene.all bare.all "(issue: 0.68)"
  row "first frame, ms: zemtor /s, six long trains" %8.0f scene.first
  row "first frame, ms: zemtor /s, six example trains" %8.0f example.first
  row "first frame, ms: bare" %8.0f bare.first
fi
if wants scale; then
  echo "CPU s/s at 3840x2160 (six example trains, docs/Zemtor.INI)"
  for fig in uhd scale2 scale3 scale4; do
    case $fig in uhd) name="zemtor /s" ;; *) name="zemtor /s --scale ${fig#scale}" ;; esac
    row "$name: program" %8.4f "$fig.prog"
    row "$name: X server" %8.4f "$fig.x"
    row "$name: both" %8.4f "$fig.all"
  done
  for fig in scale2 scale3 scale4; do
    note=""
    [ $fig = scale2 ] && note="(issue: 2.66, goal ≤ 2.0)"
    row "--scale ${fig#scale} / /s, program + X server" %8.2f "$fig.all" uhd.all "$note"
    row "--scale ${fig#scale} / /s, program alone" %8.2f "$fig.prog" uhd.prog
  done
  echo "Peak memory (VmHWM), MB, at 3840x2160 (six example trains)"
  for fig in uhd scale2 scale3 scale4; do
    case $fig in uhd) name="zemtor /s" ;; *) name="zemtor /s --scale ${fig#scale}" ;; esac
    row "$name" %8.1f "$fig.hwm"
  done
  for fig in scale2 scale3 scale4; do
    note=""
    [ $fig = scale2 ] && note="(issue: 2.45, goal ≤ 1.3)"
    row "--scale ${fig#scale} / /s" %8.2f "$fig.hwm" uhd.hwm "$note"
  done

fi
if wants preview; then
  echo "CPU s/s at 1920x1080, full screen and as an xscreensaver hack (six example trains)"
  for fig in hd root preview; do
    case $fig in
      hd) name="zemtor /s, full screen" ;;
      root) name="zemtor /s --root, 1920x1080" ;;
      *) name="preview, 320x200 (--window-id)" ;;
    esac
    row "$name: program" %8.4f "$fig.prog"
    row "$name: X server" %8.4f "$fig.x"
    row "$name: both" %8.4f "$fig.all"
  done
  row "--root / /s, program + X server" %8.2f root.all hd.all
  row "--root / /s, program alone" %8.2f root.prog hd.prog "(issue: a copy a frame, 22 % of it; goal: none)"
  row "preview / --root, program + X server" %8.2f preview.all root.all "(issue: 0.79, goal ≤ 0.3)"
  row "preview / --root, program alone" %8.2f preview.prog root.prog "(issue, second harness: 0.66)"

fi

if wants scale || wants preview; then
  echo "The table's ratios (min, median, max of the ratios taken round by round; goals)"
  if wants scale; then
    row "--scale 2 / /s at 3840x2160, CPU, program + X server" %8.2f scale2.all uhd.all "(goal ≤ 2.0)"
    row "--scale 2 / /s at 3840x2160, peak memory" %8.2f scale2.hwm uhd.hwm "(goal ≤ 1.3)"
  fi
  if wants preview; then
    row "320x200 preview / /s --root at 1920x1080, CPU, both" %8.2f preview.all root.all "(goal ≤ 0.3)"
    row "/s --root / /s at 1920x1080, CPU, program + X server" %8.2f root.all hd.all "(goal: no copy)"
  fi
fi

if [ -s "$err" ]; then
  echo "said on stderr:"
  sed 's/^/  /' "$err" | sort | uniq -c | head -20
fi

# Where the time went in round 1, by function: the program's own time
# (self) and with what it calls (children), then the X server's.
if [ -n "${PERF:-}" ]; then
  for f in "$PERF"/*.r1.data; do
    fig=${f##*/}
    fig=${fig%.r1.data}
    echo "where the time of $fig went (perf report -i $f):"
    perf report -i "$f" --no-children --sort dso,symbol -g none --percent-limit 2 --stdio 2>/dev/null |
      grep '%' | grep -v '^#' | sed 's/^/  self     /' | cut -c1-130 | head -10
    perf report -i "$f" --children --sort symbol -g none --percent-limit 5 --stdio 2>/dev/null |
      grep '%' | grep -v '^#' | grep -v -e '\] main ' -e __libc_start_call_main -e 'zemtor::RunProgram ' |
      sed 's/^/  +calls   /' | cut -c1-130 | head -16
    perf report -i "${f%.data}.x.data" --no-children --sort dso,symbol -g none --percent-limit 3 --stdio 2>/dev/null |
      grep '%' | grep -v '^#' | sed 's/^/  X server /' | cut -c1-130 | head -6
  done
fi
