#!/usr/bin/env bash
# Checks that the code keeps its style and stays clean of the bug-prone and
# performance checks:
#   scripts/check-style.sh [format|tidy]   (both when no argument)
# format: clang-format --dry-run --Werror over every .h and .cpp we own
#         (.clang-format).
# tidy:   clang-tidy over every translation unit we own, in parallel, every
#         warning an error (.clang-tidy): those of the Linux build, and those
#         that only the Windows build compiles, or that differ there, against
#         the mingw-w64 headers. Each has a build folder of its own that only
#         holds the compile database (build-tidy, build-tidy-win).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZEMTOR_JOBS:-$(nproc)}
what=${1:-all}
case "$what" in
  all|format|tidy) ;;
  *) echo "usage: scripts/check-style.sh [format|tidy]" >&2; exit 2 ;;
esac

check_format() {
  echo "-- clang-format: every .h and .cpp"
  if ! git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r -P "$jobs" -n 16 clang-format --dry-run --Werror; then
    echo "*** clang-format would lay out the lines above otherwise: clang-format -i FILE..." >&2
    return 1
  fi
}

# The sources of a compile database (CMake writes one "file" line an entry)
# that git knows, one a line.
own_units() {
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$1" | sed "s|^$(pwd -P)/||" | sort -u |
    comm -12 - <(git ls-files -- '*.cpp' | sort)
}

check_tidy() {
  local linux=build-tidy win=build-tidy-win
  cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMTOR_TESTS=ON -DZEMTOR_BENCH=ON \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  cmake -S . -B "$win" --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  local units_linux units_win
  units_linux=$(own_units "$linux/compile_commands.json")
  # Of the Windows build, what Linux does not compile, and what reads
  # differently there.
  units_win=$(own_units "$win/compile_commands.json" | while read -r f; do
    if ! grep -qxF "$f" <<<"$units_linux" || grep -q '_WIN32' "$f"; then echo "$f"; fi
  done)
  # clang finds the mingw-w64 C headers by the compiler's name but not its
  # C++ library: the compiler says where that is.
  local cxx args=()
  cxx=$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p' "$win/compile_commands.json" | head -n 1)
  while read -r dir; do
    args+=("--extra-arg-before=-isystem$dir")
  done < <(echo | "$cxx" -xc++ -E -v - 2>&1 | sed -n '/^#include <...>/,/^End of search/p' | grep '^ .*/c++')
  echo "-- clang-tidy: $(wc -l <<<"$units_linux") units of the Linux build, $(wc -l <<<"$units_win") of the Windows one"
  export ZEMTOR_TIDY_WIN_ARGS="${args[*]}"
  if ! { sed "s|^|$linux |" <<<"$units_linux"; sed "s|^|$win |" <<<"$units_win"; } |
      xargs -r -P "$jobs" -L 1 bash -c 'tidy_one "$@"' _; then
    echo "*** clang-tidy found the faults above" >&2
    return 1
  fi
}

# One unit against the compile database in folder $1; clang's count of the
# warnings it kept to itself (those of system headers) is left out.
tidy_one() {
  local db=$1 unit=$2 extra=()
  if [ "$db" = build-tidy-win ]; then read -r -a extra <<<"$ZEMTOR_TIDY_WIN_ARGS"; fi
  clang-tidy --quiet -p "$db" "${extra[@]}" "$unit" 2>&1 |
    { grep -vE '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$' || true; }
  return "${PIPESTATUS[0]}"
}
export -f tidy_one

if [ "$what" != tidy ]; then check_format; fi
if [ "$what" != format ]; then check_tidy; fi
