# Sourced by scripts/test.sh and scripts/windows-tests.sh, from the source
# folder: run_ctest, ctest with every skip counted.
#
# run_ctest: ctest on a build folder, where a skip counts as no pass. A test
# program that skipped for want of Xvfb (ctest lists it as skipped), and any
# test case that skipped (GoogleTest's XML report of each program, in the
# build folder's gtest-results/) but those tests/skips.txt lists with their
# reasons, fail the run in CI and are named loudly elsewhere.
run_ctest() {  # [--wine] DIR CTEST-ARGS...
  local seen_as="" dir log rc=0 skipped results cases unlisted
  # Programs under wine see this machine's root as drive Z:.
  if [ "$1" = --wine ]; then seen_as=Z:; shift; fi
  dir=$1
  shift
  results=$(cd "$dir" && pwd)/gtest-results
  rm -rf "$results"
  mkdir -p "$results"
  log=$(mktemp)
  GTEST_OUTPUT="xml:$seen_as$results/" ctest --test-dir "$dir" "$@" 2>&1 | tee "$log" || rc=$?
  skipped=$(grep -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
  rm -f "$log"
  [ "$rc" -eq 0 ] || return "$rc"
  cases=$(gtest_skips "$results"/*.xml)
  unlisted=$(printf '%s\n' "$cases" | awk -F'\t' -v listed=tests/skips.txt '
    BEGIN { while ((getline l < listed) > 0) if (l !~ /^#/ && l ~ /: /) ok[substr(l, 1, index(l, ": ") - 1)] = 1 }
    $1 != "" && !($1 in ok)')
  if [ -n "$cases" ]; then
    echo "*** Test cases skipped in $dir:" >&2
    printf '%s\n' "$cases" | awk -F'\t' '{ printf "    %s: %s\n", $1, $2 }' >&2
  fi
  if [ -n "$skipped" ]; then
    echo "*** Tests skipped (no Xvfb?) in $dir:" >&2
    echo "$skipped" >&2
  fi
  [ -z "$unlisted" ] || echo "*** Not in tests/skips.txt: $(printf '%s\n' "$unlisted" | cut -f1 | tr '\n' ' ')" >&2
  if [ -n "$skipped$unlisted" ] && [ "${CI:-}" = true ]; then return 1; fi
}
# The skipped cases of GoogleTest's XML reports, one a line: Suite.Case, a
# tab, the reason given.
gtest_skips() {
  [ -e "$1" ] || return 0
  awk '
    function attr(line, key) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
    }
    /<testcase / { if (pending != "") print pending "\t"; pending = "" }
    /<testcase / && / result="skipped"/ { pending = attr($0, "classname") "." attr($0, "name"); next }
    pending != "" && /<skipped / {
      m = attr($0, "message"); gsub(/&#x0A;/, " ", m)
      print pending "\t" m; pending = ""
    }
    END { if (pending != "") print pending "\t" }' "$@"
}
