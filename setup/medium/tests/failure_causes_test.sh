#!/usr/bin/env bash
# Failed runs that must tell the truth: each ends 1603 with the machine as
# before but for the protocol, and the protocol names the real cause and
# nothing the run did not change. A missing source says where it was looked
# for; a folder where a plug-in file goes fails the copy instead of passing
# for a file that is up to date; a full disk reads as a full disk, not as a
# file in use; a folder the copy may not write to reads as access denied; an
# update that fails on a file held open finds that file unchanged, so it
# blames nothing and leaves the Add/Remove Programs entry as it was.
# HOLDER names the file holder.
#
# A full disk needs a small file system: the script goes on in a mount
# namespace of its own (a size-limited tmpfs there over the install folder's
# parent vanishes with the script, also when it is killed). Where no
# namespace may be made, or a folder cannot be made immutable (the only
# folder root cannot write to), that scenario is skipped, said in its line.
if [ -z "${FAILURE_CAUSES_NAMESPACE:-}" ] && unshare -m true 2>/dev/null; then
  FAILURE_CAUSES_NAMESPACE=1 exec unshare -m bash "$0" "$@"
fi
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
# A fresh copy of the template holds nothing of the product.
[ -z "${TEMPLATE:-}" ] && reset_product
medium=$(copy_medium failure-causes)
protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
OFX_PLUGINS="$PROGRAM_FILES/Common Files/OFX/Plugins"
KORVAL_FILES="$PROGRAM_FILES/Korval"
AVX_FOLDER="$HOSTS/Avid Technology/AVX2_Plug-ins"
reset_hosts
import_fixtures mediacomposer
mkdir -p "$OFX_PLUGINS" "$KORVAL_FILES" "$DRIVE_C/Apps"
snapshot before

# refused <name> <arguments...>: an unattended run of the medium's setup
# that must end 1603; its protocol in "$WORK/<name>.txt".
refused() {
  local name=$1
  shift
  run_unattended "$medium" mirelanta-setup.exe "$@"
  local code=$?
  check_eq "$name: exit code" "$(exit_byte 1603)" "$code"
  last_protocol "$protocol" >"$WORK/$name.txt"
}

# failed <name> <what the scenario planted> <arguments...>: refused, after
# a change of the machine that must be taken back: the machine as it was
# but for what the scenario planted (a pattern of the snapshot's lines).
failed() {
  local name=$1 planted=$2
  shift 2
  refused "$name" "$@"
  snapshot "$name"
  compare_snapshots "$name" before "$name" "$planted"
}

# --- A missing source says where it was looked for -------------------------
# (A run without its source changes nothing: the fail-safe scenario shows.)
mv "$medium/current" "$medium/current-away"
refused missing-source INSTALL SILENT
check_has "missing source: where" "$WORK/missing-source.txt" \
  "Missing source \"current\": the product's files cannot be copied (looked for at \"$(win_path "$medium")\\current\")"
mv "$medium/current-away" "$medium/current"
refused moved-folder INSTALL SILENT DIR 'C:\Apps'
check_has "moved folder: where" "$WORK/moved-folder.txt" '(looked for at "C:\Apps\current")'

# --- A folder where the plug-in file goes ----------------------------------
# Newer than the plug-in: by its date alone it would pass for up to date.
mkdir "$AVX_FOLDER/korval-mirelanta.avx"
touch -d '2030-01-01 12:00' "$AVX_FOLDER/korval-mirelanta.avx"
failed folder-in-the-way '^\+ \./hosts/Avid Technology/AVX2_Plug-ins/korval-mirelanta\.avx$' INSTALL SILENT AVIDXPRESS
check_lacks "folder in the way: not up to date" "$WORK/folder-in-the-way.txt" "Skip korval-mirelanta.avx"
check_has "folder in the way: named" "$WORK/folder-in-the-way.txt" \
  "Not a file: \"$HOSTS_WIN\\Avid Technology\\AVX2_Plug-ins\\korval-mirelanta.avx\" is a folder"
check_has "folder in the way: the reason" "$WORK/folder-in-the-way.txt" "+++ Is a directory, not a file (336) +++"
check_has "folder in the way: taken back" "$WORK/folder-in-the-way.txt" "Everything this run changed is taken back"
rmdir "$AVX_FOLDER/korval-mirelanta.avx"

# --- The install folder's drive fills up during the copy -------------------
if [ -n "${FAILURE_CAUSES_NAMESPACE:-}" ] && mount -t tmpfs -o size=4m tmpfs "$KORVAL_FILES"; then
  failed disk-full '^$' INSTALL SILENT
  umount "$KORVAL_FILES"
  check_has "disk full: the cause" "$WORK/disk-full.txt" "+++ There is not enough space on the disk (112) +++"
  check_lacks "disk full: no file in use" "$WORK/disk-full.txt" "File already in use"
  check_lacks "disk full: no in-use help" "$WORK/disk-full.txt" "error-file-in-use.html"
  check_has "disk full: taken back" "$WORK/disk-full.txt" "Everything this run changed is taken back"
else
  echo "skipped: disk full (no mount namespace of our own for a small file system)"
fi

# --- A deployment folder the copy may not write to -------------------------
if chattr +i "$OFX_PLUGINS" 2>/dev/null; then
  trap 'chattr -i "$OFX_PLUGINS" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
  failed access-denied '^$' INSTALL SILENT
  chattr -i "$OFX_PLUGINS"
  check_has "access denied: the cause" "$WORK/access-denied.txt" \
    "mkdir \"C:\\Program Files\\Common Files\\OFX\\Plugins\\Korval\\Mirelanta.ofx.bundle\": 5, Permission denied"
  check_has "access denied: the reason" "$WORK/access-denied.txt" "Access to the file has been denied."
  check_lacks "access denied: not missing" "$WORK/access-denied.txt" "No such file or directory"
else
  echo "skipped: access denied (no folder can be made immutable here)"
fi

# --- An update that fails on a file held open ------------------------------
run_unattended "$medium" mirelanta-setup.exe INSTALL SILENT
check_eq "install exit code" 0 $?
newer=$(copy_medium failure-causes-newer)
printf '$VER: korvalver0x1.dll 1.1 (15.12.2026)\n%s\n' "$(printf '%0200d' 0)" >"$newer/current/korvalver0x1.dll"
# entry_stamps: the entry's values that a writing of it renews.
entry_stamps() {
  run_batch "@echo off" "reg query $ARP_KEY /v ProductCode" "reg query $ARP_KEY /v ProductID" |
    grep -E 'ProductCode|ProductID'
}
stamps_before=$(entry_stamps)
check_eq "entry stamps read" 2 "$(printf '%s\n' "$stamps_before" | grep -c REG_SZ)"
files_before=$(cd "$INSTALL_DIR" && find . -type f -exec md5sum {} + | LC_ALL=C sort)
held="$WORK/held"
rm -rf "$held"
mkdir -p "$held"
if start_holder "$held" "$INSTALL_DIR_WIN\\korvalver0x1.dll" existing; then
  # Not run_unattended: it waits for every program of the prefix, the holder
  # among them, which would hold on until its own time limit. The holder
  # lets go first, then the prefix is waited for.
  start_in_folder 480 "$newer" mirelanta-setup.exe SILENT CPAPP
  code=$?
  touch "$held/release"
  wait "$HOLDER_PID"
  [ "$code" = 124 ] && "$WINESERVER" -k
  finish_prefix
  check_eq "held update: exit code" "$(exit_byte 1603)" "$code"
  last_protocol "$protocol" >"$WORK/held-update.txt"
  check_has "held update: the file in use" "$WORK/held-update.txt" "File already in use."
  check_lacks "held update: nothing blamed" "$WORK/held-update.txt" "Cannot take back"
  check_lacks "held update: the held file not named as taken back" "$WORK/held-update.txt" \
    "Taken back: \"$INSTALL_DIR_WIN\\korvalver0x1.dll\""
  check_lacks "held update: nothing left for the uninstaller" "$WORK/held-update.txt" "Not everything could be taken back"
  check_has "held update: taken back" "$WORK/held-update.txt" "Everything this run changed is taken back"
  check_eq "held update: the entry as it was" "$stamps_before" "$(entry_stamps)"
  check_eq "held update: the installed files as they were" "$files_before" \
    "$(cd "$INSTALL_DIR" && find . -type f -exec md5sum {} + | LC_ALL=C sort)"
else
  fail "held update: the installed version file could not be held"
fi
finish
