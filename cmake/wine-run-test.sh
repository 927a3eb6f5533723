#!/usr/bin/env bash
# Runs the test-program wrapper (wine-run.in) over a stand-in for Wine that
# writes a given results file and then ends as told (or whose first starts
# Wine loses), and checks the status the wrapper passes on and the starts it
# makes. Usage: wine-run-test.sh WINE_RUN_IN
set -uo pipefail
template=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A prefix that counts as made, so the wrapper starts the program at once.
mkdir -p "$dir/wineprefix"
touch "$dir/wineprefix/.ready" "$dir/wineprefix/.test-settings-3"
# The stand-in: $1 a results file to leave behind ("-": none), $2 "kill" or an
# exit code, $3 how many of its first starts Wine loses (the process ends at
# once with 1 and leaves nothing). It counts its starts in $STARTS.
cat >"$dir/fake-wine" <<'FAKE'
#!/bin/sh
start=$(($(cat "$STARTS") + 1))
echo "$start" >"$STARTS"
[ "$start" -le "$3" ] && exit 1
results=$(printf '%s' "${GTEST_OUTPUT#xml:Z:}" | tr '\\' /)
[ "$1" = - ] || cp "$1" "$results"
[ "$2" = kill ] && kill -KILL $$
exit "$2"
FAKE
chmod +x "$dir/fake-wine"
sed -e "s|@CMAKE_BINARY_DIR@|$dir|g" -e "s|^wine=.*|wine=$dir/fake-wine|" "$template" >"$dir/wine-run"
chmod +x "$dir/wine-run"
grep -q "^wine=$dir/fake-wine\$" "$dir/wine-run" || { echo "wine-run.in names no wine= line"; exit 1; }

results_file() {  # name, <testsuites> attributes, closed (yes/no)
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuites $2 name=\"AllTests\">"
    echo '  <testsuite name="S" tests="1"><testcase name="c" status="run"/></testsuite>'
    [ "$3" = yes ] && echo '</testsuites>'
  } >"$dir/$1.xml"
}
results_file passed 'tests="2" failures="0" disabled="0" errors="0"' yes
results_file failed 'tests="12" failures="10" disabled="0" errors="0"' yes
results_file error 'tests="2" failures="0" disabled="0" errors="1"' yes
results_file cut 'tests="2" failures="0" disabled="0" errors="0"' no

failed=0
export STARTS="$dir/starts"
# results left behind | how the program ends | starts lost first |
# status the wrapper gives | starts made
while read -r left end lost expected starts; do
  [ -n "$left" ] || continue
  source="-"
  [ "$left" = - ] || source="$dir/$left.xml"
  echo 0 >"$STARTS"
  GTEST_OUTPUT="xml:Z:$(printf '%s' "$dir/out.xml" | tr / '\\')" "$dir/wine-run" "$source" "$end" "$lost" \
    >/dev/null 2>"$dir/stderr"
  status=$?
  if [ "$status" != "$expected" ] || [ "$(cat "$STARTS")" != "$starts" ]; then
    echo "results '$left', end '$end', $lost lost: status $status after $(cat "$STARTS") starts," \
      "expected $expected after $starts"
    failed=1
  fi
  # Every start made again is said, with what the lost one did.
  said=$(grep -c "start lost: .* ended with [0-9]* after [0-9]* ms without results" "$dir/stderr")
  if [ "$said" != $((starts - 1)) ]; then
    echo "results '$left', end '$end', $lost lost: $said lost starts said, expected $((starts - 1))"
    failed=1
  fi
done <<'CASES'
passed kill 0 0   1
failed kill 0 137 1
error  kill 0 137 1
cut    kill 0 137 1
-      kill 0 137 3
passed 3    0 3   1
failed 1    0 1   1
passed 0    0 0   1
passed 0    1 0   2
passed kill 2 0   3
passed 0    3 1   3
-      1    0 1   3
CASES
[ "$failed" = 0 ] && echo "all cases as expected"
exit "$failed"
