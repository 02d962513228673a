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
  git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r -P "$jobs" -n 16 clang-format --dry-run --Werror
}

# The sources of a compile database that git knows, one a line.
own_units() {
  local db=$1
  python3 - "$db" <<'EOF'
import json, os, subprocess, sys
db = sys.argv[1]
tracked = set(subprocess.run(["git", "ls-files", "-z", "--", "*.cpp"], check=True,
                             capture_output=True, text=True).stdout.split("\0"))
root = os.getcwd()
seen = set()
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel in tracked and rel not in seen:
        seen.add(rel)
        print(rel)
EOF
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
  cxx=$(python3 -c 'import json, shlex, sys; print(shlex.split(json.load(open(sys.argv[1]))[0]["command"])[0])' \
        "$win/compile_commands.json")
  while read -r dir; do
    args+=("--extra-arg-before=-isystem$dir")
  done < <(echo | "$cxx" -xc++ -E -v - 2>&1 | sed -n '/^#include <...>/,/^End of search/p' | grep '^ .*/c++')
  echo "-- clang-tidy: $(wc -l <<<"$units_linux") units of the Linux build, $(wc -l <<<"$units_win") of the Windows one"
  local rc=0
  xargs -r -P "$jobs" -n 1 clang-tidy --quiet -p "$linux" <<<"$units_linux" || rc=1
  xargs -r -P "$jobs" -n 1 clang-tidy --quiet -p "$win" "${args[@]}" <<<"$units_win" || rc=1
  if [ "$rc" -ne 0 ]; then echo "*** clang-tidy found the faults above" >&2; return 1; fi
}

if [ "$what" != tidy ]; then check_format; fi
if [ "$what" != format ]; then check_tidy; fi
