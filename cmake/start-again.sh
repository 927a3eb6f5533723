# Sourced by the test scripts (bash) that start Wine programs themselves.
#
# Now and then Wine ends a new process before its first instruction, without
# a word and with exit code 1, on a busy machine (a lost start; the test
# runner wine-run treats its test programs the same way). A start that ends
# with 1 within a second is taken to be such a start and is made again, twice
# at most, each time said on stderr.
#
#   start_again_when_lost <output file> <command...>
#
# runs the command (a Wine start, or one through timeout or wine-run) with no
# input, its standard output and error in the file (/dev/null for none; a
# lost start writes nothing worth keeping, so each start writes it anew), and
# answers the last start's exit code. A program that may rightly end with 1
# within a second (reg.exe finding no value) is asked through a batch
# instead (run_batch in setup/medium/tests/medium_lib.sh), where what ran
# tells itself apart from what was lost.
start_again_when_lost() {
  local output=$1 start=1 code started elapsed_ms
  shift
  while :; do
    started=$(date +%s%N)
    "$@" </dev/null >"$output" 2>&1
    code=$?
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    if [ "$code" != 1 ] || [ "$elapsed_ms" -ge 1000 ] || [ "$start" -ge 3 ]; then
      return "$code"
    fi
    start=$((start + 1))
    echo "start lost: $* ended with 1 after $elapsed_ms ms; start $start of 3" >&2
  done
}
