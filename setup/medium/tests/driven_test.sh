#!/usr/bin/env bash
# The wizard driven from outside through a whole life of the product, with
# the Premiere fixture as the one host editor: an install into a folder
# typed on the destination page (after the page refused a file, a path
# without a drive letter and an optical drive), past the plug-in page, whose
# first processing run meets a file held open and stays on the page until
# Next runs the list again; the installation read back as the silent one;
# an update walk (a dry run); the uninstall that Wine's own Add/Remove
# Programs client starts, through the restarted copy's wizard; and an
# uninstall with nothing installed. DRIVER names the window driver, HOLDER
# the file holder.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium driven)
protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
DEST="$DRIVE_C/t/dest"
DEST_WIN='C:\t\dest'
CODEC="$DRIVE_C/windows/system32/korval-codec.dll"
flags="$WORK/flags"
rm -rf "$DRIVE_C/t" "$flags" "$WORK"/*.png
mkdir -p "$DRIVE_C/t" "$flags" "$WORK/cd"
echo x >"$DRIVE_C/t/file.txt"

# drive <steps...>: the window driver on the wizard, its code checked.
# A step that fails shows the driver's and the setup's output.
drive() {
  local what=$1 code
  shift
  start_again_when_lost "$WORK/driver.log" "$WINE" "$DRIVER" "*  (64bit)" "$@"
  code=$?
  check_eq "$what" 0 $code
  [ $code -eq 0 ] || { show_log driver "$WORK/driver.log"; show_log setup "$WORK/setup.log"; }
}
# answer <what> <button id>: the setup's requester (its caption is the
# product's name) answered.
answer() {
  local code
  start_again_when_lost "$WORK/driver.log" "$WINE" "$DRIVER" Mirelanta "$2" "$(win_path "$WORK/$1.png")"
  code=$?
  check_eq "$1 answered" 0 $code
  [ $code -eq 0 ] || { show_log driver "$WORK/driver.log"; show_log setup "$WORK/setup.log"; }
}
# start_setup <program> <arguments...>: a setup in the background, in the
# medium's folder, its output kept in setup.log.
start_setup() {
  start_in_background "$medium" "$WORK/setup.log" "$@"
  setup_pid=$BACKGROUND_PID
}
# end_setup <what>: the setup has ended by itself (a wizard left open is
# closed after a while), and with it every program of the prefix.
end_setup() {
  for _ in $(seq 1 1200); do kill -0 "$setup_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$setup_pid" 2>/dev/null; then
    fail "$1: the wizard stayed open"
    show_log setup "$WORK/setup.log"
    start_again_when_lost /dev/null "$WINE" "$DRIVER" "*  (64bit)" close
  fi
  wait "$setup_pid"
  finish_prefix
}

reset_hosts
import_fixtures premiere
# D: is an optical drive (Wine reads the drive types when it starts).
ln -sfn "$WORK/cd" "$PREFIX/dosdevices/d:"
reg_write 'HKLM\Software\Wine\Drives' d: cdrom
finish_prefix
snapshot before

# The codec's place in the system folder is held open: the first run fails.
start_holder "$flags" 'C:\windows\system32\korval-codec.dll'
holder_pid=$HOLDER_PID
check_eq "codec place held" yes "$([ -e "$flags/held" ] && echo yes)"

start_setup mirelanta-setup.exe INSTALL REGHPRJ PREMIERE
accept="I accept the terms of this License Agreement"
plugins="Choose plug-ins"
drive "install walk to the processing page" "wait:Next >>" "press:Next >>" "wait:$accept" "press:$accept" \
  "wait:Browse" "text:Available memory: " "type:C:\\t\\file.txt" "text:Destination must be a directory!" \
  "type:t\\dest" "text:Drive letter is missing" "type:D:\\dest" "text:Drive not recognised" \
  "text:Target drive could not be found" "text:Please choose a hard drive" "type:$DEST_WIN" \
  "text:Selected destination: \"C:\\\"" "wait:Next >>" "png:$(win_path "$WORK/destination.png")" "press:Next >>" \
  "text:$plugins" "png:$(win_path "$WORK/plugins.png")" "press:Next >>" "wait:Install" \
  "text:Installation Configuration:" "png:$(win_path "$WORK/processing.png")" "press:Install"
answer file-in-use 1
answer error-summary 2
drive "still on the processing page" "wait:Install"
touch "$flags/release"
wait "$holder_pid"
drive "install walk to the end" "press:Install" "wait:complete, quit" "png:$(win_path "$WORK/finish.png")" \
  "press:complete, quit"
end_setup install

check_installed "$medium" "$DEST/Mirelanta-4.0" "$DEST_WIN\\Mirelanta-4.0" "$DEST_WIN"
check_eq "plug-in of the chosen editor" yes \
  "$([ -f "$HOSTS/Adobe/Common/Plug-ins/7.0/MediaCore/vf-korval-mirelanta.prm" ] && echo yes)"
last_protocol "$protocol" >"$WORK/install.txt"
check_has "a file is no destination" "$WORK/install.txt" '"C:\t\file.txt" is not a directory'
check_has "a path needs a drive letter" "$WORK/install.txt" 'getdrivepart "t\dest" fail'
check_has "an optical drive is no destination" "$WORK/install.txt" 'Cannot find Drive "D:\"'
check_has "the typed destination" "$WORK/install.txt" 'Selected Install Path: "C:\t\dest"'
check_has "the first run failed" "$WORK/install.txt" "jobs abort"
check_has "the second run ended" "$WORK/install.txt" "End processing jobs"
for page in 1 8 9 13 10 5; do check_has "install page $page" "$WORK/install.txt" "View Page #$page"; done

# An update over the installation: a dry run through its pages.
start_setup mirelanta-setup.exe DRY PREMIERE
drive "update walk" "wait:Next >>" "press:Next >>" "wait:$accept" "press:$accept" "text:$plugins" "press:Next >>" \
  "wait:Start update routine" \
  "press:Start update routine" "wait:complete, quit" "press:complete, quit"
end_setup update
last_protocol "$protocol" >"$WORK/update.txt"
for page in 3 8 13 12 7; do check_has "update page $page" "$WORK/update.txt" "View Page #$page"; done

# Wine's Add/Remove Programs client runs the entry's command; the restarted
# copy shows the uninstall wizard. The client ends once the installed
# uninstaller has started its copy. On a busy machine Wine now and then
# fails that start ("ShellExecuteEx failed: Internal error") and nothing
# runs: the client is then started again, twice at most, said on stderr.
for try in 1 2 3; do
  start_in_background "$WORK" "$WORK/setup.log" uninstaller --remove Korval-Mirelanta-4.0
  setup_pid=$BACKGROUND_PID
  for _ in $(seq 1 1200); do kill -0 "$setup_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$setup_pid" 2>/dev/null && break
  grep -q 'ShellExecuteEx failed' "$WORK/setup.log" || break
  [ "$try" -lt 3 ] || break
  echo "driven: the uninstall's start was lost (try $try of 3):" >&2
  tr -d '\r' <"$WORK/setup.log" >&2
  wait "$setup_pid"
  finish_prefix
done
drive "uninstall walk" "wait:Next >>" "press:Next >>" "wait:Start the uninstall routine" \
  "png:$(win_path "$WORK/uninstall.png")" "press:Start the uninstall routine" "wait:complete, quit" \
  "press:complete, quit"
end_setup uninstall
last_protocol "$protocol" >"$WORK/uninstall.txt"
for page in 2 11 6; do check_has "uninstall page $page" "$WORK/uninstall.txt" "View Page #$page"; done
check_has "uninstall ran its jobs" "$WORK/uninstall.txt" "End processing jobs"
# The uninstaller the entry started ends with its protocol beside the copy's.
check_has "uninstaller restarted from its copy" "$protocol" \
  'uninstall.exe "PATHVERSION \"4.0\" MAINNAME \"Mirelanta\" uninstall"'
check_eq "no protocol where the uninstaller started" no "$([ -e "$WORK/mirelanta-protocol.txt" ] && echo yes || echo no)"
snapshot uninstalled
# The folder the product folder was made in stays, as the maker's folder
# under the program files does.
compare_snapshots "uninstall" before uninstalled "$UNINSTALL_KEPT|^[-+] \\./t/dest\$"

# Nothing installed: the uninstall has nothing to do.
start_setup mirelanta-setup.exe UNINSTALL
drive "empty uninstall to its processing page" "wait:Next >>" "press:Next >>"
answer support-question 2
drive "empty uninstall page" "text:Illegal operation." "text:If necessary, please contact Support" "press:Cancel"
end_setup "empty uninstall"
last_protocol "$medium/mirelanta-protocol.txt" >"$WORK/empty.txt"
check_has "empty uninstall has no jobs" "$WORK/empty.txt" "Nothing to do - no Jobs"

rm -f "$PREFIX/dosdevices/d:"
reg_remove 'HKLM\Software\Wine\Drives' d:
reset_hosts
finish
