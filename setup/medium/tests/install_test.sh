#!/usr/bin/env bash
# A silent install from the medium, read back with Wine's own tools and
# lnkinfo: files, the uninstaller and its settings, the product key, the
# Add/Remove Programs entry, the project-file type, the codec, the links,
# the configure marker and where the protocol ends up.
. "$(dirname "$0")/medium_lib.sh"
ensure_display
prepare_prefix
reset_product
medium=$(copy_medium install)
user=$(user_dir)

run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ
check_eq "setup exit code" 0 $?

# The program files are what the medium's source folder holds of the
# program and resource patterns, plus the uninstaller and its settings.
expected=$( (cd "$medium/current" && find . -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.chm' \);
            echo ./uninstall.exe; echo ./ops.txt) | LC_ALL=C sort)
actual=$( (cd "$INSTALL_DIR" && find . -type f) | LC_ALL=C sort)
check_eq "installed files" "$expected" "$actual"
if cmp -s "$medium/mirelanta-setup.exe" "$INSTALL_DIR/uninstall.exe"; then echo "ok: uninstaller is the setup"; else
  fail "uninstall.exe differs from the setup"; fi
check_eq "uninstall settings" \
  "$(printf 'ADMIN\r\nPRODUCTVERSION = "1.0"\r\nPATHVERSION = "1.0"\r\nPRODUCTNAME = "%%k1"\r\nMAINNAME = "Mirelanta"\r\n')" \
  "$(cat "$INSTALL_DIR/ops.txt")"

query="$WORK/query.txt"
run_batch "@echo off" "reg query $PRODUCT_KEY /v path" "reg query $ARP_KEY" "reg query HKCR\\.mprj /ve" \
  "reg query HKCR\\MPRJFile\\Shell\\Open\\Command /ve" "reg query \"$DRIVERS32\" /v vidc.kRVL" >"$query"
"$WINE" uninstaller --list >"$WORK/programs.txt" 2>&1
check_has "product key path" "$query" "    path    REG_SZ    $INSTALL_DIR_WIN"
check_has "entry name" "$query" "    DisplayName    REG_SZ    Korval Mirelanta 1.0 (64bit)"
check_has "entry uninstall command" "$query" "    UninstallString    REG_SZ    \"$INSTALL_DIR_WIN\\uninstall.exe\""
check_has "entry install location" "$query" "    InstallLocation    REG_SZ    C:\\Program Files\\Korval"
check_has "entry version" "$query" "    DisplayVersion    REG_SZ    1.0"
check_has "project type" "$query" "    (Default)    REG_SZ    MPRJFile"
check_has "project open command" "$query" "    (Default)    REG_SZ    \"$INSTALL_DIR_WIN\\Mirelanta.exe\" FILE \"%1\""
check_has "programs list" "$WORK/programs.txt" "Korval-Mirelanta-1.0|||Korval Mirelanta 1.0 (64bit)"
check_has "codec driver" "$query" "    vidc.kRVL    REG_SZ    korval-codec.dll"
if cmp -s "$medium/current/korval-codec.dll" "$DRIVE_C/windows/system32/korval-codec.dll"; then
  echo "ok: codec in the system folder"
else
  fail "codec not in the system folder"
fi

for link in "$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Korval/Mirelanta 1.0 Start.lnk" \
            "$DRIVE_C/users/Public/Desktop/Mirelanta 1.0.lnk"; do
  info="$WORK/lnkinfo.txt"
  if lnkinfo "$link" >"$info" 2>&1; then
    check_has "$(basename "$link") target" "$info" "Local path			: $INSTALL_DIR_WIN\\Mirelanta.exe"
    check_has "$(basename "$link") folder" "$info" "Working directory		: $INSTALL_DIR_WIN"
  else
    fail "lnkinfo cannot read $link"
    cat "$info"
  fi
done

# The medium's probe finds Direct3D working: no DirectX installer starts.
last_protocol "$user/AppData/Roaming/Korval/Mirelanta-1.0/mirelanta-protocol.txt" >"$WORK/protocol.txt"
check_has "DirectX probe of the medium" "$WORK/protocol.txt" "Can open DirectX9c Runtime"
check_lacks "no DirectX installer" "$WORK/protocol.txt" "ExecuteProcess"
check_eq "configure marker" "@" "$(cat "$user/AppData/Roaming/Korval/Mirelanta-1.0/.configure" 2>&1)"
protocols=$(cd "$DRIVE_C" && find . "$medium" -name mirelanta-protocol.txt | sed "s|^$medium|<medium>|")
check_eq "protocol place" "./users/$(basename "$user")/AppData/Roaming/Korval/Mirelanta-1.0/mirelanta-protocol.txt" \
  "$protocols"
finish
