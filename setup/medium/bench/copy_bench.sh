#!/usr/bin/env bash
# Prints what the silent install's copy costs beside an NSIS installer of the
# same generated payload (makensis from Debian's nsis, amd64-unicode, no
# compression, started with /S) and a plain CopyFile loop, in one scratch
# prefix, for the payload and for ten times the payload. Each figure is the
# payload's MB over the time a run takes with it less the time the same run
# takes without it (process start, the setup's other jobs), the median of
# three rounds.
#   setup/medium/bench/copy_bench.sh [build folder] [MB of payload]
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
# it keeps write nowhere (they would hold our output open).
"$WINESERVER" -p </dev/null >/dev/null 2>&1
rounds=3
loop="$build/setup/medium/setup_copy_loop_bench.exe"

now() { date +%s.%N; }
# median <command...>: the middle wall time of the rounds, each after
# `prepare`.
median() {
  local t0 t1 times=()
  for _ in $(seq "$rounds"); do
    prepare
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}
report() {  # report <name> <seconds with payload> <seconds without>
  awk -v name="$1" -v with="$2" -v without="$3" -v mb="$mb" \
    'BEGIN { printf "%-20s %8.3f s with, %8.3f s without: %7.1f MB/s\n", name, with, without, mb / (with - without) }'
}

# The silent install from a medium whose source folder holds the payload.
setup_run() { (cd "$1" && "$WINE" mirelanta-setup.exe INSTALL SILENT); }

# NSIS: the same files into a folder of the program-files folder.
nsis_script() {  # nsis_script <source folder> <installer>
  cat >"$2.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompress off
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

# bench <MB>: a payload of that size, a few large files and many small ones
# as program files are, through the three copies.
bench() {
  local payload="$WORK/payload"
  rm -rf "$payload" "$WORK/empty"
  mkdir -p "$payload/big" "$payload/small" "$WORK/empty"
  local i
  for i in $(seq $(($1 * 7 / 8 / 4))); do head -c 4194304 /dev/urandom >"$payload/big/part$i.dll"; done
  for i in $(seq $(($1 * 1024 / 8 / 32))); do head -c 32768 /dev/urandom >"$payload/small/piece$i.dll"; done
  mb=$(du -sb "$payload" | awk '{ printf "%.1f", $1 / 1048576 }')
  local files
  files=$(find "$payload" -type f | wc -l)

  prepare() { reset_product; }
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
  rm -rf "$PROGRAM_FILES/NsisPayload" "$DRIVE_C/copy-loop" "$payload" "$with_medium" "$WORK"/nsis-with.exe
}

bench "$base_mb"
bench $((base_mb * 10))
reset_product
"$WINESERVER" -k
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
exit 0
