#!/usr/bin/env bash
# Dry runs change nothing, and an uninstall takes away everything an
# install made but what the product keeps on purpose: snapshots of the three
# hives and of the drive's file list before and after.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium uninstall)
protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-1.0/mirelanta-protocol.txt"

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

# The installed uninstaller as the Add/Remove Programs entry starts it: it
# restarts from a copy in the temporary folder, which does the uninstall.
run_setup "$WORK" "$INSTALL_DIR/uninstall.exe" uninstall spcp PATHVERSION "1.0" MAINNAME "Mirelanta" silent
check_eq "uninstall exit code" 0 $?
snapshot uninstalled
compare_snapshots "uninstall" before uninstalled "$UNINSTALL_KEPT"
last_protocol "$protocol" >"$WORK/uninstall.txt"
check_has "uninstall ran its jobs" "$WORK/uninstall.txt" "End processing jobs"
# The restarting run's protocol stays where it was started.
check_has "uninstaller restarted from its copy" "$WORK/mirelanta-protocol.txt" \
  'uninstall.exe "PATHVERSION \"1.0\" MAINNAME \"Mirelanta\" uninstall silent"'
finish
