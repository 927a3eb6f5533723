#!/usr/bin/env bash
# The setup started from a medium that takes no file (a disc, a write-
# protected share): its protocol cannot stay beside it, so it goes to the
# user's temporary folder, and its first lines say where. A run that ends
# before the install folder is known (a command line it does not understand)
# leaves it there; a run that knows it (a dry install) ends with the whole
# protocol in the user's product folder, as from any medium.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product

# writable <folder> <yes|no>: a folder that takes files again, or none. Run
# by root, the permissions alone do not stop a write: the folder is also
# made immutable.
writable() {
  if [ "$2" = yes ]; then
    chattr -i "$1" 2>/dev/null
    chmod u+w "$1"
  else
    chmod a-w "$1"
    touch "$1/.probe" 2>/dev/null && { rm -f "$1/.probe"; chattr +i "$1" 2>/dev/null; }
  fi
}
[ -d "$WORK/readonly" ] && writable "$WORK/readonly" yes
medium=$(copy_medium readonly)
writable "$medium" no
if touch "$medium/.probe" 2>/dev/null; then
  rm -f "$medium/.probe"
  writable "$medium" yes
  fail "no folder can be made read-only here"
  finish
fi

user=$(user_dir)
temp_protocol="$user/Temp/mirelanta-protocol.txt"
temp_protocol_win="C:\\users\\$(basename "$user")\\Temp\\mirelanta-protocol.txt"
medium_protocol_win="Z:${medium//\//\\}\\mirelanta-protocol.txt"
kept="Cannot write the protocol \"$medium_protocol_win\": kept in \"$temp_protocol_win\""
rm -f "$temp_protocol"

# A command line the setup does not understand: nothing is done, and the
# reason is in the temporary folder's protocol.
run_unattended "$medium" mirelanta-setup.exe INSTALL SILENT /S
code=$?
check_eq "bad command line: exit code" "$(exit_byte 1639)" "$code"
check_eq "bad command line: no protocol on the medium" no \
  "$([ -e "$medium/mirelanta-protocol.txt" ] && echo yes || echo no)"
# run_protocol <what> <protocol file> <lines...>: the last run of the file
# holds each line.
run_protocol() {
  local what=$1 file=$2 line
  shift 2
  [ -f "$file" ] || { fail "$what: no protocol at $file"; return; }
  last_protocol "$file" >"$WORK/last.txt"
  for line in "$@"; do check_has "$what: the protocol" "$WORK/last.txt" "$line"; done
}
run_protocol "bad command line" "$temp_protocol" "$kept" 'Bad command line: unknown word "/S"' "Exit code 1639"

# A dry install: the protocol, begun in the temporary folder, ends in the
# user's product folder and leaves the temporary folder.
rm -f "$temp_protocol"
run_unattended "$medium" mirelanta-setup.exe INSTALL SILENT DRY
code=$?
check_eq "dry install: exit code" 0 "$code"
product_protocol="$user/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
run_protocol "dry install" "$product_protocol" "Start installer 64bit" "$kept" "Exit code 0"
check_eq "dry install: the temporary protocol is gone" no "$([ -e "$temp_protocol" ] && echo yes || echo no)"
check_eq "dry install: no protocol on the medium" no \
  "$([ -e "$medium/mirelanta-protocol.txt" ] && echo yes || echo no)"

writable "$medium" yes
reset_product
finish
