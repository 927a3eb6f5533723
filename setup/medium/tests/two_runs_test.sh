#!/usr/bin/env bash
# Two setup runs of the product at once: one at a time holds. A wizard
# install stops in the middle of its copy at the box saying that a medium's
# file is in use (a program holds it open). An unattended install started
# meanwhile (the file released) changes nothing, opens no window and ends
# 1618: without the guard it found the files the first had copied up to
# date, registered the product and ended 0, and the first run's take-back
# then removed them. A second wizard run, started while the first is on
# its welcome page, only says in a box that another setup runs. The first
# run, its box closed, takes back what it made: the machine is as before. A
# silent install afterwards installs the whole product. DRIVER names the
# window driver, HOLDER the file holder.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium two-runs)
user=$(user_dir)
accept="I accept the terms of this License Agreement"
plugins="Choose plug-ins"
why="Another setup of Mirelanta is running on this computer."
refused="Another setup of Mirelanta is running: this run changes nothing"

snapshot before
# A file of the medium held open by a program: its copy fails, and the
# install waits at the box that says the file is in use (not offered to
# be ignored).
flags="$WORK/flags"
rm -rf "$flags"
mkdir -p "$flags"
start_holder "$flags" "$(win_path "$medium/current/held.dll")" || fail "the medium's file is not held"
holder_pid=$HOLDER_PID

rm -f "$WORK/first-exit.txt"
(run_setup "$medium" mirelanta-setup.exe INSTALL; echo $? >"$WORK/first-exit.txt") &
first_pid=$!
drive_window "first run on its welcome page" "*  (64bit)" "wait:Next >>"

# While the first waits on its welcome page, a second wizard run says why
# it does nothing, and ends; one that opened its wizard instead is ended
# after a while.
start_in_background "$medium" "$WORK/second.log" mirelanta-setup.exe UPDATE
second_pid=$BACKGROUND_PID
drive_window "second wizard run: its box" Mirelanta "text:$why" "png:$(win_path "$WORK/another-run.png")" "press:OK"
for _ in $(seq 1 1200); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second_pid" 2>/dev/null; then
  fail "second wizard run: still running"
  pkill -P "$second_pid"
fi
wait "$second_pid"
code=$?
check_eq "second wizard run: exit code" "$(exit_byte 1618)" "$code"

drive_window "first run to its copy" "*  (64bit)" "press:Next >>" "wait:$accept" "press:$accept" "wait:Next >>" \
  "press:Next >>" "text:$plugins" "press:Next >>" "wait:Install" "press:Install"
drive_window "first run waits at the file in use" Mirelanta "text:File already in use."
touch "$flags/release"
wait "$holder_pid"

# Meanwhile an unattended install: it must neither wait for the first nor
# take the files the first is copying for its own.
start_in_folder 480 "$medium" mirelanta-setup.exe INSTALL SILENT
code=$?
check_eq "unattended run beside it: exit code" "$(exit_byte 1618)" "$code"
last_protocol "$medium/mirelanta-protocol.txt" >"$WORK/unattended.txt"
check_has "unattended run beside it: says why" "$WORK/unattended.txt" "$refused"
check_lacks "unattended run beside it: ran no job" "$WORK/unattended.txt" "Begin processing"
run_batch "@echo off" "reg query $PRODUCT_KEY >nul 2>&1" "echo key=%errorlevel%" "reg query $ARP_KEY >nul 2>&1" \
  "echo entry=%errorlevel%" >"$WORK/query.txt"
check_has "unattended run beside it: no product key" "$WORK/query.txt" "key=1"
check_has "unattended run beside it: no entry" "$WORK/query.txt" "entry=1"

# The first run's box closed: its copy fails, the error summary is
# declined, and the wizard closed on the processing page.
drive_window "file in use box closed" Mirelanta 1
drive_window "error summary declined" Mirelanta 2
drive_window "first run closed" "*  (64bit)" "wait:Install" "press:Cancel"
for _ in $(seq 1 1200); do [ -s "$WORK/first-exit.txt" ] && break; sleep 0.1; done
wait "$first_pid"
check_eq "first run: exit code" "$(exit_byte 1603)" "$(cat "$WORK/first-exit.txt")"
# Its protocol lies beside the medium or, moved at its end, in the user's
# product folder.
cat "$medium/mirelanta-protocol.txt" "$user/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt" \
  2>/dev/null | tr -d '\r' >"$WORK/first.txt"
check_has "first run: all taken back" "$WORK/first.txt" "Everything this run changed is taken back"
snapshot after
compare_snapshots "two runs" before after

# The guard went with the first run: the next install installs.
run_unattended "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
check_eq "install afterwards: exit code" 0 $?
check_installed "$medium" "$INSTALL_DIR" "$INSTALL_DIR_WIN" 'C:\Program Files\Korval'
finish
