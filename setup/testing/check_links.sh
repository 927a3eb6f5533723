#!/usr/bin/env bash
# Reads the setup's shortcuts back with lnkinfo (liblnk-utils), a reader we
# did not write: the launcher links point to the installed launcher with the
# install folder as working directory, the web link keeps its address, and
# every link is recorded for the uninstall.
# Usage: check_links.sh WINE_RUN LINK_WRITER WORK_DIR
set -euo pipefail
wine_run=$1
writer=$2
work=$3
# shellcheck source=../../cmake/start-again.sh
. "$(dirname "$0")/../../cmake/start-again.sh"

rm -rf "$work"
mkdir -p "$work"
windows_root="Z:$(echo "$work" | tr '/' '\\')"
# The writer prints its records as one line; the runner starts a program
# without a results file only once, so a start Wine lost is made again here.
start_again_when_lost "$work/writer.txt" "$wine_run" "$writer" "$windows_root" ||
  { echo "the link writer ended with $?:"; cat "$work/writer.txt"; exit 1; }
records=$(tr -d '\r' <"$work/writer.txt" | grep -F "$windows_root" | tail -n 1 || true)

fail=0
expect() {  # file, lnkinfo line, expected value
  local value
  value=$(lnkinfo "$1" | sed -n "s/^[[:space:]]*$2[[:space:]]*: //p" | head -1)
  if [ "$value" != "$3" ]; then
    echo "$1: $2 is '$value', expected '$3'"
    fail=1
  fi
}

install="$windows_root\\Program Files\\Mirelanta"
for link in "menu/Korval/Mirelanta/Mirelanta 1.0.lnk" "desk/Mirelanta.lnk"; do
  expect "$work/$link" "Local path" "$install\\mirelanta.exe"
  expect "$work/$link" "Working directory" "$install"
done
expect "$work/menu/Korval/Mirelanta/Maker.lnk" "Name" "http://www.example.com/mirelanta"

for link in 'menu\Korval\Mirelanta\Mirelanta 1.0.lnk' 'desk\Mirelanta.lnk' 'menu\Korval\Mirelanta\Maker.lnk'; do
  case ";$records;" in
    *";$windows_root\\$link;"*) ;;
    *) echo "not recorded: $link (records: $records)"; fail=1 ;;
  esac
done
[ "$fail" = 0 ] && echo "links read back"
exit "$fail"
