#!/bin/sh
# Reads the support reports' zips that setup_progress_tests left in the
# results folder with Info-ZIP's unzip: each must test sound, hold exactly
# the one entry "mirelanta-protocol.txt", and that entry must equal the
# protocol as the test saw it when it was zipped.
# Usage: check_support_zips.sh RESULTS_DIR
results=$1
status=0
for number in 00 01; do
  zip="$results/setup_support_report_$number.zip"
  expected="$results/setup_support_report_$number.txt"
  if [ ! -f "$zip" ] || [ ! -f "$expected" ]; then
    echo "missing $zip or $expected"
    status=1
    continue
  fi
  if ! unzip -tq "$zip"; then
    echo "unzip -t failed: $zip"
    status=1
  fi
  names=$(unzip -Z1 "$zip")
  if [ "$names" != "mirelanta-protocol.txt" ]; then
    echo "entries of $zip: $names"
    status=1
  fi
  if ! unzip -p "$zip" mirelanta-protocol.txt | cmp -s - "$expected"; then
    echo "the entry of $zip differs from $expected"
    status=1
  fi
done
[ "$status" = 0 ] && echo "support report zips: sound, one entry each, equal to the protocol"
exit "$status"
