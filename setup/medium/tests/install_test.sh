#!/usr/bin/env bash
# Silent runs from the medium: those that must not install (a command line
# the setup does not understand, a refused product key, a failing job) end
# without a window, with their exit code and the reason in the protocol;
# then a plain install (the medium's own settings and nothing else), read
# back with Wine's own tools and lnkinfo: files (every product library
# among them), the uninstaller and its settings, the product key, the
# Add/Remove Programs entry, the project-file type, the codec, the links,
# the configure marker and where the protocol ends up.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium install)
user=$(user_dir)
protocol="$user/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"

# unattended <name> <exit code> <protocol> <line of the protocol> <arguments...>
unattended() {
  local name=$1 code=$2 file=$3 line=$4
  shift 4
  run_unattended "$medium" mirelanta-setup.exe "$@"
  local got=$?
  check_eq "$name: exit code, no window" "$(exit_byte "$code")" "$got"
  last_protocol "$file" >"$WORK/$name.txt"
  check_has "$name: the reason" "$WORK/$name.txt" "$line"
  check_has "$name: the exit code" "$WORK/$name.txt" "Exit code $code"
}
# Nothing is changed by a run the setup did not understand or that refused
# the product key: its protocol stays beside the setup (until a later run
# that chose its destination takes it along).
unattended unknown-keyword 1639 "$medium/mirelanta-protocol.txt" 'Bad command line: unknown word "/S" in "INSTALL SILENT /S"' \
  INSTALL SILENT /S
unattended empty-version 1603 "$medium/mirelanta-protocol.txt" 'Refused product key: name "Mirelanta", path version ""' \
  INSTALL SILENT PATHVERSION ""
unattended climbing-version 1603 "$medium/mirelanta-protocol.txt" 'path version "..\..\x"' \
  INSTALL SILENT PATHVERSION '..\..\x'
check_eq "nothing installed by the refused runs" no "$([ -e "$PROGRAM_FILES/Korval" ] && echo yes || echo no)"
# The install folder's place is taken by a file: the copy fails.
mkdir -p "$PROGRAM_FILES/Korval"
echo x >"$INSTALL_DIR"
unattended failing-job 1603 "$protocol" "jobs abort" INSTALL SILENT
reset_product

run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
check_eq "setup exit code" 0 $?

check_installed "$medium" "$INSTALL_DIR" "$INSTALL_DIR_WIN" 'C:\Program Files\Korval'
for library in Mirelanta40veltra1exp.dll Mirelanta40Projectexp.dll Mirelanta40SpfGuiexp.dll CanvasEditorLib.dll; do
  check_eq "product library $library" yes "$([ -f "$INSTALL_DIR/$library" ] && echo yes)"
done

# The medium's probe finds Direct3D working: no DirectX installer starts.
last_protocol "$protocol" >"$WORK/protocol.txt"
check_has "DirectX probe of the medium" "$WORK/protocol.txt" "Can open DirectX9c Runtime"
check_lacks "no DirectX installer" "$WORK/protocol.txt" "ExecuteProcess"
check_has "exit code in the protocol" "$WORK/protocol.txt" "Exit code 0"
check_eq "configure marker" "@" "$(cat "$user/AppData/Roaming/Korval/Mirelanta-4.0/.configure" 2>&1)"
protocols=$(cd "$DRIVE_C" && find . "$medium" -name mirelanta-protocol.txt | sed "s|^$medium|<medium>|")
check_eq "protocol place" "./users/$(basename "$user")/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt" \
  "$protocols"
finish
