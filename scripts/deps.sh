#!/usr/bin/env bash
# Installs the Debian packages Zemtor needs:
#   scripts/deps.sh run    to build the program and run it (scripts/run.sh),
#                          and to make the README's Debian package
#   scripts/deps.sh test   that, and every tool the tests use: Xvfb and its
#                          helpers, the Windows cross build and wine, clang
#                          for the fuzzers, weston, sway, lintian, perf, clang-format
#                          and clang-tidy (scripts/test.sh)
set -euo pipefail
# The compiler, CMake and the libraries the program links, with the faces
# the dialog is laid out for.
run=(build-essential cmake pkg-config
     libfreetype-dev libfontconfig-dev fontconfig libpng-dev
     zlib1g-dev                            # the icon tool packs its PNG pictures
     libsdl2-dev libx11-dev libxrandr-dev  # the window; the monitors of an X screen
     libxrender-dev libxext-dev            # a scaled window enlarged by the X server from shared memory
     libwayland-dev                        # the Wayland driver; the SDL driver sees the compositor go away
     wayland-protocols                     # xdg-shell's XML, which the Wayland driver's layer shell names; ext-idle-notify's
     plasma-wayland-protocols              # org_kde_kwin_idle's XML: zemtor --idle on sway and KDE Plasma
     fonts-liberation fonts-dejavu-core
     file)  # cpack -G DEB finds the package's dependencies with it (the README's package)
test=(git
      libgtest-dev libgmock-dev libbenchmark-dev
      libxfixes-dev                     # the cursor probe of the end-to-end tests
      fonts-liberation2                 # the text tested with each face a Debian machine may have
      xvfb xdotool x11-utils x11-apps x11-xkb-utils imagemagick xdg-utils clang
      libxml2-utils desktop-file-utils  # zemtor.xml and the desktop entry checked after installing
      weston                            # the scene on Wayland, end to end
      sway swayidle grim wtype foot jq  # sway headless: its outputs, idle, shots, keys, a window
      libxkbcommon-dev                  # the keymap of the tests' virtual keyboard (tests/e2e/wlinput)
      x11-xserver-utils                 # xrandr makes several monitors in the tests
      lintian                           # checks the Debian package cpack makes
      linux-perf                        # where the time goes: bench/figures.sh with PERF=
      strace                            # the system calls of a tick: bench/tick_xvfb.sh
      g++-mingw-w64-x86-64-posix googletest wine wine64  # zemtor.scr, its tests under wine
      mingw-w64 e2fsprogs               # chattr: a folder that wine cannot write even as root
      libclang-rt-14-dev   # libFuzzer and the sanitizer runtimes for clang (fuzz/)
      clang-format clang-tidy)  # the style and the checks (scripts/check-style.sh)
case "${1:-}" in
  run) pkgs=("${run[@]}") ;;
  test) pkgs=("${run[@]}" "${test[@]}") ;;
  *) echo "usage: scripts/deps.sh run|test" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
