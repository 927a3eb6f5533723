#!/usr/bin/env bash
# The scenarios' Wine starts over a Wine that loses starts as a busy machine
# does: every command line's first start ends at once with 1, having done
# nothing; a batch's second start loses reg's starts inside the command shell
# ("Can't recognize ...", error level 9009) and its third has reg's writes and
# deletes end with 1, having done nothing. What the helpers of medium_lib.sh
# answer must be what the real Wine answers, and what they write must be
# there when read back with it.
. "$(dirname "$0")/medium_lib.sh"
own_display || exit 1
prepare_prefix
real_wine=$WINE
key='HKCU\Software\KorvalLostStart'
state="$WORK/lossy"
rm -rf "$state"
mkdir -p "$state"

lossy="$WORK/lossy-wine"
cat >"$lossy" <<'LOSSY'
#!/usr/bin/env bash
# The start's count per command line (and per batch text), kept without a
# process of its own: a lost start ends well within the second by which the
# helpers know one.
bat="$WINEPREFIX/drive_c/medium-test.bat"
text="$*"
[ "${1:-}" = cmd ] && [ -f "$bat" ] && { IFS= read -r -d '' batch <"$bat"; text="$text${batch:-}"; }
text=${text//[^A-Za-z0-9]/_}
key="${text:0:160}-${#text}"
count=0
[ -f "$LOSSY_STATE/$key" ] && read -r count <"$LOSSY_STATE/$key"
count=$((count + 1))
echo "$count" >"$LOSSY_STATE/$key"
[ "$count" = 1 ] && exit 1
if [ "${1:-}" = cmd ] && [ "${3:-}" = 'C:\medium-test.bat' ] && [ "$count" -le 3 ]; then
  if [ "$count" = 2 ]; then
    sed 's/^reg /regx /' "$bat"
  else
    sed -E 's/^reg (add|delete) .*$/cmd \/c exit 1\r/' "$bat"
  fi >"$WINEPREFIX/drive_c/lossy.bat"
  exec "$REAL_WINE" cmd /c 'C:\lossy.bat'
fi
exec "$REAL_WINE" "$@"
LOSSY
chmod +x "$lossy"
export LOSSY_STATE="$state" REAL_WINE="$real_wine"

# read_value <name>: the value's line as the real Wine reads it, or "none".
read_value() {
  local answer
  answer=$(WINE=$real_wine run_batch "@echo off" "reg query $key /v $1")
  sed -n "s/^    $1    REG_SZ    /REG_SZ /p" <<<"$answer" | grep . || echo none
}

WINE=$real_wine reg_write "$key" gone 'to be deleted' >/dev/null
WINE=$lossy
# What the helpers say of the starts they made again goes to a file of its
# own: the stress runs count such lines in the suite's log as Wine's.
said="$WORK/said.txt"
: >"$said"

# A value written, and one deleted: each read back with the real Wine.
reg_write "$key" path 'C:\Program Files\Korval\Mirelanta-4.0\..\..' 2>>"$said"
check_eq "reg_write: the value is there" 'REG_SZ C:\Program Files\Korval\Mirelanta-4.0\..\..' "$(read_value path)"
reg_remove "$key" gone 2>>"$said"
check_eq "reg_remove: the value is gone" none "$(read_value gone)"
# A query answers what is there, not the empty answer of a lost start.
answer=$(run_batch "@echo off" "reg query $key /v path" 2>>"$said")
check_has "run_batch: the query's answer" <(echo "$answer") '    path    REG_SZ    C:\Program Files\Korval'
# A program started directly, and one in the background, end as they would
# have without the lost start.
start_again_when_lost "$WORK/programs.txt" "$WINE" uninstaller --list 2>>"$said"
check_eq "start_again_when_lost: the program's exit code" 0 $?
start_in_background "$WORK" /dev/null cmd /c exit 7 2>>"$said"
wait "$BACKGROUND_PID"
check_eq "start_in_background: the program's exit code" 7 $?
# Each start made again is said.
check_eq "lost starts said" 2 "$(grep -c '^start lost: ' "$said")"
check_eq "batches run again said" 6 "$(grep -c '^medium: a start of the batch was lost (try [12] of 3)' "$said")"
check_eq "writes and deletes made again said" 2 "$(grep -c 'not read back\|still there' "$said")"

WINE=$real_wine
reg_remove "$key" '' >/dev/null
finish
