#!/usr/bin/env bash
# An uninstall takes away what the install made and nothing else, whatever
# its records say: hostile entries in every record list and a planted undo
# record name files, folders and keys outside the product. Snapshots of the
# hives and the drive before the install (foreign items in place) and after
# the uninstall must match but for what the product keeps on purpose; each
# refusal is a protocol line and the exit code says records were refused.
# Then the installed uninstaller's restart: no file of the setup is left in
# the temporary folder once its run is over.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium confined)
user=$(user_dir)
protocol="$user/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
records='HKLM\SOFTWARE\Korval\Mirelanta\4.0\uninstall-path'

# What belongs to others: folders and files at the top of the drive and in
# the folders the product deploys to, keys beside the product's own.
reset_foreign() {
  rm -rf "$DRIVE_C"/victim* "$DRIVE_C/ProgramData/victim"
  local name
  for name in victim victim2 victim3 victim4 victim5 victim6; do
    mkdir -p "$DRIVE_C/$name"
    echo "$name" >"$DRIVE_C/$name/keep.txt"
  done
  reg_remove 'HKCU\Software\KorvalVictim' '' 'HKLM\SOFTWARE\KorvalVictim' ''
  reg_write 'HKCU\Software\KorvalVictim\Sub' keep 1 'HKLM\SOFTWARE\KorvalVictim\Sub' keep 1 \
    'HKLM\SOFTWARE\Korval\Other\1.0' path 'C:\victim' 'HKLM\SOFTWARE\Korval\Mirelanta\2.0' path 'C:\victim2'
}

# add_records <row...>: appends each row's entries ("<kind>|<entries>") to
# the kind's list as the install left it. The lists are read in one batch
# and written in one, each read back and written again while it does not
# read as written (reg_write): a list read or written by a start Wine lost
# would drop the install's own entries or the hostile ones.
add_records() {
  local answer row kind list kinds=() writes=()
  local -A added=()
  for row in "$@"; do
    kind=${row%%|*}
    [ -n "${added[$kind]+set}" ] || kinds+=("$kind")
    added[$kind]="${added[$kind]:+${added[$kind]};}${row#*|}"
  done
  # reg's exit code tells a missing key (1) from the lists read (0).
  answer=$(run_batch "@echo off" "reg query $records" "echo query-exit=%errorlevel%")
  grep -q '^query-exit=[01]$' <<<"$answer" || { fail "records cannot be read"; return; }
  for kind in "${kinds[@]}"; do
    list=$(sed -n "s/^ *$kind *REG_SZ *//p" <<<"$answer")
    writes+=("$records" "$kind" "${list:+$list;}${added[$kind]}")
  done
  reg_write "${writes[@]}"
}

reset_foreign
snapshot before
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
code=$?
check_eq "install exit code" 0 "$code"
# A failed install is taken back, and the uninstall below would then find
# nothing of the product: its protocol says why it failed.
if [ "$code" != 0 ]; then
  last_protocol "$protocol" >"$WORK/install.txt"
  show_log install "$WORK/install.txt"
fi

# The cases: each line a kind, then its entries (";"-separated).
install='C:\Program Files\Korval\Mirelanta-4.0'
hostile=(
  'copy|C:\victim;C:\victim2\keep.txt;'"$install"'\..\..\..\victim3;C:\windows\..\victim4\keep.txt'
  'copy|C:\PROGRA~1\Korval\..\..\victim6;C:\\victim6//keep.txt;C:\Program Files\Korval;C:\;C:\Program Files;C:\windows\win.ini;victim6\keep.txt;\\?\C:\victim6'
  'copy|'"$install"'\.\..\..\..\victim6\.\keep.txt;'"$install"'\..;'"$install"
  'copy-place|C:\victim2;C:\;C:\windows'
  'registerservice|C:\victim\keep.txt'
  'reg-dir-user|Software;Software\KorvalVictim;SOFTWARE\Korval\Mirelanta\4.0\..\..\..\KorvalVictim;\Software\\KorvalVictim'
  'reg-key-user|Software\KorvalVictim\Sub\keep'
  'reg-dir-machine|SOFTWARE;SOFTWARE\KorvalVictim;SOFTWARE\Korval;SOFTWARE\Korval\Other;SOFTWARE\Korval\Mirelanta\2.0;SOFTWARE\Korval\Mirelanta'
  'reg-key-machine|SOFTWARE\KorvalVictim\Sub\keep;SOFTWARE\Korval\Mirelanta\2.0\path'
)
add_records "${hostile[@]}"
# A planted undo record (the install made none) naming a foreign file.
mkdir -p "$INSTALL_DIR/uii/x"
echo planted >"$INSTALL_DIR/uii/x/file"
printf 'FILE="C:\\victim5\\keep.txt"\n' >"$INSTALL_DIR/uii/x/ops.txt"

run_setup "$medium" mirelanta-setup.exe UNINSTALL SILENT
code=$?
check_eq "uninstall exit code: records refused" "$(exit_byte 1603)" "$code"
snapshot uninstalled
compare_snapshots "foreign items survive, the product is gone" before uninstalled "$UNINSTALL_KEPT"
check_eq "planted undo record restored nothing" victim5 "$(cat "$DRIVE_C/victim5/keep.txt")"
last_protocol "$protocol" >"$WORK/uninstall.txt"
check_has "uninstall ran its jobs" "$WORK/uninstall.txt" "End processing jobs"
# Every hostile entry is named in the protocol (the planted places only
# narrow what is taken; the install's own "copy-place" entries stay).
for row in "${hostile[@]}"; do
  kind=${row%%|*}
  [ "$kind" = copy-place ] && continue
  IFS=';' read -r -a entries <<<"${row#*|}"
  for entry in "${entries[@]}"; do
    check_has "refused $kind $entry" "$WORK/uninstall.txt" \
      "Uninstall record '$kind' refused, it lies outside the product: \"$entry\""
  done
done
check_lacks "no undo record read" "$WORK/uninstall.txt" "Restore file"

# A "path" that names a folder of the system, spelled to look like the
# install folder: the folder is not removed, the rest of the uninstall runs.
reset_product
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
wide_path="$install"'\..\..'
# Read back before the uninstall: a "path" whose write Wine lost would leave
# the install's own, and the uninstall would rightly take the program files.
reg_write 'HKLM\SOFTWARE\Korval\Mirelanta\4.0' path "$wide_path"
run_setup "$medium" mirelanta-setup.exe UNINSTALL SILENT
code=$?
check_eq "uninstall exit code: install folder refused" "$(exit_byte 1603)" "$code"
last_protocol "$protocol" >"$WORK/wide-path.txt"
check_has "refused path" "$WORK/wide-path.txt" "Uninstall record 'path' refused, it lies outside the product: \"$wide_path\""
[ -d "$PROGRAM_FILES/Common Files" ] && [ -f "$INSTALL_DIR/uninstall.exe" ] && echo "ok: program files kept" ||
  fail "the program files were removed"

# The restart from the installed uninstaller, as the Add/Remove Programs
# entry starts it: once its run is over, no setup file is left in the
# temporary folder (what was still in use goes with the next start of the
# system, which Wine's wineboot plays).
reset_product
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
size=$(stat -c %s "$protocol")
run_setup "$WORK" "$INSTALL_DIR/uninstall.exe" uninstall spcp PATHVERSION "4.0" MAINNAME "Mirelanta" silent
# Its own lines join the copy's in the user's product folder.
tail -c +$((size + 1)) "$protocol" >"$WORK/restart.txt"
check_has "uninstaller restarted from its copy" "$WORK/restart.txt" 'korval-uninstall-'
check_eq "no protocol where the uninstaller started" no "$([ -e "$WORK/mirelanta-protocol.txt" ] && echo yes || echo no)"
# The copy cannot delete itself while it runs: it is on the system's list
# for the next start, or already gone.
if [ -n "$(cd "$user/Temp" && find . -mindepth 1 -iname 'korval-uninstall-*')" ]; then
  # (Wine's reg query finds no multi-string value there: its registry file,
  # complete once the prefix's programs have ended, is read instead.)
  grep -a '^"PendingFileRenameOperations"' "$PREFIX/system.reg" >"$WORK/pending.txt"
  check_has "restart copy removed at the next start" "$WORK/pending.txt" 'korval-uninstall-'
fi
restart_machine
left=$(cd "$user/Temp" && find . -mindepth 1 \( -iname 'korval-uninstall-*' -o -iname '*.exe' -o -iname '*extroversion*' \))
check_eq "nothing of the setup left in the temporary folder" "" "$left"
[ -d "$INSTALL_DIR" ] && fail "install folder left after the restarted uninstall"
reset_foreign
finish
