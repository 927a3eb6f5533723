#!/usr/bin/env bash
# A silent install killed at points spread over its whole run (SIGKILL of
# the setup's process or of every process of the prefix): a time after its
# start, the n-th protocol line of a kind, a file appearing in an editor's
# folder. After each kill a silent install ends 0 with every file of the
# product byte for byte as a clean install's and the product key's record
# lists as a clean install's, and the installed uninstaller's silent run
# leaves the machine as after a clean install and uninstall. Every editor's
# fixture is in the prefix, so the deployment jobs run too.
#
# The suite runs a few kill points; KILLED_RUNS_LONG=1 (or the argument
# --long) runs at least 40, KILLED_RUNS_SHARD=<i>/<n> only every n-th of
# them from the i-th (0 first), so that n runs in prefixes of their own
# share them; KILLED_RUNS_POINTS the points to run, separated by ";". Where each kill landed (the job the killed run's protocol ends
# in) is listed at the end.
. "$(dirname "$0")/medium_lib.sh"
long=${KILLED_RUNS_LONG:-0}
[ "${1:-}" = --long ] && long=1
own_display || exit 1
prepare_prefix
reset_product
reset_hosts
import_fixtures
medium=$(copy_medium killed)
user=$(user_dir)
kills="$WORK/kills.txt"
: >"$kills"

# product_files: every file of the drive with its digest (a link by its name
# only: a link holds its target's times of creation), but the system's own
# folder (the codec there counts), the temporary folders, the protocol and
# the scenario's batch files.
product_files() {
  (cd "$DRIVE_C" && find . \( -path ./windows -o -path './users/*/Temp' -o -path './users/*/AppData/Local' \) -prune \
    -o -type f ! -name mirelanta-protocol.txt ! -name 'medium-test.bat' ! -name fixture.reg -print
    [ -f "$DRIVE_C/windows/system32/korval-codec.dll" ] &&
    echo ./windows/system32/korval-codec.dll) | grep -v '^$' | LC_ALL=C sort | while IFS= read -r file; do
    case $file in
      *.lnk) echo "$file link" ;;
      *) echo "$file $(sha256sum <"$DRIVE_C/$file" | cut -c1-16)" ;;
    esac
  done
}

# record_lists: the product key's record lists as the system's reg tool
# shows them.
record_lists() {
  run_batch "@echo off" "reg query \"$PRODUCT_KEY\\uninstall-path\"" | grep -E '^    '
}

# leftovers: what a run must not leave: temporary files of whole-file writes
# anywhere, folders of ended runs in the temporary folder.
leftovers() {
  (cd "$DRIVE_C" && find . -name '~kv*.tmp' 2>/dev/null)
  (cd "$user/Temp" 2>/dev/null && ls -d korval-replaced-* 2>/dev/null)
}

uninstall() {
  run_setup "$WORK" "$INSTALL_DIR/uninstall.exe" uninstall spcp PATHVERSION "4.0" MAINNAME "Mirelanta" silent
}

# --- The clean install and uninstall everything is compared with ----------
# The second of two: the first leaves what the uninstall keeps on purpose
# (the codec), so every later install starts where this one started.
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
check_eq "first clean install: exit code" 0 $?
uninstall
check_eq "first clean uninstall: exit code" 0 $?
# The setup's own time, from its protocol's first line to its end: Wine's
# start before it takes seconds on a busy machine, and a time point counts
# from the same line.
rm -f "$medium/mirelanta-protocol.txt"
start_in_background "$medium" "$WORK/clean-setup.log" mirelanta-setup.exe INSTALL SILENT
clean_pid=$BACKGROUND_PID
while kill -0 "$clean_pid" 2>/dev/null && [ ! -e "$medium/mirelanta-protocol.txt" ]; do sleep 0.01; done
started=$(date +%s%N)
wait "$clean_pid"
check_eq "clean install: exit code" 0 $?
duration_ms=$((($(date +%s%N) - started) / 1000000))
finish_prefix
product_files >"$WORK/clean-files.txt"
record_lists >"$WORK/clean-records.txt"
check_eq "clean install: files read" yes "$([ "$(wc -l <"$WORK/clean-files.txt")" -gt 50 ] && echo yes)"
check_eq "clean install: records read" yes "$(grep -q '    copy    REG_SZ' "$WORK/clean-records.txt" && echo yes)"
check_eq "clean install: nothing left over" "" "$(leftovers)"
uninstall
check_eq "clean uninstall: exit code" 0 $?
snapshot clean-uninstalled
echo "a clean install takes $duration_ms ms"

# The plug-ins a deployment puts into the editors' folders where none was
# (an older one of a fixture is there from the start).
mapfile -t plugins < <(grep -E '^\./hosts/.*(korval|mirelant|Mirelanta)' "$WORK/clean-files.txt" |
  sed -e 's/ [^ ]*$//' | grep -vxFf "$WORK/clean-uninstalled/files.txt" | sed 's|^\./||')

# --- The kill points ----------------------------------------------------------
# time:<ms after the protocol's first line> | line:<n>:<text the line begins with> |
# file:<path below drive C> ; the kill alternates between the setup's own
# process and every process of the prefix.
points=()
if [ "$long" = 1 ]; then
  for i in $(seq 1 16); do points+=("time:$((duration_ms * i / 17))"); done
  for n in 1 4 8 12 16 20 24 28 32 36 40 44; do points+=("line:$n:Job "); done
  for n in 1 5 10 20 30 40 50 60; do points+=("line:$n:Copy "); done
  for i in 0 2 4 6 8; do [ -n "${plugins[$i]:-}" ] && points+=("file:${plugins[$i]}"); done
  points+=("line:1:Begin processing" "line:1:End processing jobs")
else
  # The Media Composer plug-in, last of the deployment's jobs.
  avx=$(printf '%s\n' "${plugins[@]}" | grep -m1 AVX2)
  points=("time:$((duration_ms / 2))" "line:25:Copy " "file:${avx:-${plugins[0]}}")
fi

# KILLED_RUNS_POINTS: points of one's own, separated by ";".
[ -n "${KILLED_RUNS_POINTS:-}" ] && IFS=';' read -r -a points <<<"$KILLED_RUNS_POINTS"
shard=${KILLED_RUNS_SHARD:-0/1}
chosen=()
for ((i = ${shard%/*}; i < ${#points[@]}; i += ${shard#*/})); do chosen+=("${points[$i]}"); done
points=("${chosen[@]}")

# wait_for <point> <pid of the run>: until the point is reached, or the run
# ended first (answers 1 then).
wait_for() {
  local point=$1 pid=$2 kind rest n text
  kind=${point%%:*}
  rest=${point#*:}
  local protocol="$medium/mirelanta-protocol.txt"
  case $kind in
    time)
      while kill -0 "$pid" 2>/dev/null && [ ! -e "$protocol" ]; do sleep 0.01; done
      sleep "$(printf '%d.%03d' $((rest / 1000)) $((rest % 1000)))"
      kill -0 "$pid" 2>/dev/null ;;
    line)
      n=${rest%%:*}
      text=${rest#*:}
      while kill -0 "$pid" 2>/dev/null; do
        [ "$({ tr -d '\r' <"$protocol"; } 2>/dev/null | grep -c "^$text")" -ge "$n" ] && return 0
        sleep 0.02
      done
      return 1 ;;
    file)
      while kill -0 "$pid" 2>/dev/null; do
        [ -e "$DRIVE_C/$rest" ] && return 0
        sleep 0.01
      done
      return 1 ;;
  esac
}

# landed_in: where the killed run's protocol ends: the last job begun, or
# before or after the jobs.
landed_in() {
  local frame="$WORK/killed-protocol.txt"
  last_protocol "$medium/mirelanta-protocol.txt" >"$frame" 2>/dev/null
  if grep -q "^End processing jobs" "$frame"; then
    echo "after the jobs"
  elif ! grep -q "^Begin processing" "$frame"; then
    echo "before the jobs"
  else
    grep -E '^Job [0-9]+\)' "$frame" | tail -1 | cut -c1-60
  fi
}

index=0
for point in "${points[@]}"; do
  index=$((index + 1))
  name="kill $index ($point)"
  rm -f "$medium/mirelanta-protocol.txt"
  start_in_background "$medium" "$WORK/killed-setup.log" mirelanta-setup.exe INSTALL SILENT
  run_pid=$BACKGROUND_PID
  if wait_for "$point" "$run_pid"; then
    # Read just before the kill: after a kill -9 the protocol beside the
    # medium has been seen empty, and the kill follows within milliseconds.
    landed=$(landed_in)
    if [ $((index % 2)) = 0 ]; then
      how="wineserver -k"
      "$WINESERVER" -k
    else
      how="kill -9"
      for pid in $(setup_process); do kill -9 "$pid"; done
    fi
  else
    how="none"
    landed="the run ended first"
  fi
  wait "$run_pid" 2>/dev/null
  finish_prefix
  printf '%s | %s | %s\n' "$point" "$how" "$landed" >>"$kills"
  echo "$name: $how, landed in: $landed"

  run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
  check_eq "$name: the next install's exit code" 0 $?
  product_files >"$WORK/files-$index.txt"
  if diff -q "$WORK/clean-files.txt" "$WORK/files-$index.txt" >/dev/null; then
    echo "ok: $name: every file as a clean install's"
  else
    fail "$name: the files differ from a clean install's"
    diff "$WORK/clean-files.txt" "$WORK/files-$index.txt" | head -20
  fi
  record_lists >"$WORK/records-$index.txt"
  if diff -q "$WORK/clean-records.txt" "$WORK/records-$index.txt" >/dev/null; then
    echo "ok: $name: the record lists as a clean install's"
  else
    fail "$name: the record lists differ from a clean install's"
    diff "$WORK/clean-records.txt" "$WORK/records-$index.txt" | cut -c1-300 | head -20
  fi
  check_eq "$name: nothing left over" "" "$(leftovers)"
  uninstall
  check_eq "$name: the uninstall's exit code" 0 $?
  snapshot "uninstalled-$index"
  compare_snapshots "$name: uninstalled" clean-uninstalled "uninstalled-$index"
done

echo "Where the kills landed (kill point | how | the killed run's last job):"
cat "$kills"
echo "Kills per job:"
cut -d'|' -f3 "$kills" | sed 's/^ //' | sed -E 's/^(Job [0-9]+\)).*/\1/' | sort | uniq -c | sort -k2 -V
finish
