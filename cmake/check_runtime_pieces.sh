#!/bin/bash
# check_runtime_pieces.sh <nm> <file listing the DLLs> <control DLL>
#
# No DLL of the build may link a piece of the static runtime that takes a
# process resource at its first use and never gives it back: a host that
# loads and frees the DLL over and over runs out (see
# base/runtime/module_runtime.cc). The pieces are known by symbols that the
# linker copies into a DLL only with them; each DLL's own symbol table tells.
# The control DLL makes one string stream and must be caught, so that a
# symbol table that no longer tells (a stripped DLL, a runtime that renamed
# its pieces) fails the check instead of passing everything.
set -u
nm=$1
list=$2
control=$3

# symbol|piece|what it takes and keeps
pieces='_ZNSt6locale13_S_initializeEv|the locale of every stream and string stream|the threading library'"'"'s once
_ZNSt8ios_base4InitC1Ev|the standard streams (cout, cerr)|the threading library'"'"'s once, through the locale
pthread_once|the threading library'"'"'s once|a per-thread record (a thread handle and an event) and a TLS index
pthread_self|the threading library'"'"'s thread records|a per-thread record (a thread handle and an event) and a TLS index
pthread_key_create|the threading library'"'"'s keys|keys, a per-thread record and a TLS index
pthread_create|the threading library'"'"'s threads (std::thread)|a per-thread record and a TLS index
pthread_cond_wait|the threading library'"'"'s condition variables (std::condition_variable)|a per-thread record and a TLS index
nanosleep|the threading library'"'"'s sleep (std::this_thread::sleep_for)|a per-thread record and a TLS index
__emutls_get_address|emulated thread-local data (thread_local of the runtime, std::call_once)|a key of the threading library and a TLS index
__once_proxy|std::call_once|emulated thread-local data: a key of the threading library and a TLS index'

# The pieces a DLL links, one line each, in the order of the table.
pieces_of() {
  "$nm" --defined-only "$1" 2>/dev/null |
    awk -v table="$pieces" '
      BEGIN {
        count = split(table, rows, "\n")
        for (i = 1; i <= count; i++) {
          split(rows[i], field, "|")
          row[field[1]] = i
          text[i] = field[2] " (" field[1] "): takes " field[3]
        }
      }
      ($NF in row) { seen[row[$NF]] = 1 }
      END { for (i = 1; i <= count; i++) if (i in seen) print text[i] }'
}

failed=0
count=0
while IFS= read -r dll; do
  [ -n "$dll" ] || continue
  count=$((count + 1))
  if [ ! -f "$dll" ]; then
    echo "missing: $dll (build it first)"
    failed=1
    continue
  fi
  found=$(pieces_of "$dll")
  if [ -n "$found" ]; then
    echo "$dll links what an unload does not give back:"
    sed 's/^/  /' <<<"$found"
    failed=1
  fi
done <"$list"

found=$(pieces_of "$control")
if [ -z "$found" ]; then
  echo "the control DLL $control makes a string stream, yet no piece was found in it: the check sees nothing"
  failed=1
else
  echo "control: $(basename "$control") is caught:"
  sed 's/^/  /' <<<"$found"
fi

echo "$count DLLs checked"
exit "$failed"
