#!/usr/bin/env bash
# The text tests and a dialog screenshot under each font set-up a Debian
# machine may have: Liberation 1.x only, Liberation 2.x only, DejaVu only.
# Each set-up is a fontconfig configuration (tests/fonts/) that hides the
# other faces; the machine needs all of them installed (scripts/deps.sh test).
# Usage: scripts/font-tests.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "font-tests: $*" >&2; exit 1; }
for tool in fc-match convert identify; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh test installs it)"
done

# The file fontconfig gives for a font request, asked the way the text engine
# asks: the stand-in family first, then DejaVu, then the generic family.
face() { fc-match -f '%{file}' "$1"; }
sans='Liberation Sans,DejaVu Sans,sans-serif:pixelsize=11'
sans_bold='Liberation Sans,DejaVu Sans,sans-serif:bold:pixelsize=13'
serif_title='Liberation Serif,DejaVu Serif,serif:bold:italic:pixelsize=48'

# Dark pixels (ink of any text colour on the dialog's grey or white) in a
# box of the picture: x y w h.
ink() {
  convert "$shot" -crop "$3x$4+$(($5 + $1))+$(($6 + $2))" +repage -colorspace gray -threshold 40% \
    -format '%[fx:round(w*h*(1-mean))]' info:
}

tests=(text_test text_freetype_test widgets_test controls_test dialog_test ui_test compose_test banner_test messagebox_test)
for setup in liberation1 liberation2 dejavu; do
  export FONTCONFIG_FILE="$root/tests/fonts/$setup.conf"
  start=$(date +%s.%N)
  case $setup in
    liberation1) want='*/truetype/liberation/LiberationSans-Regular.ttf'
                 want_bold='*/truetype/liberation/LiberationSans-Bold.ttf'
                 want_title='*/truetype/liberation/LiberationSerif-BoldItalic.ttf' ;;
    liberation2) want='*/truetype/liberation2/LiberationSans-Regular.ttf'
                 want_bold='*/truetype/liberation2/LiberationSans-Bold.ttf'
                 want_title='*/truetype/liberation2/LiberationSerif-BoldItalic.ttf' ;;
    dejavu)      want='*/truetype/dejavu/DejaVuSans.ttf'
                 want_bold='*/truetype/dejavu/DejaVuSans-Bold.ttf'
                 want_title='*/truetype/dejavu/DejaVuSerif-Bold.ttf' ;;  # no italic: made up
  esac
  for pair in "$sans|$want" "$sans_bold|$want_bold" "$serif_title|$want_title"; do
    got="$(face "${pair%%|*}")"
    # shellcheck disable=SC2053  # the right side is a pattern
    [[ $got == ${pair#*|} ]] || fail "$setup: '${pair%%|*}' gives $got, not ${pair#*|} (is its package installed?)"
  done

  for t in "${tests[@]}"; do
    "$build/tests/$t" --gtest_brief=1 >"$work/$t.log" 2>&1 || { cat "$work/$t.log" >&2; fail "$setup: $t failed"; }
  done

  shot="$work/dialog-$setup.png"
  XDG_CONFIG_HOME="$work/config-$setup" "$build/zemtor" /c --snapshot="$shot" ||
    fail "$setup: no dialog snapshot"
  [[ "$(identify -format '%m %w %h' "$shot")" == "PNG "* ]] || fail "$setup: the snapshot is not a PNG"
  # The dialog is the one thing on the black screen; its menu bar is on top.
  read -r dw dh dx dy < <(convert "$shot" -trim -format '%w %h %X %Y\n' info:)
  [ "$dw" -gt 400 ] && [ "$dh" -gt 300 ] || fail "$setup: no dialog in the snapshot (${dw}x$dh)"
  menu=19
  # Text where the labels are: the menu, the title, "Material:", "Vehiculos:",
  # the OK button's caption and the first list item; none in the empty list.
  for box in "2 2 70 15 menu" "108 $menu 60 45 title" "12 $((menu + 156)) 40 13 Material:" \
             "144 $((menu + 156)) 40 13 Vehiculos:" "450 $((menu + 29)) 53 15 OK" \
             "12 $((menu + 188)) 60 13 Locomotoras"; do
    read -r x y w h what <<<"$box"
    [ "$(ink "$x" "$y" "$w" "$h" "$dx" "$dy")" -gt 10 ] || fail "$setup: no text in the dialog at $what"
  done
  [ "$(ink 150 $((menu + 200)) 100 150 "$dx" "$dy")" -eq 0 ] || fail "$setup: ink in the empty list"
  cp "$shot" "$build/font-dialog-$setup.png"
  awk -v s="$setup" -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "font-tests: %s passed (%.1f s)\n", s, b - a }'
done
