#!/bin/sh
# After ctest: each test that was skipped, with the reason it gave (ctest
# shows only that it was skipped).
#
#   sh tests/skipped.sh BUILD
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  / Skipped$/ { reason = ""; reading = 1; next }
  /^\[  SKIPPED \] / && reading {
    print "Skipped " $4 ": " reason
    reading = 0; next
  }
  reading { reason = reason (reason == "" ? "" : " ") $0 }
' "$log"
