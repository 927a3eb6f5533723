#!/usr/bin/env bash
# The product doing its job on this machine, the way a user meets it, in a
# fresh Wine prefix of its own (build/demo/prefix, made again on every run):
# the silent install from the medium into a machine where a Studio editor is
# installed, the installed product found where a user looks for it, a test
# picture rendered through the plug-ins the setup deployed (OpenFX and
# Studio's RTFx) by the test hosts, and the silent uninstall. Each step
# prints one line with its result and time; a failing step prints its
# protocol's last lines and ends the demo with a non-zero exit.
#
# The pictures land in build/demo: input.png (the generated test picture),
# ofx-output.png and rtfx-output.png (the same frame after the effect).
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DEMO="$BUILD_DIR/demo"
MEDIUM="$BUILD_DIR/medium"
PREFIX="$DEMO/prefix"
WORK="$DEMO/work"
FIXTURES="$ROOT/setup/testing/hosts"
TEST_PICTURE="$BUILD_DIR/standins/picture/test_picture.exe"
OFX_TEST_HOST="$BUILD_DIR/standins/ofx/ofx_test_host.exe"
RTFX_TEST_HOST="$BUILD_DIR/standins/rtfx/rtfx_test_host.exe"

# The previous run's prefix goes only when every program in it has ended.
if [ -d "$PREFIX" ]; then
  WINEPREFIX="$PREFIX" timeout 120 /usr/lib/wine/wineserver -w 2>/dev/null
fi
rm -rf "$DEMO"
. "$ROOT/setup/medium/tests/medium_lib.sh"

# The medium's own settings name the product's version: the plug-ins find
# their support library through its key.
VERSION=4.0
INSTALL_DIR="$PROGRAM_FILES/Korval/Mirelanta-$VERSION"
INSTALL_DIR_WIN="C:\\Program Files\\Korval\\Mirelanta-$VERSION"
PRODUCT_KEY="HKLM\\SOFTWARE\\Korval\\Mirelanta\\$VERSION"
HOSTS_ROOT_WIN='C:\Program Files'
OFX_BUNDLE_WIN='C:\Program Files\Common Files\OFX\Plugins\Korval\Mirelanta.ofx.bundle'
STUDIO_PLUGIN_WIN="$HOSTS_ROOT_WIN\\Avid\\Studio 16\\PlugIns\\RTFxV2\\Korval\\Mirelanta\\korval-mirelanta2.fex"

cleanup() {
  [ -d "$PREFIX" ] && timeout 60 "$WINESERVER" -w 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# A Unix path as the Windows programs of the prefix see it.
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }

protocol_file() { echo "$(user_dir)/AppData/Roaming/Korval/Mirelanta-$VERSION/mirelanta-protocol.txt"; }

# The protocol's summary of a run: the jobs it processed, the copies'
# results, the editors' folders it found, how it ended.
protocol_summary() {
  local copies failed
  grep -m1 '^Begin processing' "$1"
  echo "jobs: $(sed -n 's/^Job [0-9]*): //p' "$1" | grep -v '^@' | sed 's/:$//' | paste -sd ';' | sed 's/;/; /g')"
  copies=$(grep -c 'COPY --> Result' "$1")
  failed=$(grep 'COPY --> Result' "$1" | grep -vc 'TRUE')
  [ "$copies" = 0 ] || echo "copies: $copies, failed: $failed"
  grep '^ *Target "' "$1" | sed 's/^ *//'
  grep -m1 '^End processing jobs' "$1"
  grep -m1 '^Stop installer' "$1"
}

details="$WORK/step.txt"
# Where a failing step's protocol is (the setup's, a test host's output).
step_protocol=""

# step <title> <function>: runs the function with its output in a file; one
# line with the result and the time, then the details the step printed.
step() {
  local title=$1 function=$2
  local start end
  start=$(date +%s.%N)
  printf '%s ... ' "$title"
  : >"$details"
  step_protocol=""
  "$function" >>"$details" 2>&1
  local code=$?
  end=$(date +%s.%N)
  local took
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f s", b - a }')
  if [ "$code" = 0 ]; then
    echo "ok ($took)"
    sed 's/^/    /' "$details"
    return 0
  fi
  echo "FAILED ($took)"
  sed 's/^/    /' "$details"
  if [ -n "$step_protocol" ] && [ -s "$step_protocol" ]; then
    echo "    last lines of $step_protocol:"
    tail -n 20 "$step_protocol" | sed 's/^/      /'
  fi
  exit 1
}

# --- Preparation ---------------------------------------------------------------
make_prefix() {
  ensure_display
  prepare_prefix
  echo "prefix $PREFIX"
}

# A machine with Studio 16 (and the older Studio versions of the fixture):
# its registry entries and folders as the editor's own installer leaves them.
# The OpenFX folder needs no entry: OpenFX hosts share the common one.
add_editors() {
  local name line
  for name in studio; do
    {
      echo REGEDIT4
      grep -v '^REGEDIT4' "$FIXTURES/$name.reg" | sed 's/@ROOT@/C:\\\\Program Files/g'
    } >"$DRIVE_C/editors.reg"
    start_again_when_lost /dev/null "$WINE" regedit /S 'C:\editors.reg' || return 1
    rm -f "$DRIVE_C/editors.reg"
    # Only the folders: no plug-in of an earlier product generation.
    while IFS= read -r line; do
      line=${line%$'\r'}
      case $line in "" | "file "*) continue ;; esac
      mkdir -p "$(printf '%s' "$line" | sed "s|@ROOT@|$PROGRAM_FILES|" | tr '\\' '/')" || return 1
    done <"$FIXTURES/$name.dirs"
    sed -n 's/^"[^"]*path"="@ROOT@\(.*\)"$/\1/Ip' "$FIXTURES/$name.reg" | sed 's/\\\\/\\/g' |
      while IFS= read -r line; do echo "editor $HOSTS_ROOT_WIN$line"; done
  done
  start_again_when_lost "$WORK/test-picture.txt" "$WINE" "$TEST_PICTURE" "$(windows_path "$DEMO/input.png")" || return 1
  echo "test picture build/demo/input.png"
}

# --- 1. Silent install -----------------------------------------------------------
install_product() {
  local medium
  medium=$(copy_medium medium)
  step_protocol="$WORK/install-protocol.txt"
  run_setup "$medium" mirelanta-setup.exe INSTALL SILENT REGHPRJ ALLPLUGS
  local code=$?
  last_protocol "$(protocol_file)" >"$step_protocol"
  echo "exit code $code, protocol $(protocol_file | sed "s|^$DRIVE_C|C:|")"
  protocol_summary "$step_protocol"
  [ "$code" = 0 ]
}

# --- 2. Found where a user looks ---------------------------------------------------
find_installed() {
  local programs links found=0
  start_again_when_lost "$WORK/programs.txt" "$WINE" uninstaller --list
  programs=$(tr -d '\r' <"$WORK/programs.txt" | grep -i korval)
  echo "Add/Remove Programs: ${programs:-nothing from Korval}"
  [ -n "$programs" ] || return 1
  for links in "$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Korval"/*.lnk \
               "$DRIVE_C/users/Public/Desktop"/*.lnk; do
    [ -e "$links" ] || continue
    found=$((found + 1))
    echo "shortcut ${links#$DRIVE_C/}: $(lnkinfo "$links" 2>&1 | sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p')"
  done
  [ "$found" -gt 0 ] || { echo "no shortcut"; return 1; }
  step_protocol="$WORK/query.txt"
  run_batch "@echo off" "reg query $PRODUCT_KEY" >"$step_protocol"
  grep -q 'path' "$step_protocol" || return 1
  echo "registry $PRODUCT_KEY:"
  grep 'REG_' "$step_protocol" | sed 's/^ */  /'
}

# --- 3. Rendering through the deployed plug-ins --------------------------------------
# The test hosts write pictures the way test_picture does: the same pixels
# give the same file.
check_output() {
  local name=$1 output="$DEMO/$1-output.png"
  [ -s "$output" ] || { echo "$name: no picture written"; return 1; }
  if cmp -s "$DEMO/input.png" "$output"; then
    echo "$name: the output is the input"
    return 1
  fi
  echo "$name: build/demo/$name-output.png"
}

render_ofx() {
  step_protocol="$WORK/ofx.txt"
  local plugin
  plugin="$OFX_BUNDLE_WIN\\Contents\\Win64\\Mirelanta.ofx"
  echo "plug-in $plugin"
  start_again_when_lost "$WORK/ofx.raw" "$WINE" "$OFX_TEST_HOST" "$plugin" "$(windows_path "$WORK/ofx.state")" \
    filter "input=$(windows_path "$DEMO/input.png")" render "output=$(windows_path "$DEMO/ofx-output.png")"
  tr -d '\r' <"$WORK/ofx.raw" >"$step_protocol"
  # The test host is strict: every call the standard forbids and every
  # output byte other than the library's answer is a FAIL line.
  grep -E '^(input|render|output|FAIL) ' "$step_protocol"
  grep -q '^render 0 ' "$step_protocol" && ! grep -q '^FAIL ' "$step_protocol" && check_output ofx
}

render_rtfx() {
  step_protocol="$WORK/rtfx.txt"
  local plugin
  plugin=$STUDIO_PLUGIN_WIN
  echo "plug-in $plugin"
  start_again_when_lost "$WORK/rtfx.raw" "$WINE" "$RTFX_TEST_HOST" "$plugin" "$(windows_path "$WORK/rtfx.state")" \
    filter create render "input=$(windows_path "$DEMO/input.png")" "output=$(windows_path "$DEMO/rtfx-output.png")"
  tr -d '\r' <"$WORK/rtfx.raw" >"$step_protocol"
  grep -E '^(input |render hr=|output )' "$step_protocol"
  grep -q '^render hr=0x00000000' "$step_protocol" && check_output rtfx
}

# --- 4. Silent uninstall ---------------------------------------------------------------
uninstall_product() {
  step_protocol="$WORK/uninstall-protocol.txt"
  [ -f "$INSTALL_DIR/uninstall.exe" ] || { echo "no $INSTALL_DIR_WIN\\uninstall.exe"; return 1; }
  # As the Add/Remove Programs entry starts it: it restarts from a copy of
  # its own in the temporary folder, which does the uninstall.
  run_setup "$WORK" "$INSTALL_DIR/uninstall.exe" uninstall spcp PATHVERSION "$VERSION" MAINNAME "Mirelanta" silent
  local code=$?
  last_protocol "$(protocol_file)" >"$step_protocol"
  echo "exit code $code"
  protocol_summary "$step_protocol"
  [ "$code" = 0 ] || return 1
  [ ! -e "$INSTALL_DIR" ] || { echo "$INSTALL_DIR_WIN is still there"; return 1; }
  local programs
  start_again_when_lost "$WORK/programs.txt" "$WINE" uninstaller --list
  programs=$(tr -d '\r' <"$WORK/programs.txt" | grep -i korval)
  [ -z "$programs" ] || { echo "still listed: $programs"; return 1; }
}

# What the prefix holds of the product after the uninstall, as one line:
# the codec (other programs may use it) with its driver entry, the project
# file type, the uninstaller's copy in the temporary folder (a program
# cannot delete itself: it goes with the next start of the system), the
# protocol of every run and empty folders and keys. Anything else fails the
# step.
left_over() {
  local path unexpected="" codec=0 copy=0 folders=0 values
  while IFS= read -r path; do
    [ -z "$path" ] && continue
    case $path in
      ./windows/system32/korval-codec.dll) codec=1 ;;
      ./users/*/Temp/korval-uninstall-*) copy=1 ;;
      ./users/*/AppData/Roaming/Korval) ;;
      *) if [ -d "$DRIVE_C/$path" ] && [ -z "$(find "$DRIVE_C/$path" -type f | head -1)" ]; then
           folders=$((folders + 1))
         else
           unexpected="$unexpected ${path#./}"
         fi ;;
    esac
  done < <(cd "$DRIVE_C" && find . \( -iname '*korval*' -o -iname '*mirelanta*' \) -prune -print)
  step_protocol="$WORK/left.txt"
  run_batch "@echo off" "reg query HKCR\\.mprj /ve" "reg query HKCR\\MPRJFile\\Shell\\Open\\Command /ve" \
    "reg query \"$DRIVERS32\" /v vidc.kRVL" "reg query HKLM\\SOFTWARE\\Korval /s" >"$step_protocol" 2>&1
  values=$(sed -n '/^HKEY_LOCAL_MACHINE\\SOFTWARE\\Korval/,$p' "$step_protocol" | grep -c 'REG_')
  [ "$values" = 0 ] || unexpected="$unexpected HKLM\\SOFTWARE\\Korval holds $values value(s)"
  # Of the user's product folder only the protocol stays, with every run's
  # frames: the install's, the uninstaller's and its copy's.
  local protocol file
  protocol=$(protocol_file)
  while IFS= read -r file; do
    [ "$file" = "$protocol" ] || unexpected="$unexpected ${file#"$DRIVE_C"/}"
  done < <(find "$(user_dir)/AppData/Roaming/Korval" -type f 2>/dev/null)
  local runs
  runs=$(grep -c 'Start installer 64bit' "$protocol" 2>/dev/null)
  local kept="the protocol of all ${runs:-0} runs under AppData\\Roaming\\Korval\\Mirelanta-$VERSION"
  [ "$codec" = 1 ] && grep -q 'vidc.kRVL' "$step_protocol" && kept="codec korval-codec.dll with its driver entry, $kept"
  grep -q 'MPRJFile' "$step_protocol" && kept="$kept, project file type .mprj"
  [ "$copy" = 1 ] && kept="$kept, the uninstaller's copy in the temporary folder"
  kept="$kept, $folders empty folder(s) and the empty key HKLM\\SOFTWARE\\Korval"
  if [ -n "$unexpected" ]; then
    echo "unexpected:$unexpected"
    return 1
  fi
  echo "$kept"
}

step "Prepare: fresh Wine prefix" make_prefix
step "Prepare: Studio editor installed, test picture generated" add_editors
step "1. Silent install from the medium" install_product
step "2. Installed product found (programs list, shortcuts, registry)" find_installed
step "3a. Test picture through the installed OpenFX plug-in" render_ofx
step "3b. Test picture through the installed Studio (RTFx) plug-in" render_rtfx
step "4. Silent uninstall" uninstall_product
step "Left on purpose" left_over
