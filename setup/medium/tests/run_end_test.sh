#!/usr/bin/env bash
# How runs end that do not end as planned, and what they leave: the
# installed uninstaller started in its own folder (as a double-click starts
# it) leaves neither that folder nor its protocol there, its last lines end
# in the user's product folder, as do those of the uninstaller started in
# the system folder (a control panel's current folder); a cancel in the
# progress window while the files are copied ends the run as cancelled (exit
# code 1602) with the machine as before; an update killed while it replaces
# files leaves its kept copies in the temporary folder, and the next run
# removes them.
# DRIVER names the window driver, HOLDER the file holder.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium run-end)
user=$(user_dir)
protocol="$user/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
TEMP_DIR="$user/Temp"
accept="I accept the terms of this License Agreement"
plugins="Choose plug-ins"

# start_wizard <arguments...>: the medium's setup in the background, through
# the retry of run_setup; its exit code lands in wizard-exit.txt.
start_wizard() {
  rm -f "$WORK/wizard-exit.txt"
  (run_setup "$medium" mirelanta-setup.exe "$@"; echo $? >"$WORK/wizard-exit.txt") &
  wizard_pid=$!
}

# end_wizard <what>: waits for the wizard's run (a wizard still open after
# a while is closed) and answers its exit code.
end_wizard() {
  for _ in $(seq 1 1200); do [ -s "$WORK/wizard-exit.txt" ] && break; sleep 0.1; done
  if [ ! -s "$WORK/wizard-exit.txt" ]; then
    fail "$1: the wizard stayed open"
    start_in_folder "" "$WORK" "$DRIVER" "*  (64bit)" close
  fi
  wait "$wizard_pid"
  cat "$WORK/wizard-exit.txt"
}

# kept_folders: the folders of kept copies in the user's temporary folder.
kept_folders() { (cd "$TEMP_DIR" 2>/dev/null && ls -d korval-replaced-* 2>/dev/null); }

# --- The installed uninstaller started in its own folder -------------------
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
check_eq "install: exit code" 0 $?
# The command of the Add/Remove Programs entry, started in the install
# folder: the uninstaller restarts from a copy, waits for it and ends with
# its result.
run_setup "$INSTALL_DIR" "$INSTALL_DIR/uninstall.exe" uninstall spcp PATHVERSION "4.0" MAINNAME "Mirelanta" silent
check_eq "uninstall from its folder: exit code" 0 $?
check_eq "uninstall from its folder: the folder is gone" "" "$(ls -d "$INSTALL_DIR" 2>/dev/null)"
check_has "uninstall from its folder: its last lines in the user's product folder" "$protocol" "Uninstaller ended: 0"
check_has "uninstall from its folder: the copy's lines there too" "$protocol" "End processing jobs"

# --- The installed uninstaller started in the system folder ---------------
# A control panel's process has the system folder as its current folder:
# the uninstaller started from there knows the install folder all the same,
# and its lines join the copy's in the user's product folder.
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
check_eq "install again: exit code" 0 $?
system_folder="$DRIVE_C/windows/system32"
rm -f "$system_folder/mirelanta-protocol.txt"
size=$(stat -c %s "$protocol")
run_setup "$system_folder" "$INSTALL_DIR/uninstall.exe" uninstall spcp PATHVERSION "4.0" MAINNAME "Mirelanta" silent
check_eq "uninstall from the system folder: exit code" 0 $?
check_eq "uninstall from the system folder: no protocol there" no \
  "$([ -e "$system_folder/mirelanta-protocol.txt" ] && echo yes || echo no)"
tail -c +$((size + 1)) "$protocol" | tr -d '\r' >"$WORK/system-folder.txt"
check_has "uninstall from the system folder: its lines in the user's product folder" "$WORK/system-folder.txt" \
  'CurDir: "C:\windows\system32"'
check_has "uninstall from the system folder: the copy's result there" "$WORK/system-folder.txt" "Uninstaller ended: 0"
check_has "uninstall from the system folder: the copy's lines there too" "$WORK/system-folder.txt" \
  "End processing jobs"

# --- Cancel while the files are copied -----------------------------------
# Many small program files make the copy last while the window driver
# finds the progress window and cancels there; the abort question is
# answered Yes.
mkdir -p "$medium/current/pad"
for i in $(seq -w 1 3000); do echo "$i" >"$medium/current/pad/pad-$i.dll"; done
snapshot before-cancel
start_wizard INSTALL
drive_window "install walk to the processing page" "*  (64bit)" "wait:Next >>" "press:Next >>" "wait:$accept" \
  "press:$accept" "wait:Next >>" "press:Next >>" "text:$plugins" "press:Next >>" "wait:Install" "press:Install"
drive_window "cancel in the progress window" "*- Installation ..." "text:pad-" "press:Cancel"
drive_window "abort answered Yes" Mirelanta 6
drive_window "wizard closed" "*  (64bit)" "wait:Install" "press:Cancel"
code=$(end_wizard cancel)
check_eq "cancel during the copy: exit code" "$(exit_byte 1602)" "$code"
last_protocol "$protocol" >"$WORK/cancel.txt"
check_has "cancel during the copy: the copy stopped" "$WORK/cancel.txt" "Copy aborted"
check_has "cancel during the copy: the user's abort" "$WORK/cancel.txt" "User abort - jobs"
check_lacks "cancel during the copy: no failed job" "$WORK/cancel.txt" "jobs abort"
check_has "cancel during the copy: taken back" "$WORK/cancel.txt" "Everything this run changed is taken back"
snapshot cancelled
compare_snapshots "cancel during the copy" before-cancel cancelled
rm -rf "$medium/current/pad"

# --- An update killed while it replaces files -----------------------------
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
check_eq "install before the update: exit code" 0 $?
# A newer release: every file of the medium is replaced. One of them is
# held by a program: the update stops at the question for it, with files
# kept aside, and is killed there.
find "$medium/current" -type f -exec touch {} +
flags="$WORK/flags"
rm -rf "$flags"
mkdir -p "$flags"
start_holder "$flags" "$INSTALL_DIR_WIN\\Mirelanta40DsSupport.dll" existing
holder_pid=$HOLDER_PID
start_wizard CPAPP
drive_window "update walk" "*  (64bit)" "wait:Next >>" "press:Next >>" "wait:$accept" "press:$accept" \
  "text:$plugins" "press:Next >>" "wait:Start update routine" "press:Start update routine"
drive_window "update at the file in use" Mirelanta "png:$(win_path "$WORK/in-use.png")"
kept=$(kept_folders)
check_eq "killed update: its kept copies" yes "$([ -n "$kept" ] && [ -n "$(ls -A "$TEMP_DIR/$kept")" ] && echo yes)"
for pid in $(setup_process); do kill -9 "$pid"; done
touch "$flags/release"
wait "$holder_pid"
end_wizard "killed update" >/dev/null
check_eq "killed update: its kept copies stay" "$kept" "$(kept_folders)"
# The next run repairs the installation and removes what the killed one kept.
run_setup "$medium" mirelanta-setup.exe SILENT CPAPP
check_eq "the next update: exit code" 0 $?
check_eq "the next update: no kept copies left" "" "$(kept_folders)"
last_protocol "$protocol" >"$WORK/next.txt"
check_has "the next update: says so" "$WORK/next.txt" "Removed the kept copies of an ended run"
finish
