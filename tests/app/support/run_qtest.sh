#!/usr/bin/env bash
# run_qtest.sh <skip-code> <log> <program> <function>...
# Runs test functions of a Qt Test program for ctest. Qt Test's exit code counts only the
# failures, so a function that skipped (all of it or one data row) and failed nothing would
# show as passed: it exits with <skip-code> instead, which ctest shows as skipped. A
# failure, a crash, or a run that ends without its totals is never turned into a skip.
# The program's output streams to ctest as it comes; a copy goes to <log> for the totals.
set -u
skip_code=$1
log=$2
program=$3
shift 3

rm -f "$log"
"$program" -o -,txt -o "$log",txt "$@"
status=$?

if [ "$status" -gt 128 ]; then
    # Killed by a signal: die of the same one, so that ctest reports the crash as such.
    signal=$((status - 128))
    case "$signal" in
    1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 11 | 13 | 14 | 15 | 24 | 25 | 31)
        trap - "$signal" 2>/dev/null
        kill -"$signal" $$
        ;;
    esac
    exit "$status"
fi
if [ "$status" -ne 0 ]; then
    # The count of failures may happen to equal the skip code; it is still a failure.
    if [ "$status" -eq "$skip_code" ]; then status=1; fi
    exit "$status"
fi

totals="$(grep -E '^Totals: ' "$log" 2>/dev/null)"
pattern='^Totals: ([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped'
if ! [[ $totals =~ $pattern ]]; then
    echo "run_qtest: $program $* ended without its totals" >&2
    exit 1
fi
if [ "${BASH_REMATCH[2]}" -ne 0 ]; then exit 1; fi
if [ "${BASH_REMATCH[3]}" -ne 0 ]; then
    echo "run_qtest: $program $*: ${BASH_REMATCH[3]} skipped, shown as a skipped test"
    exit "$skip_code"
fi
exit 0
