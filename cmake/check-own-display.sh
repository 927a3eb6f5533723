#!/usr/bin/env bash
# Fails when a Wine test program that can take the focus, type keys or read
# the screen runs on the shared display (and so in the shared Wine desktop,
# where another program's window takes its focus or lies over its captures).
#
#   check-own-display.sh LIST MODULES
#
# LIST holds one line per test program: name, 1 when it has a prefix and a
# display of its own, and its programs ('|'-separated: the test program's
# path, then the file names of programs it starts). MODULES holds the path of
# every program and DLL the build's targets make, one a line. What a program
# can do is read from its import table and from the import tables of the
# DLLs of this build it links, followed down: SetFocus, SetForegroundWindow, SendInput,
# keybd_event or mouse_event take the focus or type; PrintWindow, or BitBlt
# beside GetDC/GetWindowDC, read the screen. A program may import these and
# never call them in its cases; it is counted as one that does, since a case
# added later would share the display without a word.
set -uo pipefail
list=$1
modules=$2
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

if ! command -v "$objdump" >/dev/null; then
  echo "own-display check: $objdump not found" >&2
  exit 1
fi

# Every DLL and program of the build by file name (lower case, as Windows
# matches them), as the build's targets name them: a file of the same name
# that lies elsewhere in the build folder (a Wine prefix's system DLLs, a
# copy, the other side's stand-in) is not the one a test program links.
declare -A built
while IFS= read -r file; do
  [ -n "$file" ] || continue
  key=${file##*/}
  key=${key,,}
  [ -n "${built[$key]:-}" ] || built[$key]=$file
done <"$modules"
[ "${#built[@]}" -gt 0 ] || { echo "own-display check: no modules listed in $modules" >&2; exit 1; }

declare -A own_imports
# The names one module imports itself, and the build's DLLs among those it
# links (each module is read once).
declare -A linked_dlls
read_module() {
  local file=$1 key line names="" dlls=""
  key=${file##*/}
  key=${key,,}
  [ -n "${own_imports[$key]+set}" ] && return
  # One pass over the dump: "D <dll>" for each "DLL Name:" line, "I <name>"
  # for each import line under it ("\t<address>\t<hint> <name>").
  while IFS= read -r line; do
    case "$line" in
      D\ *) dll=${line#D }; [ -n "${built[$dll]:-}" ] && dlls="$dlls $dll" ;;
      I\ *) names="$names
${line#I }" ;;
    esac
  done < <("$objdump" -p "$file" 2>/dev/null |
    awk '/^\tDLL Name: / {inside=1; print "D " tolower($3); next}
         inside && /^\t[0-9a-f]+\t/ {print "I " $NF}')
  own_imports[$key]=$names
  linked_dlls[$key]=$dlls
}

# Sets NAMES to what the given modules import, with the build's DLLs they
# link, followed down.
collect_imports() {
  local -A seen=()
  local queue=("$@") file key dll
  NAMES=""
  while [ "${#queue[@]}" -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    key=${file##*/}
    key=${key,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    read_module "$file"
    NAMES="$NAMES
${own_imports[$key]}"
    for dll in ${linked_dlls[$key]}; do
      queue+=("${built[$dll]}")
    done
  done
}

# Sets WHY to why a program importing NAMES (one per line) needs a display
# of its own, or to nothing.
needs_own_display() {
  local names="
$1
" fn
  WHY=""
  for fn in SetFocus SetForegroundWindow SendInput keybd_event mouse_event PrintWindow; do
    [[ $names == *"
$fn
"* ]] && WHY="$WHY $fn"
  done
  if [[ $names == *"
BitBlt
"* ]] && [[ $names == *"
GetDC
"* || $names == *"
GetWindowDC
"* ]]; then
    WHY="$WHY BitBlt+GetDC"
  fi
  WHY=${WHY# }
}

failed=0
checked=0
while IFS=$'\t' read -r name own programs; do
  [ -n "$name" ] || continue
  checked=$((checked + 1))
  IFS='|' read -r -a files <<<"$programs"
  paths=()
  for program in "${files[@]}"; do
    path=$program
    if [ ! -f "$path" ]; then
      path=${built[${program,,}]:-}
    fi
    if [ -z "$path" ] || [ ! -f "$path" ]; then
      echo "$name: program $program not found" >&2
      failed=1
      continue
    fi
    paths+=("$path")
  done
  collect_imports "${paths[@]}"
  names=$NAMES
  needs_own_display "$names"
  why=$WHY
  if [ -n "$why" ]; then
    if [ "$own" = 1 ]; then
      echo "$name: own display ($why)"
    else
      echo "$name: FAILS: shares the display but can take focus or read the screen ($why)"
      failed=1
    fi
  fi
done <"$list"

echo "$checked test programs checked"
exit "$failed"
