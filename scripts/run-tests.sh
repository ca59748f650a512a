#!/usr/bin/env bash
# Runs the tests of a build folder and names, in one line each at the end,
# the tests left out when it was configured (a test tool was missing) and
# the tests that skipped. Under CI=true a skipped test fails the run: in CI
# every test runs.
#   scripts/run-tests.sh BUILD_DIR [ctest arguments...]
set -uo pipefail

[[ $# -ge 1 ]] || { echo "usage: $0 BUILD_DIR [ctest arguments...]" >&2; exit 2; }
build=$1
shift
# xvfb-run without its race for a display number, for the tests that call it
# by name: many start at once.
PATH="$(cd "$(dirname "$0")/.." && pwd)/tests/bin:$PATH"
export PATH
log=$(mktemp "${TMPDIR:-/tmp}/clock-tests.XXXXXX")
trap 'rm -f "$log"' EXIT

ctest --test-dir "$build" --output-on-failure "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

# Skipped: what CTest counts as skipped (an exit status of 77 where a test
# says so, a GoogleTest skip in a discovered test), and any other test whose
# output holds a GoogleTest skip.
skipped=$(
    {
        sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log"
        awk '/^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0 }
             /^\[  SKIPPED \] / && name != "" { print name; name = "" }' \
            "$build/Testing/Temporary/LastTest.log" 2>/dev/null
    } | sort -u | paste -sd, - | sed 's/,/, /g'
)
left_out=
if [[ -s $build/left-out-tests.txt ]]; then
    left_out=$(paste -sd";" "$build/left-out-tests.txt" | sed "s/;/; /g")
fi

[[ -z $left_out ]] || echo "Left out (install the missing tools with scripts/deps.sh): $left_out"
[[ -z $skipped ]] || echo "Skipped: $skipped"
if [[ ${CI:-} == true && -n $skipped$left_out ]]; then
    echo "CI: every test must run; the tests above did not." >&2
    [[ $status -ne 0 ]] || status=1
fi
exit "$status"
