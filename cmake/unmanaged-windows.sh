#!/bin/sh
# Marks test programs' windows unmanaged in their Wine prefix: Xvfb
# has no window manager, and Wine waits two seconds for one whenever a
# managed window is destroyed.
# Usage: unmanaged-windows.sh WINE_RUN PROGRAM_FILE_NAME...
# Now and then the first program of a run to reach the display writes the
# key and then never ends (seen with reg on a loaded machine): the step waits
# a bounded time, and a program whose windows stay managed only runs slower.
wine_run=$1
shift
for program in "$@"; do
  timeout 45 "$wine_run" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" \
    /v Managed /t REG_SZ /d N /f
  rc=$?
  if [ "$rc" = 124 ]; then
    echo "reg did not end within 45 s; going on"
  elif [ "$rc" != 0 ]; then
    exit "$rc"
  fi
done
exit 0
