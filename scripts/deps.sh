#!/usr/bin/env bash
# Installs the Debian packages Zemtor needs to build, test and run.
set -euo pipefail
pkgs=(build-essential cmake pkg-config git
      libgtest-dev libgmock-dev libbenchmark-dev
      libfreetype-dev libfontconfig-dev fontconfig libpng-dev libsdl2-dev libx11-dev libxfixes-dev
      zlib1g-dev                        # the icon tool packs its PNG pictures
      fonts-liberation fonts-dejavu-core
      fonts-liberation2                 # the text tested with each face a Debian machine may have
      xvfb xdotool x11-utils x11-apps x11-xkb-utils imagemagick xdg-utils clang
      libxml2-utils desktop-file-utils  # zemtor.xml and the desktop entry checked after installing
      weston                            # the scene on Wayland, end to end
      libwayland-dev                    # the SDL driver sees the compositor go away
      libxrandr-dev x11-xserver-utils   # the monitors of an X screen; xrandr makes several in the tests
      lintian                           # checks the Debian package cpack makes
      linux-perf                        # where the time goes: bench/figures.sh with PERF=
      g++-mingw-w64-x86-64-posix googletest wine wine64  # zemtor.scr, its tests under wine
      mingw-w64 e2fsprogs               # chattr: a folder that wine cannot write even as root
      libclang-rt-14-dev)  # libFuzzer and the sanitizer runtimes for clang (fuzz/)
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
