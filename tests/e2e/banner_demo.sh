#!/usr/bin/env bash
# The banner demo writes its screenshots, and the banners move between them
# (on the headless driver: no server needed).
set -euo pipefail
build="$1"
. "$(dirname "$0")/lib.sh"
need_programs "$build/banner_demo"
out=$E2E_TMP
"$build/banner_demo" "$out" 3 20 >/dev/null
for i in 1 2 3; do
  [ -s "$out/banner_demo_$i.png" ] || fail "missing screenshot $i"
done
if cmp -s "$out/banner_demo_1.png" "$out/banner_demo_2.png" || cmp -s "$out/banner_demo_2.png" "$out/banner_demo_3.png"; then
  fail "the banners did not move between screenshots"
fi
echo "ok"
