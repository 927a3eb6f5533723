#!/usr/bin/env bash
# Dry runs change nothing, and an uninstall takes away everything an
# install made but what the product keeps on purpose: snapshots of the three
# hives and of the drive's file list before and after, with every run's
# protocol kept in the user's product folder. An uninstall that
# meets the program in use says so (exit code 3010), keeps the product's
# entry and key, and the restart that follows takes the rest. HOLDER names
# the file holder.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium uninstall)
protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"

# dry_run <name> <snapshot before> <line of the protocol> <arguments...>: a
# dry run changes neither hive nor file and lists its jobs as such.
dry_run() {
  local name=$1 before=$2 line=$3
  shift 3
  run_setup "$medium" mirelanta-setup.exe "$@"
  check_eq "$name exit code" 0 $?
  snapshot "after-$name"
  compare_snapshots "$name" "$before" "after-$name"
  last_protocol "$protocol" >"$WORK/$name.txt"
  check_has "$name lists its jobs" "$WORK/$name.txt" "###### DRY ######"
  check_has "$name only says what it would do" "$WORK/$name.txt" "$line"
}

snapshot before
dry_run dry-install before "DRY: Make_ConfigureFile" INSTALL SILENT DRY
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
check_eq "install exit code" 0 $?
snapshot installed
dry_run dry-uninstall installed "DRY: Redo" UNINSTALL SILENT DRY

# kept_protocol <what> <copy taken before>: the uninstall kept every earlier
# run's frames as they were, and the user's product folder holds nothing
# else of the product.
kept_protocol() {
  local size
  size=$(stat -c %s "$2")
  check_eq "$1: the earlier runs' protocol kept" yes "$(cmp -s -n "$size" "$2" "$protocol" && echo yes)"
  check_eq "$1: only the protocol in the user's product folder" mirelanta-protocol.txt \
    "$(ls -A "$(dirname "$protocol")")"
}

# The installed uninstaller as the Add/Remove Programs entry starts it: it
# restarts from a copy in the temporary folder, which does the uninstall.
cp "$protocol" "$WORK/protocol-installed.txt"
run_setup "$WORK" "$INSTALL_DIR/uninstall.exe" uninstall spcp PATHVERSION "4.0" MAINNAME "Mirelanta" silent
check_eq "uninstall exit code" 0 $?
snapshot uninstalled
compare_snapshots "uninstall" before uninstalled "$UNINSTALL_KEPT"
last_protocol "$protocol" >"$WORK/uninstall.txt"
check_has "uninstall ran its jobs" "$WORK/uninstall.txt" "End processing jobs"
kept_protocol "uninstall" "$WORK/protocol-installed.txt"
# The restarting run knows the install folder: its protocol joins the
# others, and none stays in the folder it was started in.
check_eq "no protocol where the uninstaller started" no "$([ -e "$WORK/mirelanta-protocol.txt" ] && echo yes || echo no)"
check_has "uninstaller restarted from its copy" "$protocol" \
  'uninstall.exe "PATHVERSION \"4.0\" MAINNAME \"Mirelanta\" uninstall silent"'
# The installed uninstaller waited for its copy and ended with its result.
check_has "the copy's result" "$protocol" "Uninstaller ended: 0"

# --- The program in use -------------------------------------------------------
flags="$WORK/flags"
rm -rf "$flags"
mkdir -p "$flags"
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
check_eq "second install exit code" 0 $?
# The reinstall into the folder the protocol kept records its configure
# file all the same. An earlier setup recorded the folder itself (as this
# one did when it made the folder): such a key's uninstall keeps the
# protocol too.
product_folder_win="C:\\users\\$(basename "$(user_dir)")\\AppData\\Roaming\\Korval\\Mirelanta-4.0"
run_batch "@echo off" "reg query \"$PRODUCT_KEY\\uninstall-path\"" >"$WORK/records.txt"
records=$(sed -n 's/^    copy    REG_SZ    //p' "$WORK/records.txt")
places=$(sed -n 's/^    copy-place    REG_SZ    //p' "$WORK/records.txt")
check_eq "reinstall: configure file recorded" yes \
  "$(tr ';' '\n' <<<"$records" | grep -qixF "$product_folder_win\\.configure" && echo yes)"
reg_write "$PRODUCT_KEY\\uninstall-path" copy "$records;$product_folder_win" \
  "$PRODUCT_KEY\\uninstall-path" copy-place "$places;${product_folder_win%\\*}"
cp "$protocol" "$WORK/protocol-reinstalled.txt"
start_holder "$flags" "$INSTALL_DIR_WIN\\Mirelanta.exe" existing
holder_pid=$HOLDER_PID
check_eq "program held" yes "$([ -e "$flags/held" ] && echo yes)"
# (Not run_unattended: the holder's program keeps the prefix busy, and that
# waits for every program of the prefix to end.)
(cd "$WORK" && start_again_when_lost /dev/null timeout 480 "$WINE" "$INSTALL_DIR/uninstall.exe" uninstall spcp \
  PATHVERSION "4.0" MAINNAME "Mirelanta" silent)
code=$?
check_eq "uninstall in use: exit code restart needed" "$(exit_byte 3010)" "$code"
# Read while the session lasts (the holder keeps it): Wine's next session
# start is its restart. The copy removes the installed uninstaller once
# that has ended.
for _ in $(seq 1 400); do [ -e "$INSTALL_DIR/uninstall.exe" ] || break; sleep 0.1; done
check_eq "in use: only the program stays" "./Mirelanta.exe" "$(cd "$INSTALL_DIR" && find . -type f)"
start_again_when_lost "$WORK/programs.txt" "$WINE" uninstaller --list
check_has "in use: still in the programs list" "$WORK/programs.txt" "Korval-Mirelanta-4.0|||"
run_batch "@echo off" "reg query $PRODUCT_KEY /v path" >"$WORK/key.txt"
check_has "in use: product key kept" "$WORK/key.txt" "    path    REG_SZ    $INSTALL_DIR_WIN"
touch "$flags/release"
wait "$holder_pid"
finish_prefix
last_protocol "$protocol" >"$WORK/in-use.txt"
check_has "in use: the program left for the restart" "$WORK/in-use.txt" \
  "In use, removed at the next restart: \"$INSTALL_DIR_WIN\\Mirelanta.exe\""
check_has "in use: exit code in the protocol" "$WORK/in-use.txt" "Exit code 3010"
kept_protocol "uninstall of an earlier setup's records" "$WORK/protocol-reinstalled.txt"
# The restart: Wine's boot handles the pending removals and the run-once list.
restart_machine
start_again_when_lost "$WORK/programs.txt" "$WINE" uninstaller --list
check_lacks "after the restart: not in the programs list" "$WORK/programs.txt" "Korval-Mirelanta-4.0"
snapshot restarted
# Beside what an uninstall keeps, what Wine's boot writes of its own.
compare_snapshots "uninstall and restart" before restarted \
  "$UNINSTALL_KEPT|DeviceClasses|Hardware Profiles|CurrentControlSet.Control.Video|Temporary System Parameters"
finish
