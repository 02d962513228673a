#!/usr/bin/env bash
# The banner demo writes its screenshots, and the banners move between them.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$build/banner_demo" "$out" 3 20 >/dev/null
for i in 1 2 3; do
  [ -s "$out/banner_demo_$i.png" ] || { echo "missing screenshot $i"; exit 1; }
done
if cmp -s "$out/banner_demo_1.png" "$out/banner_demo_2.png" || cmp -s "$out/banner_demo_2.png" "$out/banner_demo_3.png"; then
  echo "the banners did not move between screenshots"
  exit 1
fi
echo "ok"
