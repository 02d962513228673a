#!/usr/bin/env bash
# Builds what the README tells a user to build and checks what they get:
# the Release build of the installed targets (warnings as errors, so that a
# new one is caught here rather than by a user on another compiler), a
# DESTDIR install from it, the Debian package made by cpack, lintian's
# verdict on it, and the packaged program run from a scratch root.
#   scripts/check-release.sh [BUILD_DIR]   (default build-release)
#   ZEMTOR_JOBS   parallel compile jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=${1:-build-release}
jobs=${ZEMTOR_JOBS:-$(nproc)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check-release: $*" >&2; exit 1; }

echo "== the README's Release build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEMTOR_TESTS=OFF -DZEMTOR_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" --target zemtor zemtor_icon

echo "== installed with DESTDIR"
dest="$tmp/dest"
DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$tmp/install.log" ||
  fail "install failed: $(cat "$tmp/install.log")"
# What the install puts where (docs/using.md) for a user, and the package's
# documents; more may come (every install() rule counts).
for f in usr/bin/zemtor usr/share/xscreensaver/config/zemtor.xml usr/share/man/man6/zemtor.6.gz \
         usr/share/applications/zemtor-settings.desktop \
         usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,256x256}/apps/zemtor.png \
         usr/share/zemtor/help/zemtor.html usr/share/zemtor/xscreensaver-add.awk etc/xdg/zemtor/Zemtor.INI \
         usr/share/doc/zemtor/copyright usr/share/doc/zemtor/changelog.Debian.gz; do
  [ -f "$dest/$f" ] || fail "the install has no /$f"
done
[ -x "$dest/usr/bin/zemtor" ] || fail "/usr/bin/zemtor is not executable"
[ "$(readlink "$dest/usr/libexec/xscreensaver/zemtor")" = ../../bin/zemtor ] ||
  fail "the hack's link /usr/libexec/xscreensaver/zemtor is missing or points elsewhere"
# Compressed as Debian does (gzip -9n): the same bytes gzip makes of the page.
gzip -9n -c desktop/zemtor.6 | cmp -s - "$dest/usr/share/man/man6/zemtor.6.gz" ||
  fail "the man page is not desktop/zemtor.6 compressed with gzip -9n"
# The README's xscreensaver step runs the installed script (the program's
# tests run it from the tree at that name).
cmp -s desktop/xscreensaver-add.awk "$dest/usr/share/zemtor/xscreensaver-add.awk" ||
  fail "/usr/share/zemtor/xscreensaver-add.awk is not desktop/xscreensaver-add.awk"
cmp -s docs/Zemtor.INI "$dest/etc/xdg/zemtor/Zemtor.INI" ||
  fail "/etc/xdg/zemtor/Zemtor.INI is not the example trains of docs/Zemtor.INI"
grep -rqF "$dest" "$dest" && fail "the staging folder leaked into the installed files"

echo "== the Debian package"
rm -f "$build"/zemtor_*.deb
(cd "$build" && cpack -G DEB >"$tmp/cpack.log") || fail "cpack failed: $(cat "$tmp/cpack.log")"
debs=("$build"/zemtor_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single zemtor_*.deb: ${debs[*]}"
deb=$(realpath "${debs[0]}")  # apt takes a path with a slash for a file
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "zemtor_${version}_${arch}.deb" ] || fail "package named $(basename "$deb"), version $version"
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "the package does not depend on SDL: $(dpkg-deb -f "$deb" Depends)"

# The example trains are a conffile, and the only file in /etc.
conffiles=$(dpkg-deb -I "$deb" conffiles 2>/dev/null) || fail "the package has no conffiles"
[ "$conffiles" = /etc/xdg/zemtor/Zemtor.INI ] || fail "the package's conffiles are: $conffiles"
etc=$(dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/etc\/.*[^\/]$/ { print substr($6, 2) }')
[ "$etc" = "$conffiles" ] || fail "the package's files in /etc are: $etc"

# apt takes it, and finds every dependency (nothing is installed).
apt-get install --simulate --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1 ||
  fail "apt would not install the package: $(cat "$tmp/apt.log")"

echo "== lintian"
# Errors and warnings fail; an accepted one is overridden, with its reason,
# in packaging/lintian-overrides.
rc=0
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || rc=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || echo "lintian: nothing to report"
[ "$rc" -eq 0 ] || fail "lintian found errors or warnings (exit $rc)"

echo "== the package unpacked into a scratch root"
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
# The same tree as the install: every path, its type and its mode.
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %m %p %l\n' | sort); }
diff <(listing "$dest") <(listing "$root") >"$tmp/tree.diff" ||
  fail "the package's tree differs from the install's: $(cat "$tmp/tree.diff")"
while read -r f; do
  [ "$f" = ./usr/bin/zemtor ] && continue  # stripped in the package
  cmp -s "$dest/$f" "$root/$f" || fail "$f differs between the install and the package"
done < <(cd "$dest" && find . -type f)
readelf -S "$root/usr/bin/zemtor" | grep -q '\.symtab' && fail "the packaged program is not stripped"
for here in "$src" "$(realpath "$build")"; do
  grep -rqF "$here" "$root" && fail "$here leaked into the packaged files"
done

# A user with no settings of their own: the package's example trains show.
config="$tmp/config"
mkdir -p "$config"
# The scene as xscreensaver starts it (through the hack's link), the dialog
# as the menu entry does.
for run in "usr/libexec/xscreensaver/zemtor /s" "usr/bin/zemtor /c"; do
  read -r program mode <<<"$run"
  png="$tmp/snap${mode#/}.png"
  (cd "$tmp" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$config" XDG_CONFIG_DIRS="$root/etc/xdg" \
     "$root/$program" "$mode" --snapshot="$png" --ticks=64 --screen=800x600) ||
    fail "the packaged program failed on $mode --snapshot"
  [ "$(identify -format '%m %wx%h' "$png" 2>/dev/null)" = "PNG 800x600" ] ||
    fail "$mode --snapshot wrote no 800x600 PNG"
  [ "$(convert "$png" -format '%[fx:maxima>0]' info:)" = 1 ] || fail "$mode --snapshot drew nothing"
done
[ -z "$(ls -A "$config")" ] || fail "a snapshot wrote into the user's settings folder"
echo "release build, install and package: ok ($(basename "$deb"))"
