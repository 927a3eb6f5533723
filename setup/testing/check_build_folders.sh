#!/usr/bin/env bash
# No shipped file names a folder of the machine that built it: the same
# commit built in two folders gives the same binaries, and a user's crash
# text shows no build machine's path. Every file of the medium is searched
# for each folder given as bytes, in ASCII and in UTF-16 (little-endian, as
# Windows keeps its texts), with its slashes and as a Windows program sees it
# (backslashes, as on Wine's Z: drive).
# Usage: check_build_folders.sh MEDIUM FOLDER...
set -uo pipefail
medium=$1
shift
if [ -z "$(find "$medium" -type f -print -quit 2>/dev/null)" ]; then
  echo "no files in $medium"
  exit 1
fi

# A Perl pattern of the bytes of a text (standard input) in the given
# encoding, each byte written \xHH.
byte_pattern() {
  iconv -f UTF-8 -t "$1" | od -An -v -tx1 | tr -s ' \n' '\n' | sed -n 's/^\(..\)$/\\x\1/p' | tr -d '\n'
}

fail=0
for folder in "$@"; do
  for spelling in "$folder" "${folder//\//\\}"; do
    for encoding in UTF-8 UTF-16LE; do
      pattern=$(printf '%s' "$spelling" | byte_pattern "$encoding")
      found=$(LC_ALL=C grep -rlaP -- "$pattern" "$medium")
      if [ -n "$found" ]; then
        echo "FAIL: $(wc -l <<<"$found") file(s) of the medium hold \"$spelling\" in $encoding:"
        sed "s|^$medium/|  |" <<<"$found"
        fail=1
      else
        echo "ok: no file holds \"$spelling\" in $encoding"
      fi
    done
  done
done
exit "$fail"
