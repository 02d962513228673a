# Shared by the benchmark scripts on Xvfb (bench/*_xvfb.sh, bench/figures.sh),
# on top of tests/e2e/lib.sh (their own servers, clean-up, waits). Source it
# after that one:
#
#   . "$here/../tests/e2e/lib.sh"
#   . "$here/lib.sh"
#
# What a program costs is read from /proc: CPU time as the kernel counts it
# for all the process's threads, and resident memory with its parts.

[ -n "${_BENCH_LIB:-}" ] && return 0
_BENCH_LIB=1

# What every benchmark script is given first, BUILD_DIR [ROUNDS] [SECONDS]:
# sets build (its absolute path), rounds (3 by default, a whole number) and
# secs (5 by default; each script says what it takes), or prints the
# script's usage and ends with 2.
bench_args() {  # USAGE "$@"
  local usage=$1
  shift
  if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $usage" >&2
    exit 2
  fi
  build=$(cd "$1" && pwd)
  rounds=${2:-3}
  secs=${3:-5}
  [[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "ROUNDS is a whole number of rounds, not '$rounds'"
}

# Six long trains (269+269 and 200 wagons each, about 88 000 pixels), as a
# Zemtor.INI: the heaviest scene a user can compose.
long_trains() {
  local wagons="" names=(J X 311 9000 TOLVA CIS1 444 CON2 EUROMED 470)
  for i in $(seq 0 199); do wagons+="${names[$((i % 10))]},"; done
  for k in 1 2 3 4 5 6; do
    printf '[Tren%d]\nTitular=269\nDT=269\nComposicion=%s\nDireccion=%s\nVelocidad=%d\n' \
      "$k" "$wagons" "$([ $((k % 2)) = 1 ] && echo Izquierda || echo Derecha)" "$(((k - 1) % 5 + 1))"
  done
}

# CPU time of a process so far, in clock ticks (user + system).
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# CPU time of a process so far in nanoseconds: the time on a CPU of each of
# its threads (user and system together), finer than the clock ticks of
# /proc/PID/stat, which would be a few per cent of a short window of a
# program that needs 0.03 s/s.
cpu_ns() {  # PID
  local t sum=0 run
  for t in /proc/"$1"/task/*/schedstat; do
    [ -r "$t" ] && read -r run _ <"$t" || continue
    sum=$((sum + run))
  done
  echo "$sum"
}

# Starts COMMAND through bench/first_frame, which watches the root pixel
# (X, Y) until it is lit. Sets PID as soon as the program runs (so its memory
# can be watched from its start) and reads the first frame's time into
# FIRST_MS once it is on the screen; fails when the program ends or shows
# nothing. Its stderr goes to ERRFILE.
#   launch X Y ERRFILE COMMAND [ARGS...]   then   first_frame_seen
launch() {
  local x=$1 y=$2 err=$3
  shift 3
  exec {_bench_ff}< <("$BENCH_FIRST_FRAME" "$x" "$y" "$@" 2>>"$err")
  read -r -u "$_bench_ff" PID || fail "could not start $*"
  track "$PID"
}
first_frame_seen() {
  read -r -u "$_bench_ff" FIRST_MS || fail "no first frame from process $PID"
  exec {_bench_ff}<&-
}

# Samples /proc/PID/status every 2 ms until the process ends or FLAG exists,
# then writes two lines to OUT, the sample with the highest VmRSS and the
# last one, each as "VmRSS VmHWM RssAnon RssFile RssShmem MS" (kB; VmHWM as
# read at the end; MS since the sampling began, which is where the program
# starts when it is called at once after launch). A sample whose VmRSS is the final VmHWM was taken at the
# peak (the kernel's counters of a running process are close, not exact:
# they can differ by some pages). Run it in the background; it stops itself.
sample_memory() {  # PID FLAG OUT
  local pid=$1 flag=$2 out=$3 nap lines l k v t0=${EPOCHREALTIME/[.,]/}
  local -A s=() best=([VmRSS:]=0)
  exec {nap}<> <(:)  # a pipe nobody writes: read -t on it is a sleep without a fork
  while [ ! -e "$flag" ] && mapfile -t lines 2>/dev/null <"/proc/$pid/status" && [ ${#lines[@]} -gt 0 ]; do
    for l in "${lines[@]}"; do
      read -r k v _ <<<"$l"
      case $k in VmRSS: | VmHWM: | RssAnon: | RssFile: | RssShmem:) s[$k]=$v ;; esac
    done
    s[ms]=$(((${EPOCHREALTIME/[.,]/} - t0) / 1000))
    if [ "${s[VmRSS:]:-0}" -gt "${best[VmRSS:]}" ]; then
      for k in "${!s[@]}"; do best[$k]=${s[$k]}; done
    fi
    read -r -t 0.002 -u "$nap" _ || true
  done
  {
    echo "${best[VmRSS:]} ${s[VmHWM:]:-0} ${best[RssAnon:]:-0} ${best[RssFile:]:-0} ${best[RssShmem:]:-0} ${best[ms]:-0}"
    echo "${s[VmRSS:]:-0} ${s[VmHWM:]:-0} ${s[RssAnon:]:-0} ${s[RssFile:]:-0} ${s[RssShmem:]:-0} ${s[ms]:-0}"
  } >"$out"
}

# Where a process's resident memory lies, by mapping: "MB NAME" lines, the
# largest first, the first COUNT of them and the rest summed on one line.
# NAME is a file's base name, [heap], [stack], [anonymous], or SYSV for
# shared memory (the X server's shared images).
resident_by_mapping() {  # PID [COUNT]
  awk -v count="${2:-8}" '
    /^[0-9a-f]+-[0-9a-f]+ / {
      name = NF >= 6 ? $6 : "[anonymous]"
      if (name ~ /^\/SYSV/) name = "SYSV"
      sub(/.*\//, "", name)
      next
    }
    /^Rss:/ { rss[name] += $2 }
    END { for (n in rss) if (rss[n] > 0) printf "%d %s\n", rss[n], n }' "/proc/$1/smaps" |
    sort -rn | awk -v count="${2:-8}" '
      NR <= count { printf "%.1f %s\n", $1 / 1024, $2; next }
      { rest += $1; n++ }
      END { if (n) printf "%.1f (%d more)\n", rest / 1024, n }'
}

# CPU seconds per second of PID and of the X server XPID over SECONDS of
# wall time, starting now: prints "program server seconds". Fails when the
# program ended during the window.
cpu_window() {  # PID XPID SECONDS
  local p0 x0 t0 p1 x1 t1
  p0=$(cpu_ns "$1") x0=$(cpu_ns "$2") t0=$(date +%s%N)
  sleep "$3"
  p1=$(cpu_ns "$1") x1=$(cpu_ns "$2") t1=$(date +%s%N)
  process_running "$1" || fail "process $1 ended while it was measured"
  awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v t="$((t1 - t0))" \
    'BEGIN { printf "%.5f %.5f %.3f\n", p / t, x / t, t / 1e9 }'
}
