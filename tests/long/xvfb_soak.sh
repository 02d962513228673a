#!/usr/bin/env bash
# The scene on a real X server (Xvfb) for ten minutes of real time: its
# resident memory, sampled every second, stays flat after the first minute,
# and the frame rate holds: the train of track 1 (speed 1, one step a frame)
# moves as many pixels a second in the last minute as in the first.
#
# Usage: xvfb_soak.sh BUILD_DIR   (ZEMTOR_XVFB_SOAK_SECONDS: default 600)
set -euo pipefail

build=$(cd "$1" && pwd)
zemtor=$build/zemtor
seconds=${ZEMTOR_XVFB_SOAK_SECONDS:-600}
. "$(dirname "$0")/../e2e/lib.sh"
need_programs "$zemtor"
need_tools Xvfb xdotool import convert
[ "$seconds" -ge 120 ] || fail "a soak needs two minutes at least"

tmp=$E2E_TMP
zpid=""
show_on_fail "$tmp/err"

# Track 1: one 311 running right at speed 1, to measure by; the others long
# trains at every speed.
mkdir -p "$tmp/cfg/zemtor"
repeat() { local s=""; for _ in $(seq "$2"); do s+=$1; done; echo "$s"; }
cat >"$tmp/cfg/zemtor/Zemtor.INI" <<INI
[Tren1]
Titular=311
Direccion=Derecha
Velocidad=1
[Tren2]
Titular=269
Composicion=$(repeat "9000,9001,9002,9004," 12)
Direccion=Izquierda
Velocidad=2
[Tren3]
Composicion=$(repeat "EUROMED," 31)
Direccion=Derecha
Velocidad=5
[Tren4]
Titular=333
Composicion=$(repeat "CIS1,CON1,CON2,CIS2," 10)
Direccion=Izquierda
Velocidad=3
[Tren5]
Titular=Ttaller
Composicion=$(repeat "432,444,593-2,470," 8)
Direccion=Derecha
Velocidad=4
[Tren6]
Titular=311
Composicion=$(repeat "TOLVA," 60)
Direccion=Izquierda
Velocidad=1
INI
export XDG_CONFIG_HOME=$tmp/cfg

W=800
start_xvfb $W 600

"$zemtor" /s 2>"$tmp/err" &
zpid=$!
track "$zpid"
wait_window '^Salvapantallas$' "the scene window to come up"

# Left and right edge of what is not black in track 1's train band.
edges() {
  local g
  g=$(import -window root -crop "${W}x50+0+1" +repage -bordercolor black -border 1 -format "%@" info: 2>/dev/null)
  if [[ $g =~ ^([1-9][0-9]*)x[0-9]+\+([0-9]+)\+ ]]; then
    echo "$((BASH_REMATCH[2] - 1)) $((BASH_REMATCH[2] - 1 + BASH_REMATCH[1]))"
  else
    echo "none"
  fi
}

# One sample a second: time (ns), resident memory (kB), the train's edges.
start=$(date +%s%N)
: >"$tmp/samples"
for i in $(seq 0 "$seconds"); do
  while [ $(($(date +%s%N) - start)) -lt $((i * 1000000000)) ]; do sleep 0.01; done
  process_running "$zpid" || fail "the scene ended after $i s"
  t=$(date +%s%N)
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$zpid/status")
  echo "$i $t $rss $(edges)" >>"$tmp/samples"
done

# Steps a second between neighbouring samples that see the same edge of the
# train in mid-screen (no pass starting between them); the median per minute.
awk -v W=$W -v secs="$seconds" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n ? a[int((n + 1) / 2)] : 0
  }
  {
    s = $1; t = $2; rss[s] = $3; x0 = $4; x1 = $5
    if (x0 != "none" && ps != "" && px0 != "none") {
      edge = (x1 < W && px1 < W) ? x1 - px1 : (x0 > 0 && px0 > 0 ? x0 - px0 : -1)
      if (edge > 0) { m = int((s - 1) / 60); n[m]++; rate[m, n[m]] = edge / ((t - pt) / 1e9) }
    }
    ps = s; pt = t; px0 = x0; px1 = x1
  }
  END {
    first = rss[60]; top = first; low = first
    for (s = 60; s <= secs; s++) { if (rss[s] > top) top = rss[s]; if (rss[s] < low) low = rss[s] }
    minutes = int(secs / 60)
    for (m = 0; m < minutes; m++) {
      k = n[m]; for (i = 1; i <= k; i++) v[i] = rate[m, i]
      med[m] = median(v, k)
      printf "minute %d: %.1f steps a second (median of %d), resident %d kB\n", m + 1, med[m], k, rss[(m + 1) * 60]
    }
    printf "resident memory from 60 s to %d s: %d to %d kB (at 60 s: %d kB)\n", secs, low, top, first
    bad = 0
    if (top - first > 1024) { print "FAIL: resident memory grew by " top - first " kB after the first minute"; bad = 1 }
    if (med[0] < 32) { print "FAIL: the first minute ran at " med[0] " steps a second"; bad = 1 }
    for (m = 1; m < minutes; m++)
      if (med[m] < 0.85 * med[0]) { print "FAIL: minute " m + 1 " ran at " med[m] " steps a second, the first at " med[0]; bad = 1 }
    exit bad
  }' "$tmp/samples"
# After all that, SIGTERM still ends it promptly.
kill "$zpid"
wait_ended -t 2 "$zpid" "the scene to end on SIGTERM"
[ "$RC" -eq 143 ] || fail "the scene ended with status $RC, not by SIGTERM (143)"
zpid=""
echo "the scene ran $seconds s on Xvfb with flat memory and a steady frame rate"
