#!/usr/bin/env bash
# Compares the export table of a DLL with the list of its interface
# (NAMES_FILE, one name a line, "#" lines are comments): the DLL must export
# every listed name and nothing else.
# Usage: check_export_table.sh OBJDUMP DLL NAMES_FILE
set -euo pipefail
objdump=$1
dll=$2
names=$3

expected=$(mktemp)
actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT

grep -v '^#' "$names" | sed '/^$/d' | sort >"$expected"
# The name pointer table lists one "[ n] name" line per exported name.
"$objdump" -p "$dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' |
  sort >"$actual"

unexpected=$(comm -13 "$expected" "$actual")
missing=$(comm -23 "$expected" "$actual")
if [ -n "$unexpected" ]; then
  echo "exported but not listed:"
  echo "$unexpected"
  exit 1
fi
if [ -n "$missing" ]; then
  echo "listed but not exported ($(echo "$missing" | wc -l) names):"
  echo "$missing"
  exit 1
fi
echo "export table of $(basename "$dll") matches its $(wc -l <"$expected") listed names"
