#!/usr/bin/env bash
# The host editors end to end: every editor's registry fixture and folder
# tree in the scratch prefix, a dry run that finds them all and changes
# nothing, a real run that deploys each plug-in into its editor's folder
# (an older plug-in kept as an undo record), the test hosts loading the
# deployed plug-ins, and the uninstall that takes the deployment away again
# and brings the older plug-in back.
. "$(dirname "$0")/medium_lib.sh"
FIXTURES=$(cd "$(dirname "$0")/../../testing/hosts" && pwd)
HOSTS="$DRIVE_C/hosts"
HOSTS_WIN='C:\hosts'
COMMON_APPDATA="$DRIVE_C/ProgramData"
VERSION_KEY='HKLM\SOFTWARE\Korval\Mirelanta\4.0'
INSTALL_DIR4="$PROGRAM_FILES/Korval/Mirelanta-4.0"
ensure_display
prepare_prefix
reset_product
protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"

# The editors' keys (each fixture names those it owns) and folders, and what
# a deployment leaves outside them, from an earlier run.
reset_hosts() {
  local keys
  keys=$(sed -n 's/^; owns: //p' "$FIXTURES"/*.reg | tr -d '\r' | sort -u)
  local command="reg delete \"HKLM\\Software\\KorvalTest\" /f >nul 2>&1"
  while IFS= read -r key; do command="$command & reg delete \"HKLM\\$key\" /f >nul 2>&1"; done <<<"$keys"
  "$WINE" cmd /c "$command"
  rm -rf "$HOSTS" "$PROGRAM_FILES/Avid" "$PROGRAM_FILES/Movie Maker" "$PROGRAM_FILES/CyberLink" \
    "$PROGRAM_FILES/Common Files/OFX" "$COMMON_APPDATA/Magix" "$DRIVE_C/rtfx.params"
}

# A fixture path of a ".dirs" file as a path of this prefix.
unix_path() {
  printf '%s' "$1" | sed -e "s|@ROOT@|$HOSTS|" -e "s|@PROGRAMFILES@|$PROGRAM_FILES|" \
    -e "s|@COMMONAPPDATA@|$COMMON_APPDATA|" | tr '\\' '/'
}

padding=$(printf '%200s' '' | tr ' ' '.')

import_fixtures() {
  local reg dirs line path
  for reg in "$FIXTURES"/*.reg; do
    # Values of a .reg file write each backslash twice.
    sed -e 's/@ROOT@/C:\\\\hosts/g' -e 's/@PROGRAMFILES@/C:\\\\Program Files/g' "$reg" >"$DRIVE_C/fixture.reg"
    "$WINE" regedit /S 'C:\fixture.reg' || fail "regedit $(basename "$reg")"
  done
  rm -f "$DRIVE_C/fixture.reg"
  for dirs in "$FIXTURES"/*.dirs; do
    while IFS= read -r line; do
      line=${line%$'\r'}
      [ -z "$line" ] && continue
      case $line in
        "file "*)
          path=$(unix_path "${line#file }")
          mkdir -p "$(dirname "$path")"
          printf '$VER: %s 0.5.0 (1.1.2020)\n%s\n' "$(basename "$path")" "$padding" >"$path" ;;
        *) mkdir -p "$(unix_path "$line")" ;;
      esac
    done <"$dirs"
  done
  finish_prefix
}

reset_hosts
import_fixtures

# An older plug-in already in an editor's folder: replaced by date, kept for
# the undo.
older="$HOSTS/GV/EDIUS 9/Plugins/korval-mirelanta.tpi"
printf '$VER: korval-mirelanta.tpi 0.9.0 (1.1.2020)\n%s\n' "$padding" >"$older"
touch -d '2020-01-01 12:00' "$older"
cp -p "$older" "$WORK/older.tpi"
medium=$(copy_medium hosts)
snapshot before

# --- Dry run over every fixture --------------------------------------------
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT DRY ALLPLUGS PINEDITION MOVIEMAKER PATHVERSION "4.0"
check_eq "dry run exit code" 0 $?
snapshot after-dry
compare_snapshots "dry run" before after-dry
dry="$WORK/dry.txt"
last_protocol "$protocol" >"$dry"
previous=0
for heading in Adobe AfterEffects Corel EDIUS OFX PinEdition AvidStudio MediaComposer MovieMaker MagixDelux \
               PowerDirector; do
  line=$(grep -nx "Scan $heading" "$dry" | head -1 | cut -d: -f1)
  if [ -n "$line" ] && [ "$line" -gt "$previous" ]; then
    echo "ok: heading Scan $heading in order"
    previous=$line
  else
    fail "heading Scan $heading missing or out of order"
  fi
done
for title in "EDIUS 9 Plug-in\": $HOSTS_WIN\\GV\\EDIUS 9\\Plugins" \
             "Neo 3 Plug-in\": $HOSTS_WIN\\Canopus\\EDIUS Neo 3\\Plugins" \
             "Corel VideoStudio X4 Transition\": $HOSTS_WIN\\Corel\\VSX4" \
             "After Effects CC\": $HOSTS_WIN\\AE\\CC" \
             "PowerDirector Plug-in\": C:\\Program Files\\CyberLink\\Shared files" \
             "Plugin for Pinnacle Edition 6\": $HOSTS_WIN\\Pinnacle\\Liquid.6"; do
  check_has "record ${title%%\"*}" "$dry" "    Target \"$title"
done
check_has "PowerDirector 12 refused" "$dry" "DSP Version 12 not supported: [SOFTWARE\\CyberLink\\PowerDirector12\\InstallPath]"
check_eq "After Effects without presets folder value" 1 "$(grep -c '    Target "After Effects' "$dry")"
check_eq "one PlugInDir of two vendors" 2 "$(grep -c '    Target "EDIUS 7 Plug-in"' "$dry")"
check_eq "Movie Maker found twice" 1 "$(grep -c '    Target "Movie Maker"' "$dry")"
check_has "shared folder not made in a dry run" "$dry" "DRY MkDir \"C:\\Program Files\\CyberLink\\Shared files\""

run_setup "$medium" mirelanta-setup.exe INSTALL SILENT DRY ALLPLUGS PATHVERSION "4.0"
last_protocol "$protocol" >"$WORK/allplugs.txt"
check_has "ALLPLUGS scans Studio" "$WORK/allplugs.txt" "Scan AvidStudio"
check_lacks "ALLPLUGS alone skips Liquid" "$WORK/allplugs.txt" "Scan PinEdition"
check_lacks "ALLPLUGS alone skips Movie Maker" "$WORK/allplugs.txt" "Scan MovieMaker"

# --- The real run ------------------------------------------------------------
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT ALLPLUGS PINEDITION MOVIEMAKER PATHVERSION "4.0" ENABLEUNDO
check_eq "install exit code" 0 $?
last_protocol "$protocol" >"$WORK/install.txt"

# Each plug-in of the medium in its editors' folders, byte for byte.
deployed="vf-korval-mirelanta.prm|hosts/Adobe/Common/Plug-ins/7.0/MediaCore/vf-korval-mirelanta.prm
fx-korval-mirelanta.prm|hosts/Adobe/Elements 11/Plug-ins/fx-korval-mirelanta.prm
.ae/korval-mirelanta.aex|hosts/AE/CC/Support Files/Plug-ins/Korval/korval-mirelanta.aex
.corel/mirelant.vfx|hosts/Corel/VSX4/vfx_plug/mirelant.vfx
.corel/KorvalMirelanta20Corel4.vft|hosts/Corel/VSX4/vft_plug/KorvalMirelanta20Corel4.vft
.edius7/korval-mirelanta.tpi|hosts/GV/EDIUS 9/Plugins/korval-mirelanta.tpi
.edius7/korval-mirelanta.tpi|hosts/Canopus/EDIUS Neo 3/Plugins/korval-mirelanta.tpi
.pinnacle/korval-mirelanta.fex|hosts/Avid/Avid Liquid 7.2/PlugIns/RTFx/korval-mirelanta.fex
.pinnacle/mirelanta-filter.xml|hosts/Avid/Avid Liquid 7.2/PlugIns/RTFx/mirelanta-filter.xml
.pinnacle/korval-mirelanta2.fex|hosts/Avid/Studio 16/PlugIns/RTFxV2/Korval/Mirelanta/korval-mirelanta2.fex
.pinnacle/korval-mirelanta-filter.fxt|hosts/Avid/Studio 16/PlugIns/RTFxV2/Korval/Mirelanta/korval-mirelanta-filter.fxt
.pinnacle/korval-mirelanta2.fex|hosts/Pinnacle/Studio 15/PlugIns/RTFxV2/Korval/Mirelanta/korval-mirelanta2.fex
.avid/korval-mirelanta.avx|hosts/Avid Technology/AVX2_Plug-ins/korval-mirelanta.avx
korval-mirelanta-mm3.dll|Program Files/Movie Maker/Shared/AddOnTFX/korval-mirelanta-mm3.dll
.magix/korval-mirelanta_x64.dll|ProgramData/Magix/Common/VfxPlugins/korval-mirelanta_x64.dll
.magix/korval-mirelanta-transition.vxx|ProgramData/Magix/Common/VfxPlugins/korval-mirelanta-transition.vxx
.cyberlink/KorvalMirelanta20.dll|Program Files/CyberLink/Shared files/PlugIn/Korval/KorvalMirelanta20.dll
.cyberlink/KorvalMirelanta20_ENU.xml|Program Files/CyberLink/Shared files/PlugIn/Korval/KorvalMirelanta20_ENU.xml"
while IFS='|' read -r source target; do
  if cmp -s "$medium/current/$source" "$DRIVE_C/$target"; then echo "ok: deployed $target"; else
    fail "not deployed byte for byte: $target"; fi
done <<<"$deployed"
bundle="$PROGRAM_FILES/Common Files/OFX/Plugins/Korval/Mirelanta.ofx.bundle"
if diff -r "$medium/current/.ofx/Mirelanta.ofx.bundle" "$bundle" >/dev/null 2>&1; then echo "ok: OFX bundle tree"; else
  fail "OFX bundle tree differs"; fi
# The unselected Liquid 6 record deploys nothing.
[ -e "$HOSTS/Pinnacle/Liquid.6/PlugIns/RTFx/korval-mirelanta.fex" ] && fail "Liquid 6 deployed" ||
  echo "ok: Liquid 6 left alone"

query="$WORK/query.txt"
"$WINE" cmd /c "reg query $VERSION_KEY\\uninstall-path /v copy & reg query \"HKLM\\SOFTWARE\\Pinnacle Systems\\3DServer\" /v MLimiterMB" \
  >"$query" 2>&1
tr -d '\r' <"$query" >"$query.unix" && mv "$query.unix" "$query"
while IFS='|' read -r source target; do
  check_has "recorded $target" "$query" "C:\\$(printf '%s' "$target" | tr '/' '\\')"
done <<<"$deployed"
check_has "recorded bundle" "$query" "C:\\Program Files\\Common Files\\OFX\\Plugins\\Korval\\Mirelanta.ofx.bundle"
# Wine's DirectDraw reports about 251 MB of video memory.
check_has "Liquid reserve" "$query" "    MLimiterMB    REG_DWORD    0x8"
for old in korval-mirelanta.fex mirelanta-filter.xml mirelanta-transition.xml; do
  [ -e "$HOSTS/Avid/Studio 16/PlugIns/RTFx/$old" ] && fail "old $old kept" || echo "ok: old $old removed"
done
check_eq "old-file removals" 3 "$(grep -c '@Remove old file' "$WORK/install.txt")"
undo_copy=$(find "$INSTALL_DIR4/uii" -type f -exec cmp -s "$WORK/older.tpi" {} \; -print 2>/dev/null | head -1)
[ -n "$undo_copy" ] && echo "ok: older plug-in kept under uii" || fail "older plug-in not under uii"

# --- The test hosts load what was deployed -------------------------------------
# The support library is found through the installed product key (4.0).
rtfx="$WORK/rtfx.txt"
"$WINE" "$RTFX_TEST_HOST" "$HOSTS_WIN\\Avid\\Studio 16\\PlugIns\\RTFxV2\\Korval\\Mirelanta\\korval-mirelanta2.fex" \
  'C:\rtfx.params' filter create render >"$rtfx" 2>&1
tr -d '\r' <"$rtfx" >"$rtfx.unix" && mv "$rtfx.unix" "$rtfx"
check_has "RTFx host renders" "$rtfx" "render hr=0x00000000"
check_has "RTFx host finds the support library" "$rtfx" "output top="

# --- Uninstall ---------------------------------------------------------------
snapshot installed
mkdir -p "$WORK/restarted"
cp "$INSTALL_DIR4/uninstall.exe" "$WORK/restarted/"
run_setup "$WORK/restarted" uninstall.exe PATHVERSION "4.0" MAINNAME "Mirelanta" uninstall silent
check_eq "uninstall exit code" 0 $?
if cmp -s "$WORK/older.tpi" "$older"; then echo "ok: older plug-in back"; else fail "older plug-in not back"; fi
snapshot uninstalled
finish
