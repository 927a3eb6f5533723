#!/usr/bin/env bash
# Prints what the silent install's copy costs beside an NSIS installer of the
# same generated payload (makensis from Debian's nsis, amd64-unicode, no
# compression, started with /S) and a plain CopyFile loop, in one scratch
# prefix, for three payloads: a mixed one (a few large files, many of 32 KB),
# many small files (5,000 of 1-64 KB in 200 folders) and ten times the mixed
# one. Each figure is the payload's MB and files over the time a run takes
# with it less the time the same run takes without it (process start, the
# setup's other jobs), the median of three rounds; the goals are the
# installer's files per second for the small files and its MB per second for
# the largest payload.
#   setup/medium/bench/copy_bench.sh [build folder] [MB of the mixed payload]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
base_mb=${2:-64}
export MEDIUM="$build/medium" PREFIX="$build/medium-bench/prefix" WORK="$build/medium-bench/work"
. "$here/../tests/medium_lib.sh"
command -v makensis >/dev/null || { echo "makensis is missing (Debian package nsis)"; exit 1; }
ensure_display
prepare_prefix
# One server for every run: no server start in a figure. It and the services
# it keeps write nowhere (they would hold our output open). It never ends by
# itself, so nothing here waits for its end (reset_product does): the
# product goes by its own removal steps.
"$WINESERVER" -p </dev/null >/dev/null 2>&1
clear_product() {
  reset_product_once
  remove_product_files
}
rounds=3
loop="$build/setup/medium/setup_copy_loop_bench.exe"

now() { date +%s.%N; }
# median <command...>: the middle wall time of the rounds, each after
# `prepare` and after the disk has taken what is waiting to be written (the
# payload just made, the medium's copy, the installer): else the first
# contender in line copies while the system writes those back.
median() {
  local t0 t1 times=()
  for _ in $(seq "$rounds"); do
    prepare
    sync
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}
# report <name> <seconds with payload> <seconds without>: the figures, and
# the files and MB per second as the last line of the output, for goal.
report() {
  awk -v name="$1" -v with="$2" -v without="$3" -v mb="$mb" -v files="$files" 'BEGIN {
    d = with - without; if (d <= 0) d = 0.001
    printf "%-20s %8.3f s with, %8.3f s without: %7.1f MB/s %8.0f files/s\n", name, with, without, mb / d, files / d
  }'
}
rate() {  # rate <seconds with> <seconds without> <amount>
  awk -v with="$1" -v without="$2" -v amount="$3" 'BEGIN { d = with - without; if (d <= 0) d = 0.001; printf "%.1f", amount / d }'
}
goal() {  # goal <what> <unit> <the setup's> <the installer's>
  awk -v what="$1" -v unit="$2" -v mine="$3" -v theirs="$4" 'BEGIN {
    printf "goal: %s at least the NSIS installer'"'"'s: %.1f against %.1f %s: %s\n", what, mine, theirs, unit,
      (mine >= theirs ? "met" : "MISSED")
  }'
}

# The silent install from a medium whose source folder holds the payload.
setup_run() { (cd "$1" && "$WINE" mirelanta-setup.exe INSTALL SILENT); }

# NSIS: the same files into a folder of the program-files folder. Without
# the search for data already in the installer, which made makensis take
# more than ten minutes over the largest payload.
nsis_script() {  # nsis_script <source folder> <installer>
  cat >"$2.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompress off
SetDatablockOptimize off
Name "Payload"
OutFile "$2"
InstallDir "\$PROGRAMFILES64\\NsisPayload"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /nonfatal /r "$1/*.*"
SectionEnd
NSI
  makensis -V1 "$2.nsi" >/dev/null || { echo "makensis failed"; exit 1; }
}

# mixed_payload <MB> <folder>: a few large files and many small ones as
# program files are.
mixed_payload() {
  mkdir -p "$2/big" "$2/small"
  local i
  for i in $(seq $(($1 * 7 / 8 / 4))); do head -c 4194304 /dev/urandom >"$2/big/part$i.dll"; done
  for i in $(seq $(($1 * 1024 / 8 / 32))); do head -c 32768 /dev/urandom >"$2/small/piece$i.dll"; done
}

# small_payload <folder>: 5,000 files of 1-64 KB in 200 folders, the same
# sizes every time.
small_payload() {
  python3 - "$1" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(73)
blob = os.urandom(65536)
for folder in range(200):
    path = os.path.join(root, "module%03d" % folder)
    os.makedirs(path)
    for n in range(25):
        size = rng.randint(1, 64) * 1024
        start = rng.randint(0, 65536 - size)
        with open(os.path.join(path, "part%02d.dll" % n), "wb") as out:
            out.write(blob[start:start + size])
PY
}

# bench <goal: files|mb|none> <payload maker and its arguments...>: the
# payload through the three copies.
bench() {
  local want=$1
  shift
  local payload="$WORK/payload"
  rm -rf "$payload" "$WORK/empty"
  mkdir -p "$payload" "$WORK/empty"
  "$@" "$payload"
  mb=$(du -sb "$payload" | awk '{ printf "%.1f", $1 / 1048576 }')
  files=$(find "$payload" -type f | wc -l)

  prepare() { clear_product; }
  local with_medium without_medium setup_with setup_without
  with_medium=$(copy_medium with-payload)
  cp -r "$payload" "$with_medium/current/payload"
  without_medium=$(copy_medium without-payload)
  setup_with=$(median setup_run "$with_medium")
  setup_without=$(median setup_run "$without_medium")

  nsis_script "$payload" "$WORK/nsis-with.exe"
  nsis_script "$WORK/empty" "$WORK/nsis-without.exe"
  prepare() { rm -rf "$PROGRAM_FILES/NsisPayload"; }
  local nsis_with nsis_without
  nsis_with=$(median "$WINE" "$WORK/nsis-with.exe" /S)
  nsis_without=$(median "$WINE" "$WORK/nsis-without.exe" /S)

  # The CopyFile loop times itself; its start is measured the same way too.
  prepare() { rm -rf "$DRIVE_C/copy-loop"; }
  local loop_with loop_without
  loop_with=$(median "$WINE" "$loop" "Z:$payload" 'C:\copy-loop')
  loop_without=$(median "$WINE" "$loop" "Z:$WORK/empty" 'C:\copy-loop')
  prepare
  "$WINE" "$loop" "Z:$payload" 'C:\copy-loop' >"$WORK/loop.txt" 2>&1

  echo "payload: $files files, $mb MB; copy (median of $rounds):"
  report "silent install" "$setup_with" "$setup_without"
  report "NSIS installer /S" "$nsis_with" "$nsis_without"
  report "CopyFile loop" "$loop_with" "$loop_without"
  tr -d '\r' <"$WORK/loop.txt"
  case $want in
    files) goal "files per second" "files/s" "$(rate "$setup_with" "$setup_without" "$files")" \
      "$(rate "$nsis_with" "$nsis_without" "$files")" ;;
    mb) goal "MB per second" "MB/s" "$(rate "$setup_with" "$setup_without" "$mb")" \
      "$(rate "$nsis_with" "$nsis_without" "$mb")" ;;
  esac
  echo
  clear_product
  rm -rf "$PROGRAM_FILES/NsisPayload" "$DRIVE_C/copy-loop" "$payload" "$with_medium" "$without_medium" \
    "$WORK"/nsis-with.exe
}

bench none mixed_payload "$base_mb"
bench files small_payload
bench mb mixed_payload $((base_mb * 10))
"$WINESERVER" -k
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
exit 0
