#!/usr/bin/env bash
# Runs that must not leave a broken product behind: an install whose source
# folder is missing (or whose current folder DIR moved) ends failed and
# registers nothing; an install whose plug-in deployment fails (the OpenFX
# folder read-only) takes back everything it made, so that the machine is as
# before but for the protocol; and an install made after an uninstall that
# left files for the restart survives that restart whole: its files, key,
# entry, and the OpenFX plug-in rendering through the installed support
# library. HOLDER names the file holder, OFX_TEST_HOST the OpenFX test host.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
# A fresh copy of the template holds nothing of the product.
[ -z "${TEMPLATE:-}" ] && reset_product
medium=$(copy_medium fail-safe)
user=$(user_dir)
protocol="$user/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
OFX_PLUGINS="$PROGRAM_FILES/Common Files/OFX/Plugins"
mkdir -p "$OFX_PLUGINS" "$DRIVE_C/Apps"

# The drive's files as a snapshot lists them, and the product's registry
# entries: what the refused runs must leave as they found it.
drive_files() {
  (cd "$DRIVE_C" && find . -mindepth 1 \( -path ./windows/temp -o -path './users/*/Temp' \) -prune -o -print) |
    grep -Ev '/AppData/Roaming/Korval|^\./medium-test\.bat' | LC_ALL=C sort
}

# refused <name> <line of the protocol> <arguments...>: an unattended
# install that must end 1603 without changing the machine.
refused() {
  local name=$1 line=$2
  shift 2
  local files_before
  files_before=$(drive_files)
  run_unattended "$medium" mirelanta-setup.exe "$@"
  local code=$?
  check_eq "$name: exit code" "$(exit_byte 1603)" "$code"
  last_protocol "$protocol" >"$WORK/$name.txt"
  check_has "$name: what is missing" "$WORK/$name.txt" "$line"
  check_eq "$name: no product registered" "" "$(product_registry_left)"
  check_eq "$name: no file left" "$files_before" "$(drive_files)"
}

snapshot before

# --- The product's files are missing ---------------------------------------
mv "$medium/current" "$medium/current-away"
refused missing-source 'Missing source "current": the product'"'"'s files cannot be copied' INSTALL SILENT
mv "$medium/current-away" "$medium/current"
# DIR moves the current folder to where neither the source folder nor the
# setup's own file (the uninstaller's source) is.
refused moved-folder 'Missing source "current"' INSTALL SILENT DIR 'C:\Apps'

# --- A job fails after the run changed the machine ---------------------------
# The OpenFX folder cannot be written: everything before the plug-in's copy
# (program folder, uninstaller, codec and its driver entry, product key) is
# taken back. Root writes to a read-only folder, so the folder is made
# immutable; where that is not allowed, a file stands where the plug-in's
# folder goes, which fails the same copy.
unlock() {
  chattr -i "$OFX_PLUGINS" 2>/dev/null
  if [ -f "$OFX_PLUGINS/Korval" ]; then rm -f "$OFX_PLUGINS/Korval"; fi
}
trap 'unlock; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
chattr +i "$OFX_PLUGINS" 2>/dev/null || echo blocked >"$OFX_PLUGINS/Korval"
run_unattended "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
code=$?
check_eq "deployment fails: exit code" "$(exit_byte 1603)" "$code"
unlock
last_protocol "$protocol" >"$WORK/deployment.txt"
check_has "deployment fails: the copy's failure" "$WORK/deployment.txt" "jobs abort"
check_has "deployment fails: taken back" "$WORK/deployment.txt" "Everything this run changed is taken back"
snapshot failed
compare_snapshots "failed install" before failed

# --- An install before the restart that an uninstall asked for --------------
[ -n "$(product_registry_left)" ] && reset_product
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
check_eq "first install: exit code" 0 $?
# A program holds the support library while the product is uninstalled; a
# second holder keeps the Wine session (whose next start is the restart)
# until the new install is done.
held="$WORK/held" session="$WORK/session"
rm -rf "$held" "$session"
mkdir -p "$held" "$session"
start_holder "$held" "$INSTALL_DIR_WIN\\Mirelanta40DsSupport.dll" existing
held_pid=$HOLDER_PID
start_holder "$session" "$(win_path "$session")\\session.tmp"
session_pid=$HOLDER_PID
check_eq "support library held" yes "$([ -e "$held/held" ] && echo yes)"
# (Not run_unattended: the holders keep the prefix busy, and that waits for
# every program of the prefix to end.)
(cd "$medium" && start_again_when_lost /dev/null timeout 480 "$WINE" mirelanta-setup.exe UNINSTALL SILENT)
code=$?
check_eq "uninstall in use: exit code" "$(exit_byte 3010)" "$code"
touch "$held/release"
wait "$held_pid"
# The program has ended; the user installs again before restarting.
(cd "$medium" && start_again_when_lost /dev/null timeout 480 "$WINE" mirelanta-setup.exe INSTALL SILENT REGHPRJ)
check_eq "install before the restart: exit code" 0 $?
touch "$session/release"
wait "$session_pid"
finish_prefix
last_protocol "$protocol" >"$WORK/reinstall.txt"
check_has "reinstall: the library kept from the restart" "$WORK/reinstall.txt" \
  "Kept from the removal at the next restart: \"$INSTALL_DIR_WIN\\Mirelanta40DsSupport.dll\""
check_has "reinstall: the key kept from the restart" "$WORK/reinstall.txt" \
  "Kept from the removal at the next restart: ${PRODUCT_KEY}"
check_has "reinstall: the entry kept from the restart" "$WORK/reinstall.txt" \
  "Kept from the removal at the next restart: ${ARP_KEY}"
restart_machine
# Exactly the later install: its files, its key and entry, and nothing of
# either left for another restart (read from the saved hives).
expected=$( (cd "$medium/current" && find . -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.chm' \);
            echo ./uninstall.exe; echo ./ops.txt) | LC_ALL=C sort)
check_eq "after the restart: installed files" "$expected" "$( (cd "$INSTALL_DIR" && find . -type f) | LC_ALL=C sort)"
product_registry_left >"$WORK/left.txt"
check_has "after the restart: product key" "$WORK/left.txt" '[Software\\Korval\\Mirelanta\\4.0]'
check_has "after the restart: entry" "$WORK/left.txt" \
  '[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korval-Mirelanta-4.0]'
check_lacks "after the restart: no removal pending" "$WORK/left.txt" PendingFileRenameOperations
check_eq "after the restart: nothing of the product left to run once" "" "$(run_once_commands | grep -i korval)"
# The OpenFX plug-in finds the support library through the product key and
# renders a frame.
start_again_when_lost "$WORK/ofx.raw" "$WINE" "$OFX_TEST_HOST" \
  'C:\Program Files\Common Files\OFX\Plugins\Korval\Mirelanta.ofx.bundle\Contents\Win64\Mirelanta.ofx' \
  "$(win_path "$WORK")\\ofx.state" filter render
tr -d '\r' <"$WORK/ofx.raw" >"$WORK/ofx.txt"
check_has "after the restart: the plug-in renders" "$WORK/ofx.txt" "render 0 out"
check_lacks "after the restart: no refused call" "$WORK/ofx.txt" "FAIL"
finish
