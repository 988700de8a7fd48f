#!/usr/bin/env bash
# How ctest runs a Windows test program: under wine64, in the prefix and on the display that
# windows-tests.sh set up. Output, error output and exit status are the program's own.
#
# Once in some 2,500 test starts on these machines, a test program under wine64 ended within
# 0.02 s with a failure status and no output at all. A test program that runs always prints a
# line first (GoogleTest's main), unbuffered (tests/support/unbuffered_output.cpp), so such an
# end means it never ran: that start, and only that, is made once more, and said on stderr. A
# test that ran and failed is never run again.
set -u
wine=/usr/lib/wine/wine64
out=$(mktemp) || exit 125
trap 'rm -f "$out"' EXIT

for attempt in 1 2; do
  "$wine" "$@" | tee "$out"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 2 ]; then exit "$status"; fi
  echo "wine-run: $1 ended with status $status before it printed anything; starting it once more" >&2
done
