#!/usr/bin/env bash
# Install folders with an accent, with Japanese letters and with blanks, typed
# on the destination page as a user does: the product installs there, its key
# and its Add/Remove Programs entry name the folder as typed, its links lead
# there (read back with `reg export` and lnkinfo), the product runs from
# there, started through each of its links, and the uninstall
# that the entry starts leaves nothing of it. DRIVER names the window driver.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium destination)
START_LINK='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Korval\Mirelanta 4.0 Start.lnk'
DESKTOP_LINK='C:\users\Public\Desktop\Mirelanta 4.0.lnk'
accept="I accept the terms of this License Agreement"

# install_into <name> <folder as typed> <the same folder in this prefix>
install_into() {
  local name=$1 typed=$2 folder=$3
  local dir="$folder/Mirelanta-4.0" dir_win="$typed\\Mirelanta-4.0"
  walk_install_wizard "$name" "$medium" "wait:Next >>" "press:Next >>" "wait:$accept" "press:$accept" "wait:Browse" \
    "type:$typed" "wait:Next >>" "press:Next >>" "text:Choose plug-ins" "press:Next >>" "wait:Install" \
    "press:Install" "wait:complete, quit" "press:complete, quit"

  local expected
  expected=$( (cd "$medium/current" && find . -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.chm' \);
              echo ./uninstall.exe; echo ./ops.txt) | LC_ALL=C sort)
  check_eq "$name: installed files" "$expected" "$( (cd "$dir" 2>/dev/null && find . -type f) | LC_ALL=C sort)"
  # The registry as the system's own export writes it (UTF-16).
  reg_exports 'HKLM\SOFTWARE\Korval' dest-key.reg "$ARP_KEY" dest-entry.reg
  local reg_dir=${dir_win//\\/\\\\}
  iconv -f UTF-16 -t UTF-8 "$DRIVE_C/dest-key.reg" | tr -d '\r' >"$WORK/$name-key.txt"
  iconv -f UTF-16 -t UTF-8 "$DRIVE_C/dest-entry.reg" | tr -d '\r' >"$WORK/$name-entry.txt"
  rm -f "$DRIVE_C/dest-key.reg" "$DRIVE_C/dest-entry.reg"
  check_has "$name: product key path" "$WORK/$name-key.txt" "\"path\"=\"$reg_dir\""
  check_has "$name: entry uninstall command" "$WORK/$name-entry.txt" \
    "\"UninstallString\"=\"\\\"$reg_dir\\\\uninstall.exe\\\" uninstall spcp"
  # The links as a reader we did not write reads them: the target's path,
  # which a link also keeps in narrow texts, in ASCII (the short names of
  # the folders outside it) and naming the launcher in the install folder;
  # the working folder as typed.
  local link local_path
  for link in "$START_LINK" "$DESKTOP_LINK"; do
    lnkinfo "$DRIVE_C/$(printf '%s' "${link#C:\\}" | tr '\\' /)" >"$WORK/$name-link.txt" 2>&1
    local_path=$(sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p' "$WORK/$name-link.txt")
    check_eq "$name: $link: target in ASCII" yes \
      "$(printf '%s' "$local_path" | LC_ALL=C grep -q '[^ -~]' && echo no || echo yes)"
    check_eq "$name: $link: target is the launcher" "\\Mirelanta-4.0\\Mirelanta.exe" \
      "${local_path: -28}"
    check_has "$name: $link: working folder" "$WORK/$name-link.txt" "Working directory		: $dir_win"
  done

  # The product started as the user starts it: through each of its links,
  # opened by the system's own start (a reader in the system's code page).
  # The launcher runs the application with the libraries installed beside
  # it (the stand-in ends by itself); the companion's trace shows the run.
  local trace="$WORK/$name-trace.txt"
  for link in "$START_LINK" "$DESKTOP_LINK"; do
    rm -f "$trace"
    VELTRATANDEM_TRACE_FILE=$(win_path "$trace") run_unattended "$WORK" start /wait "$link"
    touch "$trace"
    check_has "$name: started through $link" "$trace" "kickstart.Run -> 0"
    check_has "$name: ended after its start through $link" "$trace" "kickstart.Release"
  done

  # The uninstall as the entry starts it.
  run_unattended "$WORK" "$dir/uninstall.exe" uninstall spcp PATHVERSION "4.0" MAINNAME "Mirelanta" silent
  check_eq "$name: uninstall exit code" 0 $?
  check_eq "$name: install folder gone" no "$([ -e "$dir" ] && echo yes || echo no)"
  start_again_when_lost "$WORK/$name-programs.txt" "$WINE" uninstaller --list
  check_lacks "$name: entry gone" "$WORK/$name-programs.txt" "Korval-Mirelanta-4.0"
  run_batch "@echo off" "reg query $PRODUCT_KEY" >"$WORK/$name-gone.txt"
  check_lacks "$name: product key gone" "$WORK/$name-gone.txt" "REG_SZ"
}

install_into accent 'C:\Program Files\Korval é' "$PROGRAM_FILES/Korval é"
install_into japanese 'C:\ソフト ウェア\製品' "$DRIVE_C/ソフト ウェア/製品"
rm -rf "$PROGRAM_FILES/Korval é" "$DRIVE_C/ソフト ウェア"
reset_product
finish
