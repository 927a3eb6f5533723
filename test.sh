#!/usr/bin/env bash
# Builds what changed and runs the whole suite under Wine. The last line reads
# "N passed, N failed", counting test cases (a test program without case
# results counts as one).
set -uo pipefail
. "$(dirname "$0")/scripts/common.sh"
ensure_packages || exit 1
configure_and_build || { echo "build failed"; echo "0 passed, 1 failed"; exit 1; }

# Some programs open windows: give them a private virtual display, listening
# before any program starts.
xvfb_pid=""
if start_display 90 140; then
  xvfb_pid=$DISPLAY_PID
else
  echo "no virtual display could be started" >&2
fi
# The Wine session is opened by a program of its own whose output goes
# nowhere (see cmake/wine_session.cc), once the prefix is ready.
session_pid=""
cleanup() {
  [ -n "$session_pid" ] && kill "$session_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
timeout 900 "$BUILD_DIR/wine-run" --prepare </dev/null >/dev/null 2>&1
"$BUILD_DIR/wine-run" "$BUILD_DIR/wine_session.exe" </dev/null >/dev/null 2>&1 &
session_pid=$!

rm -rf "$BUILD_DIR/test-results"
mkdir -p "$BUILD_DIR/test-results"
log="$BUILD_DIR/test-results/ctest.log"
(cd "$BUILD_DIR" && ctest -j "${TEST_JOBS:-$(nproc)}" --output-on-failure "$@") 2>&1 | tee "$log"

passed=0
failed=0
while read -r name status; do
  xml="$BUILD_DIR/test-results/$name.xml"
  if [ -f "$xml" ]; then
    head=$(grep -m1 -o '<testsuites [^>]*>' "$xml")
    t=$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$head")
    f=$(sed -n 's/.* failures="\([0-9]*\)".*/\1/p' <<<"$head")
    e=$(sed -n 's/.* errors="\([0-9]*\)".*/\1/p' <<<"$head")
    bad=$((f + e))
    # A program that failed after its cases passed (crash at exit) still fails.
    if [ "$status" != Passed ] && [ "$bad" = 0 ]; then bad=1; t=$((t + 1)); fi
    passed=$((passed + t - bad))
    failed=$((failed + bad))
  elif [ "$status" = Passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done < <(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) \.*[ *]*\([A-Za-z]*\).*/\1 \2/p' "$log")

echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
