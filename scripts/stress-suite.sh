#!/usr/bin/env bash
# Runs the whole suite (./test.sh) N times back to back while a second build
# folder is rebuilt from scratch over and over beside it, so that the suite
# meets a busy machine. Every run takes the test programs in an order of its
# own (ctest --schedule-random), and every googletest program runs its cases
# twice in a shuffled order within one process (GTEST_REPEAT, GTEST_SHUFFLE),
# so that state one case or one run leaves behind shows as a failure. Stops
# at the first failing run; every run's log is kept (run-N.log, and every
# program's output in run-N.tests.log). Each run's line in summary.txt gives
# its time, the machine's load, how many starts Wine lost (and were started
# again) and how many passed programs Wine killed on their way out. The last
# line reads "stress: R runs, F failed".
#
#   scripts/stress-suite.sh [runs]          (default 20)
#
# Settings (environment):
#   STRESS_LOG_DIR      where the logs go (build/stress-logs)
#   STRESS_LOAD_DIR     the second build folder (build-stress-load)
#   STRESS_LOAD_JOBS    parallel jobs of the load build (4; 0: no load)
#   STRESS_MAX_MINUTES  start no run after this many minutes (none)
#   STRESS_REPEAT       runs of each program's cases per process (2)
#   TEST_JOBS           test programs at once, as for test.sh
set -uo pipefail
. "$(dirname "$0")/common.sh"

runs=${1:-20}
log_dir=${STRESS_LOG_DIR:-$BUILD_DIR/stress-logs}
load_dir=${STRESS_LOAD_DIR:-$ROOT/build-stress-load}
load_jobs=${STRESS_LOAD_JOBS:-4}
max_minutes=${STRESS_MAX_MINUTES:-0}
repeat=${STRESS_REPEAT:-2}

mkdir -p "$log_dir"
summary="$log_dir/summary.txt"
: >"$summary"

# The suite's own build comes first, so that the runs only run.
configure_and_build >"$log_dir/build.log" 2>&1 || { echo "build failed (see $log_dir/build.log)"; exit 1; }

load_pid=""
stop_load() {
  # The load runs in a process group of its own: end it with its compilers.
  [ -n "$load_pid" ] && kill -- "-$load_pid" 2>/dev/null
  load_pid=""
}
trap stop_load EXIT

if [ "$load_jobs" -gt 0 ]; then
  cmake -S "$ROOT" -B "$load_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw64-toolchain.cmake" \
    >"$log_dir/load.log" 2>&1 || { echo "load build folder cannot be configured"; exit 1; }
  set -m
  (
    while true; do
      ninja -C "$load_dir" -t clean >/dev/null 2>&1
      ninja -C "$load_dir" -j "$load_jobs" >/dev/null 2>&1
    done
  ) &
  load_pid=$!
  set +m
fi

started=$(date +%s)
done_runs=0
failed=0
for run in $(seq 1 "$runs"); do
  if [ "$max_minutes" -gt 0 ] && [ $(($(date +%s) - started)) -ge $((max_minutes * 60)) ]; then
    echo "time limit of $max_minutes minutes reached" | tee -a "$summary"
    break
  fi
  log="$log_dir/run-$run.log"
  run_start=$(date +%s)
  # googletest reads these from the environment; the shuffle's seed of each
  # pass is in the program's output, which a failing run's log shows.
  GTEST_REPEAT=$repeat GTEST_SHUFFLE=1 "$ROOT/test.sh" --schedule-random >"$log" 2>&1
  status=$?
  done_runs=$run
  # Every program's output, passed or not: there the test runner and the
  # child-start helper say which starts Wine lost and which programs it killed
  # after they passed, and the run's line counts them.
  tests_log="$log_dir/run-$run.tests.log"
  cp "$BUILD_DIR/Testing/Temporary/LastTest.log" "$tests_log" 2>/dev/null
  # Lost starts as the runner, the programs' helpers and the medium's
  # scenarios say them (a Wine tool's run that did nothing is said with its
  # try).
  lost=$(grep -c -E -e "start lost:|Wine lost|start was lost|\(try [0-9] of 3\)" "$tests_log" 2>/dev/null)
  killed=$(grep -c "killed by Wine after it ended with all cases passed" "$tests_log" 2>/dev/null)
  line="run $run: $(tail -n 1 "$log") ($(($(date +%s) - run_start)) s, load $(cut -d' ' -f1 /proc/loadavg);"
  line="$line Wine lost ${lost:-0} starts, killed ${killed:-0} passed programs)"
  echo "$line" | tee -a "$summary"
  if [ "$status" != 0 ]; then
    failed=1
    echo "stopped at the first failure; its log: $log" | tee -a "$summary"
    break
  fi
done
echo "stress: $done_runs runs, $failed failed" | tee -a "$summary"
[ "$failed" = 0 ]
