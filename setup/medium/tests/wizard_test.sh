#!/usr/bin/env bash
# The finish page of an installed product: after a silent install,
# "INSTALL PAGE 5" opens the wizard on the finish page, and its Launch
# button starts the installed Mirelanta.exe (here a recorder copy) as the
# user; the wizard closes. DRIVER and RECORDER name the window driver and
# the process recorder.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium wizard)

run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
check_eq "silent install exit code" 0 $?
cp "$RECORDER" "$INSTALL_DIR/Mirelanta.exe"
recorded="$WORK/recorded.txt"
rm -f "$recorded"
export PROCESS_RECORDER_LOG="Z:${recorded//\//\\}"

start_in_background "$medium" /dev/null mirelanta-setup.exe INSTALL PAGE 5
setup_pid=$BACKGROUND_PID
start_again_when_lost /dev/null "$WINE" "$DRIVER" "*  (64bit)" "png:Z:${WORK//\//\\}\\finish.png" "press:Launch Mirelanta"
check_eq "driver exit code" 0 $?
# The wizard closes by itself; a wizard left open is ended after a while.
for _ in $(seq 1 1200); do kill -0 "$setup_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$setup_pid" 2>/dev/null; then
  fail "the wizard stayed open after Launch"
  start_again_when_lost /dev/null "$WINE" "$DRIVER" "*  (64bit)" close
fi
wait "$setup_pid"
finish_prefix

check_has "the installed program started in its folder" "$recorded" \
  "start|$INSTALL_DIR_WIN\\Mirelanta.exe|$INSTALL_DIR_WIN|"
# No destination was chosen in this run: its protocol stays beside it.
last_protocol "$medium/mirelanta-protocol.txt" >"$WORK/finish.txt"
check_has "the finish page came first" "$WORK/finish.txt" "View Page #5"
check_has "launch pressed" "$WORK/finish.txt" "Run Non-Priv: ($INSTALL_DIR_WIN) Mirelanta.exe"
check_lacks "no page before the finish page" "$WORK/finish.txt" "View Page #1"
finish
