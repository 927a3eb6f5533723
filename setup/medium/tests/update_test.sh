#!/usr/bin/env bash
# Runs without a mode keyword over an installation: the update replaces
# program files only with CPAPP and then by version; an extra pack finds the
# installation in its version range and marks it; an installation whose
# folder was deleted counts as none.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
reset_product
medium=$(copy_medium base)
protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT
check_eq "install exit code" 0 $?

# A newer medium: its version file carries a higher "$VER:".
newer=$(copy_medium newer)
padding=$(printf '%0200d' 0)
printf '$VER: korvalver0x1.dll 1.1 (15.12.2026)\n%s\n' "$padding" >"$newer/current/korvalver0x1.dll"
before=$(md5sum <"$INSTALL_DIR/korvalver0x1.dll")

run_setup "$newer" mirelanta-setup.exe SILENT
check_eq "update exit code" 0 $?
last_protocol "$protocol" >"$WORK/update.txt"
# An update writes no registry item, uninstall entry or link, and copies
# program files only with CPAPP.
check_lacks "update detected" "$WORK/update.txt" "Create registry entries"
check_lacks "update without CPAPP copies no program" "$WORK/update.txt" "Copy program to"
check_eq "update without CPAPP keeps the program files" "$before" "$(md5sum <"$INSTALL_DIR/korvalver0x1.dll")"

run_setup "$newer" mirelanta-setup.exe SILENT CPAPP
check_eq "update with CPAPP exit code" 0 $?
if cmp -s "$newer/current/korvalver0x1.dll" "$INSTALL_DIR/korvalver0x1.dll"; then
  echo "ok: the newer version file replaced the installed one"
else
  fail "the newer version file was not installed"
fi
last_protocol "$protocol" >"$WORK/update-cpapp.txt"
check_has "update with CPAPP copies by version" "$WORK/update-cpapp.txt" "V1.1.0 :: korvalver0x1.dll 1.1"
check_lacks "update with CPAPP is still an update" "$WORK/update-cpapp.txt" "Create registry entries"

run_setup "$medium" mirelanta-setup.exe EXTRAPACK SILENT ExtraPackName "PackOne" ExtraPackMinVer "1.0" \
  ExtraPackMaxVer "5.0"
check_eq "extra pack exit code" 0 $?
run_batch "@echo off" "reg query $PRODUCT_KEY /v PackOne" >"$WORK/pack.txt"
check_has "extra pack marks the installation" "$WORK/pack.txt" "    PackOne    REG_SZ    1"
last_protocol "$protocol" >"$WORK/extra-pack.txt"
check_has "extra pack found 4.0" "$WORK/extra-pack.txt" 'Find App "Mirelanta 4.0"'

rm -rf "$INSTALL_DIR"
run_setup "$medium" mirelanta-setup.exe SILENT DRY
last_protocol "$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt" >"$WORK/deleted.txt"
check_has "deleted folder reported" "$WORK/deleted.txt" \
  "SoftwareInstallDir \"$INSTALL_DIR_WIN\" defined, but not exists"
check_has "deleted folder gives install mode" "$WORK/deleted.txt" "Job 1): Mirelanta Copy program to"
finish
