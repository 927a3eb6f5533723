#!/usr/bin/env bash
# Prints what the silent install's copy costs beside an NSIS installer of the
# same generated payload (makensis from Debian's nsis, amd64-unicode, no
# compression, started with /S) and a plain CopyFile loop, in one scratch
# prefix. Each figure is the payload's MB over the time a run takes with it
# less the time the same run takes without it (process start, the setup's
# other jobs), best of a few rounds.
#   setup/medium/bench/copy_bench.sh [build folder] [MB of payload]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
payload_mb=${2:-128}
export MEDIUM="$build/medium" PREFIX="$build/medium-bench/prefix" WORK="$build/medium-bench/work"
. "$here/../tests/medium_lib.sh"
command -v makensis >/dev/null || { echo "makensis is missing (Debian package nsis)"; exit 1; }
ensure_display
prepare_prefix
# One server for every run: no server start in a figure. It and the services
# it keeps write nowhere (they would hold our output open).
"$WINESERVER" -p </dev/null >/dev/null 2>&1
rounds=3

# The payload: a few large files and many small ones, as program files are.
payload="$WORK/payload"
rm -rf "$payload" "$WORK/empty"
mkdir -p "$payload/big" "$payload/small" "$WORK/empty"
big=$((payload_mb * 7 / 8 / 4))
for i in $(seq "$big"); do head -c 4194304 /dev/urandom >"$payload/big/part$i.dll"; done
small_kb=$((payload_mb * 1024 / 8))
for i in $(seq $((small_kb / 32))); do head -c 32768 /dev/urandom >"$payload/small/piece$i.dll"; done
bytes=$(du -sb "$payload" | cut -f1)
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
files=$(find "$payload" -type f | wc -l)
echo "payload: $files files, $mb MB"

now() { date +%s.%N; }
# best <command...>: the shortest wall time of the rounds, after `prepare`.
best() {
  local fastest="" t0 t1 took
  for _ in $(seq "$rounds"); do
    prepare
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    took=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$fastest" ] || awk -v a="$took" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then fastest=$took; fi
  done
  echo "$fastest"
}
report() {  # report <name> <seconds with payload> <seconds without>
  awk -v name="$1" -v with="$2" -v without="$3" -v mb="$mb" \
    'BEGIN { printf "%-20s %8.3f s with, %8.3f s without: %7.1f MB/s\n", name, with, without, mb / (with - without) }'
}

# The silent install from a medium whose source folder holds the payload.
setup_run() { (cd "$1" && "$WINE" mirelanta-setup.exe INSTALL SILENT); }
prepare() { reset_product; }
with_medium=$(copy_medium with-payload)
cp -r "$payload" "$with_medium/current/payload"
without_medium=$(copy_medium without-payload)
setup_with=$(best setup_run "$with_medium")
setup_without=$(best setup_run "$without_medium")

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
nsis_script "$payload" "$WORK/nsis-with.exe"
nsis_script "$WORK/empty" "$WORK/nsis-without.exe"
prepare() { rm -rf "$PROGRAM_FILES/NsisPayload"; }
nsis_with=$(best "$WINE" "$WORK/nsis-with.exe" /S)
nsis_without=$(best "$WINE" "$WORK/nsis-without.exe" /S)

# The CopyFile loop times itself; its start is measured the same way too.
loop="$build/setup/medium/setup_copy_loop_bench.exe"
prepare() { rm -rf "$DRIVE_C/copy-loop"; }
loop_with=$(best "$WINE" "$loop" "Z:$payload" 'C:\copy-loop')
loop_without=$(best "$WINE" "$loop" "Z:$WORK/empty" 'C:\copy-loop')
prepare
"$WINE" "$loop" "Z:$payload" 'C:\copy-loop' >"$WORK/loop.txt" 2>&1

echo "copy of $mb MB (best of $rounds):"
report "silent install" "$setup_with" "$setup_without"
report "NSIS installer /S" "$nsis_with" "$nsis_without"
report "CopyFile loop" "$loop_with" "$loop_without"
tr -d '\r' <"$WORK/loop.txt"
rm -rf "$PROGRAM_FILES/NsisPayload" "$DRIVE_C/copy-loop"
reset_product
"$WINESERVER" -k
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
exit 0
