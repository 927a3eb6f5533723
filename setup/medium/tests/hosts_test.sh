#!/usr/bin/env bash
# The host editors end to end: every editor's registry fixture and folder
# tree in the scratch prefix, a dry run that finds them all and changes
# nothing, a real run that deploys each plug-in into its editor's folder
# (an older plug-in kept as an undo record), the test hosts loading the
# deployed plug-ins, and the uninstall that takes the deployment away again
# and brings the older plug-in back.
. "$(dirname "$0")/medium_lib.sh"
VERSION_KEY='HKLM\SOFTWARE\Korval\Mirelanta\4.0'
INSTALL_DIR4="$PROGRAM_FILES/Korval/Mirelanta-4.0"
own_display || exit 1
prepare_prefix
reset_product
protocol="$(user_dir)/AppData/Roaming/Korval/Mirelanta-4.0/mirelanta-protocol.txt"

reset_hosts
import_fixtures

# An older plug-in already in an editor's folder: replaced by date, kept for
# the undo.
older="$HOSTS/GV/EDIUS 9/Plugins/korval-mirelanta.tpi"
printf '$VER: korval-mirelanta.tpi 0.9.0 (1.1.2020)\n%s\n' "$padding" >"$older"
touch -d '2020-01-01 12:00' "$older"
cp -p "$older" "$WORK/older.tpi"
medium=$(copy_medium hosts)
files_before=$(cd "$DRIVE_C" && find hosts "Program Files" ProgramData | LC_ALL=C sort)
snapshot before

# --- Dry run over every fixture --------------------------------------------
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT DRY ALLPLUGS PINEDITION MOVIEMAKER PATHVERSION "4.0"
check_eq "dry run exit code" 0 $?
# The deployment's jobs only write what they would do, and the scans leave
# the editors' folders alone (PowerDirector's shared folder too).
check_eq "dry run leaves the folders" "$files_before" \
  "$(cd "$DRIVE_C" && find hosts "Program Files" ProgramData | LC_ALL=C sort)"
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
run_setup "$medium" mirelanta-setup.exe INSTALL SILENT ALLPLUGS PINEDITION MOVIEMAKER ENABLEUNDO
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
run_batch "@echo off" "reg query \"$VERSION_KEY\\uninstall-path\" /v copy" \
  "reg query \"HKLM\\SOFTWARE\\Pinnacle Systems\\3DServer\" /v MLimiterMB" >"$query"
while IFS='|' read -r source target; do
  # The replaced older plug-in comes back through its undo record instead.
  [ "$DRIVE_C/$target" = "$older" ] && continue
  check_has "recorded $target" "$query" "C:\\$(printf '%s' "$target" | tr '/' '\\')"
done <<<"$deployed"
check_has "recorded bundle" "$query" "C:\\Program Files\\Common Files\\OFX\\Plugins\\Korval\\Mirelanta.ofx.bundle;"
# The reserve follows the video memory that Wine's DirectDraw reports.
reserve=$(sed -n 's/^Reverse (\([0-9]*\)) GPU-Mem for Liquid$/\1/p' "$WORK/install.txt")
check_has "Liquid reserve" "$query" "    MLimiterMB    REG_DWORD    $(printf '0x%x' "${reserve:-0}")"
for old in korval-mirelanta.fex mirelanta-filter.xml mirelanta-transition.xml; do
  [ -e "$HOSTS/Avid/Studio 16/PlugIns/RTFx/$old" ] && fail "old $old kept" || echo "ok: old $old removed"
done
check_eq "old-file removals" 3 "$(grep -c '^[0-9]*) @Remove old file' "$WORK/install.txt")"
undo_copy=$(find "$INSTALL_DIR4/uii" -type f -exec cmp -s "$WORK/older.tpi" {} \; -print 2>/dev/null | head -1)
[ -n "$undo_copy" ] && echo "ok: older plug-in kept under uii" || fail "older plug-in not under uii"

# --- The test hosts load what was deployed -------------------------------------
# Each plug-in finds the support library through the installed product key
# (4.0) and renders a frame.
work_win="Z:$(printf '%s' "$WORK" | tr '/' '\\')"
# run_host <name> <expected line> <host> <plug-in> <context> <commands...>
run_host() {
  local name=$1 expected=$2 host=$3 plugin=$4
  shift 4
  local out="$WORK/$name.txt"
  start_again_when_lost "$out.raw" "$WINE" "$host" "$plugin" "$work_win\\$name.state" "$@"
  tr -d '\r' <"$out.raw" >"$out"
  check_has "$name host renders the deployed plug-in" "$out" "$expected"
}
run_host rtfx "render hr=0x00000000" "$RTFX_TEST_HOST" \
  "$HOSTS_WIN\\Avid\\Studio 16\\PlugIns\\RTFxV2\\Korval\\Mirelanta\\korval-mirelanta2.fex" filter create render
check_has "rtfx host draws a frame" "$WORK/rtfx.txt" "output top="
run_host avx2 "render=0x00000000" "$AVX2_TEST_HOST" "$HOSTS_WIN\\Avid Technology\\AVX2_Plug-ins\\korval-mirelanta.avx" \
  filter init render
run_host edius "render 0x00000000 0x00000000" "$EDIUS_TEST_HOST" \
  "$HOSTS_WIN\\GV\\EDIUS 9\\Plugins\\korval-mirelanta.tpi" filter render
run_host magix "render hr=0x00000000" "$MAGIX_TEST_HOST" \
  'C:\ProgramData\Magix\Common\VfxPlugins\korval-mirelanta_x64.dll' filter init render
run_host cyberlink "render hr=0x00000000" "$CYBERLINK_TEST_HOST" \
  'C:\Program Files\CyberLink\Shared files\PlugIn\Korval\KorvalMirelanta20.dll' filter create render
run_host ofx "render 0 out" "$OFX_TEST_HOST" \
  'C:\Program Files\Common Files\OFX\Plugins\Korval\Mirelanta.ofx.bundle\Contents\Win64\Mirelanta.ofx' filter render
# The OpenFX host is strict: a refused call or a wrong output byte is a FAIL line.
check_lacks "ofx host refuses no call of the deployed plug-in" "$WORK/ofx.txt" "FAIL"
finish_prefix

# --- Uninstall ---------------------------------------------------------------
mkdir -p "$WORK/restarted"
cp "$INSTALL_DIR4/uninstall.exe" "$WORK/restarted/"
run_setup "$WORK/restarted" uninstall.exe PATHVERSION "4.0" MAINNAME "Mirelanta" uninstall silent
check_eq "uninstall exit code" 0 $?
if cmp -s "$WORK/older.tpi" "$older"; then echo "ok: older plug-in back"; else fail "older plug-in not back"; fi
snapshot uninstalled
# Every deployed file is gone; what stays are the empty folders that the
# copies made above what they recorded, and the install's removal of the
# first RTFx generation.
left=$(LC_ALL=C comm -3 "$WORK/before/files.txt" "$WORK/uninstalled/files.txt" | sed 's/^\t/+ /;t;s/^/- /')
bad=""
while IFS= read -r line; do
  [ -z "$line" ] && continue
  path="$DRIVE_C/${line#* ./}"
  case $line in
    # The codec stays for other programs (the install's common jobs).
    "+ ./windows/system32/korval-codec.dll") ;;
    "+ "*) [ -d "$path" ] && [ -z "$(find "$path" -type f | head -1)" ] || bad="$bad
$line" ;;
    "- ./hosts/Avid/Studio 16/PlugIns/RTFx/"*) ;;
    *) bad="$bad
$line" ;;
  esac
done <<<"$left"
[ -z "$bad" ] && echo "ok: uninstall leaves the host folders as they were" || fail "uninstall left or took:$bad"
# The registry as before (the Movie Maker server unregistered), but for the
# product's empty parent keys, the codec's registration and the Liquid
# server's reserve, which no uninstall record names.
KEPT_KEYS='vidc\.kRVL|drivers\.desc\]|\[HKEY_LOCAL_MACHINE\\Software\\Korval(\\Mirelanta)?\]\|$|\\Pinnacle Systems\\3DServer\]|\\KorvalTest\]\|$|\\Fonts\]\||\\Control\\Class\\'
for hive in hklm hkcu hkcr; do
  changed=$(LC_ALL=C comm -3 "$WORK/before/$hive.txt" "$WORK/uninstalled/$hive.txt" | sed 's/^\t/+ /;t;s/^/- /' |
    grep -Evi -- "$KEPT_KEYS")
  [ -z "$changed" ] && echo "ok: uninstall: $hive as before" || { fail "uninstall: $hive changed"; echo "$changed" | head -20; }
done
reset_hosts
finish
