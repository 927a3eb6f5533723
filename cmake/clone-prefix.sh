#!/bin/sh
# Makes a Wine prefix as a copy of a ready one (whose programs have all
# ended): Wine's own libraries (about 700 MB that no test changes: what a
# test puts into the system folder is a new file there) become hard links to
# the template's, everything else is copied.
# Usage: clone-prefix.sh TEMPLATE PREFIX   (PREFIX is made anew)
set -e
template=$1
prefix=$2
rm -rf "$prefix"
mkdir -p "$prefix"
system="drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs"
excludes=""
for dir in $system; do excludes="$excludes --exclude=./$dir"; done
# shellcheck disable=SC2086
tar -C "$template" $excludes -cf - . | tar -C "$prefix" -xf -
for dir in $system; do
  if [ -d "$template/$dir" ]; then cp -al "$template/$dir" "$prefix/$dir"; fi
done
