#!/usr/bin/env bash
# Starts a display through start-xvfb.sh over a stand-in for Xvfb that, as
# the real server does, writes its lock file and socket a moment after it
# started, under sh and bash (the scripts that source it use both): the
# display is taken, and nothing is said on the error output while the lock
# is not there yet. Usage: start-xvfb-test.sh START_XVFB_SH
set -uo pipefail
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A display number no server and no other run holds now.
n=""
for candidate in $(seq 900 999); do
  if [ ! -e "/tmp/.X11-unix/X$candidate" ] && [ ! -e "/tmp/.X$candidate-lock" ]; then
    n=$candidate
    break
  fi
done
[ -n "$n" ] || { echo "no free display number from 900 to 999"; exit 1; }

mkdir -p "$dir/bin"
cat >"$dir/bin/Xvfb" <<'FAKE'
#!/bin/sh
# The stand-in: ":N" first; the lock names this process, as Xvfb's does.
n=${1#:}
trap 'rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"; exit 0' TERM INT
sleep 0.4
mkdir -p /tmp/.X11-unix
printf '%10d\n' $$ >"/tmp/.X$n-lock"
: >"/tmp/.X11-unix/X$n"
while :; do sleep 0.1; done
FAKE
chmod +x "$dir/bin/Xvfb"

failures=0
for shell in sh bash; do
  PATH="$dir/bin:$PATH" "$shell" -c '. "$1"; start_xvfb "$2" "$2" || exit 9; echo "$DISPLAY $XVFB_PID"; kill "$XVFB_PID"' \
    start "$script" "$n" >"$dir/out" 2>"$dir/err" </dev/null
  code=$?
  # The stand-in has ended and taken its files along.
  for _ in $(seq 1 50); do [ -e "/tmp/.X$n-lock" ] || break; sleep 0.1; done
  if [ "$code" != 0 ]; then
    echo "$shell: no display started (exit $code)"
    failures=$((failures + 1))
  elif ! grep -qx ":$n [0-9][0-9]*" "$dir/out"; then
    echo "$shell: display and server not named: $(cat "$dir/out")"
    failures=$((failures + 1))
  fi
  if [ -s "$dir/err" ]; then
    echo "$shell: said on the error output: $(cat "$dir/err")"
    failures=$((failures + 1))
  fi
done
rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
[ "$failures" = 0 ] && echo "display started quietly under sh and bash"
exit "$failures"
