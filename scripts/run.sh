#!/usr/bin/env bash
# Installs what is needed, builds, and runs the screensaver (zemtor /s) on
# the display. With no display, renders the scene headless into a PNG file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zemtor
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/zemtor /s "$@"
fi
mkdir -p out
build/zemtor /s --snapshot=out/scene.png --ticks=300 "$@"
echo "No display here: the scene was rendered to $(pwd)/out/scene.png"
