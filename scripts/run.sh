#!/usr/bin/env bash
# Installs what is needed, builds, and runs the screensaver (zemtor /s) on
# the display. With no display, renders the scene headless into a PNG file.
# Without a settings file of your own the scene shows the example trains of
# docs/Zemtor.INI (your settings folder is left alone).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
# Only the program: the tests and benchmarks need what scripts/test.sh installs.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMTOR_TESTS=OFF -DZEMTOR_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zemtor
settings="${XDG_CONFIG_HOME:-$HOME/.config}/zemtor/Zemtor.INI"
if [ ! -e "$settings" ]; then
  demo=$(mktemp -d)
  trap 'rm -rf "$demo"' EXIT
  mkdir -p "$demo/zemtor"
  cp docs/Zemtor.INI "$demo/zemtor/Zemtor.INI"
  export XDG_CONFIG_HOME="$demo"
  echo "No $settings yet: showing the example trains of docs/Zemtor.INI"
fi
snapshot() {  # WHY [OPTIONS...]
  local why=$1
  shift
  mkdir -p out
  build/zemtor /s --snapshot=out/scene.png --ticks=300 "$@"
  echo "$why: the scene was rendered to $(pwd)/out/scene.png"
}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "A key or a movement of the mouse ends the screensaver."
  rc=0
  build/zemtor /s "$@" || rc=$?
  # 1: the display named could not be opened (zemtor said why) or went away.
  if [ "$rc" -eq 1 ]; then
    snapshot "No display to show it on" "$@"
  else
    exit "$rc"
  fi
else
  snapshot "No display here" "$@"
fi
