#!/usr/bin/env bash
# The own-display check (check-own-display.sh) over the build's test programs,
# and the same check once more with a stray DLL planted in the build folder:
# a module that imports SetFocus, under the name of a system library every
# program imports (kernel32.dll), as a Wine prefix inside the build folder
# holds Wine's own. The build's own modules are what its targets make, so the
# stray changes nothing: both answers must be the same.
#
#   check-own-display-test.sh CHECK LIST MODULES BUILD_DIR
set -uo pipefail
check=$1
list=$2
modules=$3
build=$4
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
stray=$build/own-display-stray
rm -rf "$stray"
mkdir -p "$stray"
trap 'rm -f "$stray/kernel32.dll"' EXIT

bash "$check" "$list" "$modules" >"$stray/plain.txt" 2>&1
status=$?
cat "$stray/plain.txt"
[ "$status" = 0 ] || exit 1

donor=""
while IFS= read -r file; do
  case "${file,,}" in *.dll) ;; *) continue ;; esac
  [ -f "$file" ] || continue
  if "$objdump" -p "$file" 2>/dev/null | awk '$NF == "SetFocus" { found = 1 } END { exit !found }'; then
    donor=$file
    break
  fi
done <"$modules"
if [ -z "$donor" ]; then
  echo "no DLL of the build imports SetFocus: nothing to plant"
  exit 1
fi
cp "$donor" "$stray/kernel32.dll"
bash "$check" "$list" "$modules" >"$stray/planted.txt" 2>&1
if ! cmp -s "$stray/plain.txt" "$stray/planted.txt"; then
  echo "FAIL: a kernel32.dll (a copy of ${donor##*/}) lying in $stray changed the check's answer:"
  diff "$stray/plain.txt" "$stray/planted.txt"
  exit 1
fi
echo "ok: a stray kernel32.dll in the build folder (a copy of ${donor##*/}) changed nothing"
