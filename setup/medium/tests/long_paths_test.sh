#!/usr/bin/env bash
# Destinations too deep for the product's files, and what lies deeper than
# the setup's narrow file calls reach (Wine makes such paths where Windows
# refuses them). The deepest folder the install makes is
# ".ofx\Mirelanta.ofx.bundle\Contents\Win64" below the product folder
# "Mirelanta-4.0", and a folder's path may have 247 characters: a chosen
# folder of 191 characters fits, one of 230 does not.
# - The destination page refuses a 230-character folder with its text and
#   takes one of 190, and the install walk goes on into it.
# - A silent install whose default folder (below the program-files folder)
#   has 230 characters ends 1603 and says why, changing nothing.
# - The uninstall of that install, whose folder now also holds paths of
#   more than 300 characters, ends 0 and leaves nothing: nothing is "in
#   use" and nothing waits for a restart.
# - A silent install whose raw copy (SRCCOPY, DSTCOPY) makes a folder the
#   narrow calls can make but not read, with a file in it, and whose next
#   copy fails on a folder below it: the take-back leaves nothing, 1603.
# DRIVER names the window driver.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium long_paths)
user_protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
accept="I accept the terms of this License Agreement"
too_long="The path is too long for the program's files."

# name_of <length> <letter>: a folder name of that many letters.
name_of() { printf "%${1}s" '' | tr ' ' "$2"; }
# A folder of C: of <length> characters as Windows writes it ("C:\...").
long_win() { printf 'C:\\%s\\%s' "$(name_of 100 a)" "$(name_of $(($1 - 104)) b)"; }
long_unix() { printf '%s/%s/%s' "$DRIVE_C" "$(name_of 100 a)" "$(name_of $(($1 - 104)) b)"; }

# The wizard: 230 characters refused, 190 taken.
refused_win=$(long_win 230)
taken_win=$(long_win 190)
taken="$(long_unix 190)/Mirelanta-4.0"
walk_install_wizard wizard "$medium" "wait:Next >>" "press:Next >>" "wait:$accept" "press:$accept" "wait:Browse" \
  "type:$refused_win" "text:$too_long" "type:$taken_win" "text:Selected destination: \"C:\\\"" "wait:Next >>" \
  "press:Next >>" "text:Choose plug-ins" "press:Next >>" "wait:Install" "press:Install" "wait:complete, quit" \
  "press:complete, quit"
last_protocol "$user_protocol" >"$WORK/wizard.txt"
check_has "the page's refusal in the protocol" "$WORK/wizard.txt" \
  "Install path too long: \"$refused_win\\Mirelanta-4.0\" would hold a "
check_eq "installed into the 190-character folder" yes "$([ -f "$taken/Mirelanta.exe" ] && echo yes)"
check_eq "nothing in the refused folder" no "$([ -e "$(long_unix 230)" ] && echo yes || echo no)"

# The silent default: the program-files folder of 223 characters, its
# maker's folder "Korval" makes 230.
program_files_win=$(long_win 223)
mkdir -p "$(long_unix 223)"
reg_write 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion' ProgramFilesDir "$program_files_win"
rm -f "$medium/mirelanta-protocol.txt"
run_unattended "$medium" mirelanta-setup.exe INSTALL SILENT
code=$?
check_eq "silent install into 230 characters: exit code" "$(exit_byte 1603)" $code
reg_write 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion' ProgramFilesDir 'C:\Program Files'
last_protocol "$medium/mirelanta-protocol.txt" >"$WORK/silent.txt"
check_has "silent: why" "$WORK/silent.txt" "Install path too long: \"$program_files_win\\Korval\\Mirelanta-4.0\""
check_has "silent: no destination" "$WORK/silent.txt" "Cannot get destination-path for silent install."
check_eq "silent: nothing made" "" "$(ls -A "$(long_unix 223)")"
rm -rf "$(long_unix 223)"

# The uninstall of a folder that holds paths beyond 300 characters.
deep="$taken/data/$(name_of 60 c)/$(name_of 60 d)"
mkdir -p "$deep"
echo x >"$deep/file.dat"
check_eq "a path beyond 300 characters" yes "$([ ${#deep} -gt $((${#DRIVE_C} + 300)) ] && echo yes)"
run_unattended "$WORK" "$taken/uninstall.exe" uninstall spcp PATHVERSION "4.0" MAINNAME "Mirelanta" silent
check_eq "uninstall exit code" 0 $?
last_protocol "$user_protocol" >"$WORK/uninstall.txt"
check_lacks "uninstall: nothing in use" "$WORK/uninstall.txt" "In use"
check_eq "uninstall: install folder gone" no "$([ -e "$taken" ] && echo yes || echo no)"
# (The uninstaller's own copy in the temporary folder goes with the restart.)
check_eq "uninstall: nothing of the install folder for the restart" "" \
  "$(product_registry_left | grep PendingFileRenameOperations | grep -F "$(name_of 86 b)")"
rm -rf "$DRIVE_C/$(name_of 100 a)"
reset_product

# The take-back of a raw copy into a folder of 164 characters: its folder
# gets 259 (made, but not listed by the narrow calls) and its file 265; the
# next copy (the shared application data's) cannot make its folder below,
# and the run fails.
e94=$(name_of 94 e)
f161=$(name_of 161 f)
mkdir -p "$DRIVE_C/s/$e94" "$DRIVE_C/s2"
echo x >"$DRIVE_C/s/$e94/f.txt"
echo x >"$DRIVE_C/s2/g.txt"
run_unattended "$medium" mirelanta-setup.exe INSTALL SILENT SRCCOPY 'C:\s' DSTCOPY "C:\\$f161" \
  SRCALLAPPDATAPATH 'C:\s2' DSTALLAPPDATAPATH "C:\\$f161\\$e94\\deeper"
code=$?
check_eq "failed copy: exit code" "$(exit_byte 1603)" $code
last_protocol "$user_protocol" >"$WORK/take-back.txt"
check_has "the raw copy made its deep file" "$WORK/take-back.txt" "Copy f.txt"
check_has "the failure has its text" "$WORK/take-back.txt" "The file name or path is too long"
check_has "the run is taken back" "$WORK/take-back.txt" "Taken back: \"C:\\$f161\""
check_lacks "everything taken back" "$WORK/take-back.txt" "Cannot take back"
check_eq "the raw copy's folder gone" no "$([ -e "$DRIVE_C/$f161" ] && echo yes || echo no)"
check_eq "the install folder gone" no "$([ -e "$INSTALL_DIR" ] && echo yes || echo no)"
rm -rf "$DRIVE_C/s" "$DRIVE_C/s2" "$DRIVE_C/$f161"
reset_product
finish
