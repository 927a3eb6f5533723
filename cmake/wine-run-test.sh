#!/usr/bin/env bash
# Runs the test-program wrapper (wine-run.in) over a stand-in for Wine that
# writes a given results file and then ends as told, and checks the status the
# wrapper passes on. Usage: wine-run-test.sh WINE_RUN_IN
set -uo pipefail
template=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A prefix that counts as made, so the wrapper starts the program at once.
mkdir -p "$dir/wineprefix"
touch "$dir/wineprefix/.ready" "$dir/wineprefix/.test-settings"
# The stand-in: $1 a results file to leave behind ("-": none), $2 "kill" or an
# exit code.
cat >"$dir/fake-wine" <<'FAKE'
#!/bin/sh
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
# results left behind | how the program ends | status the wrapper gives
while read -r left end expected; do
  [ -n "$left" ] || continue
  source="-"
  [ "$left" = - ] || source="$dir/$left.xml"
  GTEST_OUTPUT="xml:Z:$(printf '%s' "$dir/out.xml" | tr / '\\')" "$dir/wine-run" "$source" "$end" >/dev/null 2>&1
  status=$?
  if [ "$status" != "$expected" ]; then
    echo "results '$left', end '$end': status $status, expected $expected"
    failed=1
  fi
done <<'CASES'
passed kill 0
failed kill 137
error  kill 137
cut    kill 137
-      kill 137
passed 3    3
failed 1    1
passed 0    0
CASES
[ "$failed" = 0 ] && echo "all cases as expected"
exit "$failed"
