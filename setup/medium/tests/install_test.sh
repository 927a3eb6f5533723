#!/usr/bin/env bash
# A silent install from the medium, read back with Wine's own tools and
# lnkinfo: files, the uninstaller and its settings, the product key, the
# Add/Remove Programs entry, the project-file type, the codec, the links,
# the configure marker and where the protocol ends up.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium install)
user=$(user_dir)

run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
check_eq "setup exit code" 0 $?

check_installed "$medium" "$INSTALL_DIR" "$INSTALL_DIR_WIN" 'C:\Program Files\Korval'

# The medium's probe finds Direct3D working: no DirectX installer starts.
last_protocol "$user/AppData/Roaming/Korval/Mirelanta-1.0/mirelanta-protocol.txt" >"$WORK/protocol.txt"
check_has "DirectX probe of the medium" "$WORK/protocol.txt" "Can open DirectX9c Runtime"
check_lacks "no DirectX installer" "$WORK/protocol.txt" "ExecuteProcess"
check_eq "configure marker" "@" "$(cat "$user/AppData/Roaming/Korval/Mirelanta-1.0/.configure" 2>&1)"
protocols=$(cd "$DRIVE_C" && find . "$medium" -name mirelanta-protocol.txt | sed "s|^$medium|<medium>|")
check_eq "protocol place" "./users/$(basename "$user")/AppData/Roaming/Korval/Mirelanta-1.0/mirelanta-protocol.txt" \
  "$protocols"
finish
