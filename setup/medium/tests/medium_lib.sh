# What the installation-medium scenarios share: the scratch Wine prefix, the
# medium copied per scenario, registry and file snapshots, and the checks.
#
# The caller sets MEDIUM (the laid-out medium), PREFIX (the scratch prefix)
# and WORK (a folder of the caller's own); the suite's scenarios also set
# TEMPLATE (see prepare_prefix).
set -u

WINE=${WINE:-/usr/lib/wine/wine64}
# start_again_when_lost: every Wine start of the scenarios goes through it,
# or through run_batch, whose commands' starts are checked one by one.
# shellcheck source=../../../cmake/start-again.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../cmake/start-again.sh"
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
# Wine's menu builder would copy every link into the desktop files of the
# machine's own user: not in a scratch prefix.
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8

DRIVE_C="$PREFIX/drive_c"
PROGRAM_FILES="$DRIVE_C/Program Files"
INSTALL_DIR="$PROGRAM_FILES/Korval/Mirelanta-4.0"
INSTALL_DIR_WIN='C:\Program Files\Korval\Mirelanta-4.0'
PRODUCT_KEY='HKLM\SOFTWARE\Korval\Mirelanta\4.0'
ARP_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Korval-Mirelanta-4.0'
DRIVERS32='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Drivers32'
SESSION_MANAGER='HKLM\System\CurrentControlSet\Control\Session Manager'
RUN_ONCE='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce'
DRIVERS_DESC='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\drivers.desc'

mkdir -p "$WORK"
failures=0
xvfb_pid=""

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# show_log <label> <file>: the end of a program's kept output, printed after
# a step that failed, each line under the label.
show_log() {
  [ -s "$2" ] && tail -n 60 "$2" | sed "s/^/  $1: /"
  return 0
}

# check_eq <what> <expected> <actual>
check_eq() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    fail "$1"
    echo "  expected: $2"
    echo "  actual:   $3"
  fi
}

# check_has <what> <file> <fixed text>
check_has() {
  if grep -qF -- "$3" "$2"; then echo "ok: $1"; else fail "$1: $(basename "$2") lacks \"$3\""; fi
}

check_lacks() {
  if grep -qF -- "$3" "$2"; then fail "$1: $(basename "$2") holds \"$3\""; else echo "ok: $1"; fi
}

# A display of our own when the caller gives none: Wine's window system
# wants one even when no window opens. Started as the test run starts its
# own (scripts/common.sh).
ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  # shellcheck source=../../../scripts/common.sh
  . "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/common.sh"
  if start_display 160 220; then
    xvfb_pid=$DISPLAY_PID
    return 0
  fi
  echo "no display could be started" >&2
  return 1
}

# The scenarios run beside the suite's other window tests: on the suite's
# display their windows would take the focus from those tests and lie over
# their screenshots, so each scenario has a display of its own.
own_display() {
  unset DISPLAY
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
  ensure_display
}

# The host editors' fixtures: registry files and folder lists.
FIXTURES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../testing/hosts" && pwd)
HOSTS="$DRIVE_C/hosts"
HOSTS_WIN='C:\hosts'
COMMON_APPDATA="$DRIVE_C/ProgramData"

# The editors' keys (each fixture names those it owns) and folders, and what
# a deployment leaves outside them, from an earlier run.
reset_hosts() {
  # One regedit run deletes every key ("[-key]" sections): each program
  # start of Wine costs a second.
  {
    echo REGEDIT4
    sed -n 's/^; owns: //p' "$FIXTURES"/*.reg | tr -d '\r' | sort -u | sed 's/^/[-HKEY_LOCAL_MACHINE\\/; s/$/]/'
    echo '[-HKEY_LOCAL_MACHINE\Software\KorvalTest]'
  } >"$DRIVE_C/fixture.reg"
  start_again_when_lost /dev/null "$WINE" regedit /S 'C:\fixture.reg'
  rm -rf "$DRIVE_C/fixture.reg" "$HOSTS" "$PROGRAM_FILES/Avid" "$PROGRAM_FILES/Movie Maker" "$PROGRAM_FILES/CyberLink" \
    "$PROGRAM_FILES/Common Files/OFX" "$COMMON_APPDATA/Magix"
}

# A fixture path of a ".dirs" file as a path of this prefix.
unix_path() {
  printf '%s' "$1" | sed -e "s|@ROOT@|$HOSTS|" -e "s|@PROGRAMFILES@|$PROGRAM_FILES|" \
    -e "s|@COMMONAPPDATA@|$COMMON_APPDATA|" | tr '\\' '/'
}

padding=$(printf '%200s' '' | tr ' ' '.')

# import_fixtures [names...]: the named fixtures (every one without names).
import_fixtures() {
  local reg dirs line path name
  local names=("$@")
  [ ${#names[@]} = 0 ] && names=($(cd "$FIXTURES" && ls *.reg *.dirs | sed 's/\.[a-z]*$//' | sort -u))
  # All fixtures in one file for one regedit run; values of a .reg file
  # write each backslash twice.
  {
    echo REGEDIT4
    for name in "${names[@]}"; do
      reg="$FIXTURES/$name.reg"
      [ -f "$reg" ] || continue
      grep -v '^REGEDIT4' "$reg" | sed -e 's/@ROOT@/C:\\\\hosts/g' -e 's/@PROGRAMFILES@/C:\\\\Program Files/g'
    done
  } >"$DRIVE_C/fixture.reg"
  start_again_when_lost /dev/null "$WINE" regedit /S 'C:\fixture.reg' || fail "regedit of the fixtures"
  rm -f "$DRIVE_C/fixture.reg"
  for name in "${names[@]}"; do
    dirs="$FIXTURES/$name.dirs"
    [ -f "$dirs" ] || continue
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
}

# Every program of the prefix has ended and its server is gone, so the
# registry files and the drive are complete.
finish_prefix() {
  "$WINESERVER" -w
}

finish() {
  finish_prefix
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ "$failures" = 0 ]; then
    echo "PASSED"
    exit 0
  fi
  echo "$failures check(s) failed"
  exit 1
}

# make_ready_prefix <folder>: makes a Wine prefix there once (one maker at a
# time); an unhandled fault ends the program at once instead of starting
# Wine's debugger. The displays have no window manager, and Wine would wait
# two seconds for one whenever a window is hidden or destroyed: it places
# and activates every window itself. (The marker names the settings'
# generation: a prefix of older settings is made again.)
make_ready_prefix() {
  local dir=$1
  mkdir -p "$dir"
  (
    flock 9
    if [ ! -f "$dir/.ready-2" ]; then
      export WINEPREFIX="$dir"
      DRIVE_C="$dir/drive_c"
      start_again_when_lost /dev/null "$WINE" wineboot --init
      # A setting whose write Wine lost would stay missing from every copy:
      # each is read back, and the prefix is ready only with all of them.
      reg_write 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' Debugger false \
        'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' Auto 1 \
        'HKCU\Software\Wine\X11 Driver' Managed N || exit 1
      "$WINESERVER" -w
      touch "$dir/.ready-2"
    fi
  ) 9>"$dir.lock"
}

# prepare_prefix: the scratch prefix, ready. With TEMPLATE set (the suite's
# scenarios), the prefix is a fresh copy of a prefix made once and never
# used itself, so every scenario starts on a machine of its own, clean of
# whatever another run left, and the scenarios can run side by side. Without
# it, PREFIX itself is made once and kept (the caller takes away what an
# earlier run left, reset_product).
prepare_prefix() {
  if [ -z "${TEMPLATE:-}" ]; then
    make_ready_prefix "$PREFIX" || fail "the prefix cannot be made"
    return
  fi
  make_ready_prefix "$TEMPLATE" || fail "the template prefix cannot be made"
  # What a killed earlier run of this scenario left running goes first.
  [ -d "$PREFIX" ] && timeout 240 "$WINESERVER" -k >/dev/null 2>&1
  sh "$(dirname "${BASH_SOURCE[0]}")/../../../cmake/clone-prefix.sh" "$TEMPLATE" "$PREFIX" ||
    fail "copy of the template prefix"
}

user_dir() { ls -d "$DRIVE_C"/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -1 | sed 's|/AppData/Roaming$||'; }

# product_registry_left: the product's keys and values still in the prefix's
# saved hives (read after the server has ended, so the files are current),
# one line each; nothing when the machine is clean of it.
product_registry_left() {
  finish_prefix
  grep -Ehi '^\[(Software\\\\Korval(\\\\|\])|Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Korval|Software\\\\Classes\\\\(\.mprj|MPRJFile)(\\\\|\]))|^"(vidc\.kRVL|korval-codec\.dll|PendingFileRenameOperations|SOFTWARE\\\\(Korval|Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Korval)[^"]*)"=' \
    "$PREFIX/system.reg" "$PREFIX/user.reg" 2>/dev/null
}

# run_once_commands: the commands of the machine's run-once list, one a
# line, from the saved hive (call after finish_prefix).
run_once_commands() {
  sed -n '/^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunOnce\]/,/^$/p' "$PREFIX/system.reg" |
    sed -n 's/^"[^"]*"="\(.*\)"$/\1/p' | sed -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\x01/\\/g'
}

# restart_machine: the next start of the system, as Wine's boot plays it:
# pending file removals, then the run-once list (each entry taken off the
# list, then its command run). On a busy machine Wine now and then loses the
# start of such a command: when the product's entries left the list while
# the product's keys stayed, the same commands run once more, said on stderr.
restart_machine() {
  finish_prefix
  local commands
  commands=$(run_once_commands)
  start_again_when_lost /dev/null "$WINE" wineboot -r
  # The machine keys the commands remove, as the saved hive names them.
  finish_prefix
  local key left=""
  while IFS= read -r key; do
    [ -z "$key" ] && continue
    grep -qiF "[${key//\\/\\\\}]" "$PREFIX/system.reg" && left="$key"
  done < <(printf '%s\n' "$commands" | sed -n 's/^reg\.exe delete "HKLM\\\(.*\)" \/f$/\1/p')
  if [ -n "$left" ] && [ -z "$(run_once_commands)" ]; then
    echo "medium: the restart's run-once commands left $(echo "$left" | head -1); run again" >&2
    local lines=("@echo off")
    mapfile -t -O 1 lines <<<"$commands"
    run_batch "${lines[@]}" >/dev/null
    finish_prefix
  fi
}

# Takes away whatever an earlier scenario (or an aborted run) left of the
# product, so that each scenario begins on a machine without it. The saved
# hives tell whether there is anything: a fresh copy of the template has
# nothing, and then no Wine start is spent on it. On a busy machine Wine now
# and then fails to start reg.exe from the batch: what is still there
# afterwards is removed again, twice at most, said on stderr.
reset_product() {
  local try left
  left=$(product_registry_left)
  for try in 1 2 3; do
    [ -z "$left" ] && break
    reset_product_once
    left=$(product_registry_left)
    [ -z "$left" ] && break
    echo "medium: the reset left $(echo "$left" | wc -l) registry entries (try $try of 3): $(echo "$left" | head -1)" >&2
  done
  remove_product_files
}

# remove_product_files: the product's files and folders, gone.
remove_product_files() {
  local user
  user=$(user_dir)
  rm -rf "$PROGRAM_FILES/Korval" "$PROGRAM_FILES/Common Files/OFX" "$user/AppData/Roaming/Korval" "$user/Temp/"* \
    "$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Korval" \
    "$DRIVE_C/users/Public/Desktop/Mirelanta 4.0.lnk" "$DRIVE_C/windows/system32/korval-codec.dll"
}

reset_product_once() {
  run_batch "@echo off" "reg delete HKLM\\SOFTWARE\\Korval /f >nul 2>&1" "reg delete $ARP_KEY /f >nul 2>&1" \
    "reg delete HKCR\\.mprj /f >nul 2>&1" "reg delete HKCR\\MPRJFile /f >nul 2>&1" \
    "reg delete HKCU\\Software\\Korval /f >nul 2>&1" "reg delete \"$DRIVERS32\" /v vidc.kRVL /f >nul 2>&1" \
    "reg delete \"$DRIVERS_DESC\" /v korval-codec.dll /f >nul 2>&1" \
    "reg delete \"$SESSION_MANAGER\" /v PendingFileRenameOperations /f >nul 2>&1" \
    "reg delete $RUN_ONCE /v \"${PRODUCT_KEY#HKLM\\}\" /f >nul 2>&1" "reg delete $RUN_ONCE /v \"${ARP_KEY#HKLM\\}\" /f >nul 2>&1"
}

# run_batch <lines...>: runs the lines as one batch file of the prefix (one
# Wine start for many commands; quoted arguments as the command shell reads
# them), its output on our standard output. Wine now and then loses a start
# on a busy machine: the command shell's own (no output at all), or a
# command's start from the batch, which the shell answers with "Can't
# recognize ..." and error level 9009, hidden where the line sends its errors
# to nul. A mark after each line and one at the end tell such a run, and the
# batch runs again, twice at most, said on stderr. The lines are therefore
# ones that may run twice (reg's writes with /f, deletes, queries, exports).
BATCH_LOST="medium-batch: a command's start was lost"
BATCH_END="medium-batch: end"
run_batch() {
  local line try first="" lines=()
  for line in "$@"; do
    lines+=("$line" "@if errorlevel 9009 echo $BATCH_LOST")
    [ -z "$first" ] && [ "${line#@}" = "$line" ] && first=$line
  done
  lines+=("@echo $BATCH_END")
  printf '%s\r\n' "${lines[@]}" >"$DRIVE_C/medium-test.bat"
  for try in 1 2 3; do
    # Through a file, not a pipe: Wine's services, started by the first
    # program, inherit its output and would hold a pipe open while they live.
    "$WINE" cmd /c 'C:\medium-test.bat' </dev/null >"$WORK/batch-output.txt" 2>&1
    tr -d '\r' <"$WORK/batch-output.txt" >"$WORK/batch-answer.txt"
    grep -qxF "$BATCH_END" "$WORK/batch-answer.txt" && ! grep -qxF "$BATCH_LOST" "$WORK/batch-answer.txt" && break
    [ "$try" -lt 3 ] && echo "medium: a start of the batch was lost (try $try of 3): $first" >&2
  done
  grep -vxF -e "$BATCH_LOST" -e "$BATCH_END" "$WORK/batch-answer.txt"
  rm -f "$DRIVE_C/medium-test.bat"
  return 0
}

# reg_write <key> <value> <data> [<key> <value> <data>...]: writes each value
# (REG_SZ) and reads it back in the same batch; a value not read back as
# written (a write whose start was lost) is written again, twice at most,
# said on stderr. Answers 1, and fails the scenario, when one never is.
reg_write() {
  local args=("$@") lines=("@echo off") expected=() i line try answer missing=""
  for ((i = 0; i < ${#args[@]}; i += 3)); do
    lines+=("reg add \"${args[i]}\" /v \"${args[i + 1]}\" /t REG_SZ /d \"${args[i + 2]}\" /f >nul")
    expected+=("    ${args[i + 1]}    REG_SZ    ${args[i + 2]}")
  done
  for ((i = 0; i < ${#args[@]}; i += 3)); do
    lines+=("reg query \"${args[i]}\" /v \"${args[i + 1]}\"")
  done
  for try in 1 2 3; do
    answer=$(run_batch "${lines[@]}")
    missing=""
    for line in "${expected[@]}"; do
      grep -qxF -- "$line" <<<"$answer" || { missing=$line; break; }
    done
    [ -z "$missing" ] && return 0
    echo "medium: a written value was not read back (try $try of 3):$missing" >&2
  done
  fail "registry value not written:$missing"
  return 1
}

# reg_remove <key> <value> [<key> <value>...]: deletes each value (the whole
# key where the value is empty), and asks for it again in the same batch; one
# still found is deleted again, twice at most, said on stderr. Answers 1, and
# fails the scenario, when one stays.
reg_remove() {
  local args=("$@") lines=("@echo off") i try answer left=""
  for ((i = 0; i < ${#args[@]}; i += 2)); do
    if [ -n "${args[i + 1]}" ]; then
      lines+=("reg delete \"${args[i]}\" /v \"${args[i + 1]}\" /f >nul 2>&1")
    else
      lines+=("reg delete \"${args[i]}\" /f >nul 2>&1")
    fi
  done
  for ((i = 0; i < ${#args[@]}; i += 2)); do
    # reg's exit code: 1 when the key or value is not there.
    if [ -n "${args[i + 1]}" ]; then
      lines+=("reg query \"${args[i]}\" /v \"${args[i + 1]}\" >nul 2>&1")
    else
      lines+=("reg query \"${args[i]}\" >nul 2>&1")
    fi
    lines+=("echo removed-$i=%errorlevel%")
  done
  for try in 1 2 3; do
    answer=$(run_batch "${lines[@]}")
    left=""
    for ((i = 0; i < ${#args[@]}; i += 2)); do
      grep -qx "removed-$i=1" <<<"$answer" || { left="${args[i]} ${args[i + 1]}"; break; }
    done
    [ -z "$left" ] && return 0
    echo "medium: a deleted registry entry is still there (try $try of 3): $left" >&2
  done
  fail "registry entry not deleted: $left"
  return 1
}

# start_in_background <folder> <output file> <program> <arguments...>: a
# program of the prefix started in its folder in the background (a wizard
# that a driver then walks), a start Wine lost made again as
# start_again_when_lost says; its pid in BACKGROUND_PID, whose exit code is
# the program's.
start_in_background() {
  local folder=$1 output=$2
  shift 2
  (cd "$folder" && start_again_when_lost "$output" "$WINE" "$@") &
  BACKGROUND_PID=$!
}

# reg_export <key> <file in C:\>: the system's own export of a key. On a busy
# machine Wine now and then fails to start reg.exe from the batch ("Can't
# recognize 'reg export ...'"), leaving no file: such an export is made
# again, twice at most, said on stderr.
reg_export() {
  local try
  rm -f "$DRIVE_C/$2"
  for try in 1 2 3; do
    run_batch "@echo off" "reg export $1 C:\\$2 /y >nul" >/dev/null
    [ -s "$DRIVE_C/$2" ] && return 0
    echo "medium: reg export of $1 left no file (try $try of 3)" >&2
  done
  return 1
}

# reg_exports <key> <file in C:\> [<key> <file>...]: reg_export of each, all
# from one batch (one Wine start for every export); one that left no file is
# made again the single way, said on stderr.
reg_exports() {
  local args=("$@") lines=("@echo off") i
  for ((i = 0; i < ${#args[@]}; i += 2)); do
    rm -f "$DRIVE_C/${args[i + 1]}"
    lines+=("reg export ${args[i]} C:\\${args[i + 1]} /y >nul")
  done
  run_batch "${lines[@]}" >/dev/null
  for ((i = 0; i < ${#args[@]}; i += 2)); do
    [ -s "$DRIVE_C/${args[i + 1]}" ] && continue
    echo "medium: reg export of ${args[i]} left no file in the batch" >&2
    reg_export "${args[i]}" "${args[i + 1]}"
  done
}

# A fresh copy of the medium in the scenario's folder; answers its path.
copy_medium() {
  local target="$WORK/$1"
  rm -rf "$target"
  cp -r "$MEDIUM" "$target"
  echo "$target"
}

# run_setup <folder> <program> <arguments...>: runs a program of the medium
# in its folder and waits until every program it started has ended too.
# Now and then Wine loses a new process before its first instruction on a
# busy machine: it ends with exit code 1 within a second, having done
# nothing (seen: a silent install and an uninstall that wrote no protocol
# line). Such a start is made again, twice at most, and said on stderr; a
# setup that faults ends with 1 too, but only after its crash report, well
# past a second.
run_setup() {
  run_in_folder "" "$@"
}

# run_unattended <folder> <program> <arguments...>: run_setup for a run that
# must open no window: one still running after eight minutes (a window waiting
# for a user who is not there) is ended, and the answer is 124.
run_unattended() {
  run_in_folder 480 "$@"
}

# run_in_folder <time limit in seconds, or empty> <folder> <program>
# <arguments...>: the start, the retry and the wait of run_setup.
run_in_folder() {
  local limit=$1
  start_in_folder "$@"
  local code=$?
  [ "$code" = 124 ] && [ -n "$limit" ] && "$WINESERVER" -k
  finish_prefix
  return $code
}

# start_in_folder <time limit in seconds, or empty> <folder> <program>
# <arguments...>: the start and the retry of run_setup, answering the
# program's exit code without waiting for the programs it started (a program
# that works beside a window still open, such as the window driver).
start_in_folder() {
  local limit=$1 folder=$2
  shift 2
  local code
  local -a runner=()
  [ -n "$limit" ] && runner=(timeout "$limit")
  (cd "$folder" && start_again_when_lost /dev/null "${runner[@]}" "$WINE" "$@")
  code=$?
  return $code
}

# setup_process: the id of the medium's setup running in this scenario's
# prefix (Wine runs a program as a process of the same name).
setup_process() {
  local proc
  for proc in /proc/[0-9]*; do
    { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$PREFIX" || continue
    { tr '\0' ' ' <"$proc/cmdline"; } 2>/dev/null | grep -qiF "mirelanta-setup.exe" && echo "${proc#/proc/}"
  done
}

# A Unix path as Wine's Z: drive shows it to a Windows program.
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# start_holder <flag folder> <file> [existing]: the file holder in the
# background, holding <file> until "<flag folder>/release" exists; its pid in
# HOLDER_PID, its output in "<flag folder>/holder.log". Answers 0 once it
# holds the file. A holder that ended with 1 without holding lost its start
# (see run_setup): it is started again, twice at most, said on stderr.
start_holder() {
  local flags=$1 file=$2 start code
  shift 2
  for start in 1 2 3; do
    "$WINE" "$HOLDER" "$file" "$(win_path "$flags")" "$@" </dev/null >"$flags/holder.log" 2>&1 &
    HOLDER_PID=$!
    for _ in $(seq 1 2400); do
      [ -e "$flags/held" ] && return 0
      kill -0 "$HOLDER_PID" 2>/dev/null || break
      sleep 0.1
    done
    [ -e "$flags/held" ] && return 0
    kill -0 "$HOLDER_PID" 2>/dev/null && break
    wait "$HOLDER_PID"
    code=$?
    [ "$code" = 1 ] && [ "$start" -lt 3 ] || break
    echo "start_holder: start lost: the holder of $file ended with 1; start $((start + 1)) of 3" >&2
  done
  echo "start_holder: $file not held (exit code ${code:-none: still running})" >&2
  tr -d '\r' <"$flags/holder.log" >&2
  return 1
}

# The exit code a Windows program's caller reads, as the shell sees it (its
# low byte).
exit_byte() { echo $(($1 & 255)); }

# hive_lines <hive file> <root> [<key>]: a hive as the prefix's server saved
# it, as sorted "key|value" lines under the root's name ("[HKEY_...\\Path]|"
# for each key, then "[...]|value" for each of its values), the way the
# system's export would name them. With <key>, only what lies under that key,
# which then stands for the root (the classes under "Software\\Classes").
# Every key above a saved one has its line too, as an export lists every
# key; the server's time stamps are left out; continued lines are joined.
# Read after finish_prefix: the server writes its hives when it ends, and
# reading them starts no Wine program of its own.
hive_lines() {
  awk -v root="$2" -v only="${3:-}" '
    function key_lines(path,   parts, n, i, name) {
      n = split(path, parts, "\\")
      name = root
      for (i = 1; i <= n; i++) {
        name = name "\\" parts[i]
        if (!(name in listed)) { listed[name] = 1; print "[" name "]|" }
      }
      return "[" name "]"
    }
    /\\$/ { sub(/\\$/, ""); pending = pending $0; next }
    { line = pending $0; pending = "" }
    line ~ /^\[.*\] [0-9]+$/ {
      sub(/ [0-9]+$/, "", line)
      path = substr(line, 2, length(line) - 2)
      gsub(/\\\\/, "\\", path)
      key = ""
      if (only != "") {
        if (tolower(path) == tolower(only)) { print "[" root "]|"; key = "[" root "]"; next }
        if (tolower(substr(path, 1, length(only) + 1)) != tolower(only "\\")) next
        path = substr(path, length(only) + 2)
      }
      key = key_lines(path)
      next
    }
    line ~ /^#time=/ || line == "" { next }
    key != "" { print key "|" line }
  ' "$1" | LC_ALL=C sort
}

# What Wine itself changes as it runs: its display driver's, adapter's and
# monitor's entries of the session (rewritten whenever a Wine session meets
# its display, now and then while a snapshot is taken), the machine's
# hardware description, network cards and the links of its devices'
# interfaces (volatile keys Wine's boot writes at each session start: an
# export taken while that boot is still busy lacks some of them; so are the
# service manager's count of its starts and the mount manager's drive list)
# and its bookkeeping of links.
VOLATILE_REG='^\[HKEY_LOCAL_MACHINE\\Hardware\\|\\Control\\ServiceCurrent\]|^\[HKEY_LOCAL_MACHINE\\System\\MountedDevices\]|\\CurrentVersion\\NetworkCards[]\\]|\\Control\\DeviceClasses\\.*\\#\\Control\]|\\Enum\\DISPLAY\\|\\Enum\\PCI\\|\\Control\\Video\\|\\Control\\Class\\\{4D36E968-|\\Control\\Class\\\{4D36E96E-|\\DEVICEMAP\\VIDEO|DriverDateData|\\Wine\\MenuFiles|^\[HKEY_CURRENT_USER\\Console'

# What an uninstall leaves: the codec (other programs may use it) with its
# registration, the project-file type, and the empty folders and keys above
# the product's own (the OpenFX plug-in's among them).
UNINSTALL_KEPT='windows/system32/korval-codec\.dll$|^[-+] \./Program Files/Common Files/OFX(/Plugins(/Korval)?)?$|vidc\.kRVL|drivers\.desc\]\|"korval-codec\.dll"|\\\.mprj|\\MPRJFile|drivers\.desc\]\|$|^[-+] \./Program Files/Korval$|Programs/Korval$|\[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korval(\\Mirelanta)?\]\|$'

# snapshot <name>: the three hives as the server saved them after a session
# of their own, and the drive's file list (protocol folder and temporary
# folders left out: they are the setup's working places).
snapshot() {
  local name=$1
  local out="$WORK/$name"
  mkdir -p "$out"
  # A session of its own first, as any program of the machine would meet it:
  # a session's start is Wine's restart (what a run left for the restart is
  # done then), and its boot writes the session's own entries.
  start_again_when_lost /dev/null "$WINE" cmd /c exit 0 </dev/null
  finish_prefix
  hive_lines "$PREFIX/system.reg" HKEY_LOCAL_MACHINE | grep -Ev "$VOLATILE_REG" >"$out/hklm.txt"
  hive_lines "$PREFIX/user.reg" HKEY_CURRENT_USER | grep -Ev "$VOLATILE_REG" >"$out/hkcu.txt"
  hive_lines "$PREFIX/system.reg" HKEY_CLASSES_ROOT 'Software\Classes' | grep -Ev "$VOLATILE_REG" >"$out/hkcr.txt"
  (cd "$DRIVE_C" && find . -mindepth 1 \( -path ./windows/temp -o -path './users/*/Temp' \) -prune -o -print) |
    grep -Ev '/AppData/Roaming/Korval|^\./medium-test\.bat' | LC_ALL=C sort >"$out/files.txt"
}

# compare_snapshots <what> <before> <after> [allowed regex]: every line added
# or removed must match the allowed pattern (without regard to case, as the
# registry's names).
compare_snapshots() {
  local what=$1 before="$WORK/$2" after="$WORK/$3" allowed=${4:-'^$'}
  local part changed
  for part in hklm hkcu hkcr files; do
    changed=$(LC_ALL=C comm -3 "$before/$part.txt" "$after/$part.txt" | sed 's/^\t/+ /;t;s/^/- /' |
      grep -Evi -- "$allowed")
    if [ -n "$changed" ]; then
      fail "$what: $part changed"
      echo "$changed" | head -40
    else
      echo "ok: $what: $part unchanged"
    fi
  done
}

# check_installed <medium> <install folder> <its Windows path> <the folder
# above it>: an installed product read back with Wine's own tools and
# lnkinfo: files, the uninstaller and its settings, the product key, the
# Add/Remove Programs entry, the project-file type, the codec and the links.
check_installed() {
  local medium=$1 dir=$2 dir_win=$3 location=$4
  local expected actual query info link
  # The program files are what the medium's source folder holds of the
  # program and resource patterns, plus the uninstaller and its settings.
  expected=$( (cd "$medium/current" && find . -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.chm' \);
              echo ./uninstall.exe; echo ./ops.txt) | LC_ALL=C sort)
  actual=$( (cd "$dir" && find . -type f) | LC_ALL=C sort)
  check_eq "installed files" "$expected" "$actual"
  if cmp -s "$medium/mirelanta-setup.exe" "$dir/uninstall.exe"; then echo "ok: uninstaller is the setup"; else
    fail "uninstall.exe differs from the setup"; fi
  check_eq "uninstall settings" \
    "$(printf 'ADMIN\r\nPRODUCTVERSION = "4.0"\r\nPATHVERSION = "4.0"\r\nPRODUCTNAME = "%%k1"\r\nMAINNAME = "Mirelanta"\r\n')" \
    "$(cat "$dir/ops.txt")"

  query="$WORK/query.txt"
  run_batch "@echo off" "reg query $PRODUCT_KEY /v path" "reg query $ARP_KEY" "reg query HKCR\\.mprj /ve" \
    "reg query HKCR\\MPRJFile\\Shell\\Open\\Command /ve" "reg query \"$DRIVERS32\" /v vidc.kRVL" >"$query"
  start_again_when_lost "$WORK/programs.txt" "$WINE" uninstaller --list
  check_has "product key path" "$query" "    path    REG_SZ    $dir_win"
  check_has "entry name" "$query" "    DisplayName    REG_SZ    Korval Mirelanta 4.0 (64bit)"
  check_has "entry uninstall command" "$query" "    UninstallString    REG_SZ    \"$dir_win\\uninstall.exe\""
  check_has "entry install location" "$query" "    InstallLocation    REG_SZ    $location"
  check_has "entry version" "$query" "    DisplayVersion    REG_SZ    4.0"
  check_has "project type" "$query" "    (Default)    REG_SZ    MPRJFile"
  check_has "project open command" "$query" "    (Default)    REG_SZ    \"$dir_win\\Mirelanta.exe\" FILE \"%1\""
  check_has "programs list" "$WORK/programs.txt" "Korval-Mirelanta-4.0|||Korval Mirelanta 4.0 (64bit)"
  check_has "codec driver" "$query" "    vidc.kRVL    REG_SZ    korval-codec.dll"
  if cmp -s "$medium/current/korval-codec.dll" "$DRIVE_C/windows/system32/korval-codec.dll"; then
    echo "ok: codec in the system folder"
  else
    fail "codec not in the system folder"
  fi

  for link in "$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs/Korval/Mirelanta 4.0 Start.lnk" \
              "$DRIVE_C/users/Public/Desktop/Mirelanta 4.0.lnk"; do
    info="$WORK/lnkinfo.txt"
    if lnkinfo "$link" >"$info" 2>&1; then
      check_has "$(basename "$link") target" "$info" "Local path			: $dir_win\\Mirelanta.exe"
      check_has "$(basename "$link") folder" "$info" "Working directory		: $dir_win"
    else
      fail "lnkinfo cannot read $link"
      cat "$info"
    fi
  done
}

# The protocol of the last run (the part after the last form feed).
last_protocol() {
  awk 'BEGIN { RS = "\f" } { last = $0 } END { print last }' "$1" | tr -d '\r'
}

# drive_window <what> <caption> <steps...>: the window driver on a window
# of the setup, started in WORK; its exit code checked, its output shown
# when it failed.
drive_window() {
  local what=$1 code
  shift
  start_in_folder "" "$WORK" "$DRIVER" "$@" >"$WORK/driver.log" 2>&1
  code=$?
  check_eq "$what" 0 $code
  [ $code -eq 0 ] || show_log driver "$WORK/driver.log"
}

# walk_install_wizard <name> <medium> <steps...>: "mirelanta-setup.exe
# INSTALL" in the medium's folder, walked by the window driver ($DRIVER)
# through the steps (given through a UTF-8 file: the command line's code
# page cannot carry every folder name); checks that the walk went through
# and that the setup ended with 0 (a wizard still open afterwards is closed).
walk_install_wizard() {
  local name=$1 medium=$2 code setup_pid
  shift 2
  printf '%s\n' "$@" >"$WORK/$name-steps.txt"
  start_in_background "$medium" "$WORK/$name-setup.log" mirelanta-setup.exe INSTALL
  setup_pid=$BACKGROUND_PID
  start_again_when_lost "$WORK/$name-driver.log" "$WINE" "$DRIVER" "*  (64bit)" "@$(win_path "$WORK/$name-steps.txt")"
  code=$?
  check_eq "$name: wizard walked" 0 $code
  [ $code -eq 0 ] || { show_log driver "$WORK/$name-driver.log"; show_log setup "$WORK/$name-setup.log"; }
  for _ in $(seq 1 1200); do kill -0 "$setup_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$setup_pid" 2>/dev/null && start_again_when_lost /dev/null "$WINE" "$DRIVER" "*  (64bit)" close
  wait "$setup_pid"
  check_eq "$name: exit code" 0 $?
  finish_prefix
}
