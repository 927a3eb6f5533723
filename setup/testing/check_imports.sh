#!/usr/bin/env bash
# The setup runs elevated, also as a copy in a temporary folder: every library
# it imports must be one that Windows loads only from its system folder (a
# "known DLL"), never one found beside the program. comctl32.dll is allowed:
# the program's manifest binds it to the system's common controls 6.
# Usage: check_imports.sh OBJDUMP PROGRAM
set -euo pipefail
objdump=$1
program=$2
known=" advapi32.dll clbcatq.dll combase.dll comdlg32.dll gdi32.dll gdiplus.dll imagehlp.dll imm32.dll
kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll
setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll comctl32.dll "
imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no imports read from $program"; exit 1; }
fail=0
for dll in $imports; do
  case "$known" in
    *[[:space:]]"$dll"[[:space:]]*) ;;
    *) echo "imports $dll, which may be loaded from beside the program"; fail=1 ;;
  esac
done
[ "$fail" = 0 ] && echo "imports: $(echo $imports)"
exit "$fail"
