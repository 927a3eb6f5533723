#!/usr/bin/env bash
# Fails on a file write of the product that is not known to place its file
# whole. A file another program reads (a library, a link, a settings file,
# a dump) is written under a temporary name beside it and moved over the
# target in one step (IDL_CopyFile, IDL_WriteWholeFile, IDL_PlaceWholeFile of
# base/files.h), so that a process killed on the way never leaves half a
# file under its real name.
#
#   check_whole_files.sh ROOT BUILD  the product's sources below ROOT, as
#                                    the build says it ships them
#                                    (base/check/product_sources.py)
#   check_whole_files.sh --self-test a planted file: its unmarked writes must
#                                    be found, the marked one passed over
#
# Every call that can write a file is a site: fopen and _wfopen with a mode
# that is not a plain read ("r", "rb"; a mode held in a variable counts as a
# write), CreateFile with write access, CopyFileA/W and CopyFileExA/W, and
# IPersistFile's Save (a path and a "remember" flag). A site passes when the call or one of the three lines
# above it holds a comment "whole-file:" saying how the file is placed whole,
# or why it may be written where it stands (a log appended to, the private
# folder of one run, a probe that writes nothing). Tests, test support,
# stand-ins and benchmarks are not the product: nothing shipped is built from
# them, so the build's list leaves them out, whatever they are named.
set -uo pipefail

# scan ROOT: the files named on standard input (relative to ROOT), each
# unmarked write as file:line: text.
scan() {
  local root=$1
  perl -e '
      my $root = $ARGV[0];
      while (my $shown = <STDIN>) {
        chomp $shown;
        open(my $in, "<", "$root/$shown") or die "cannot read $shown\n";
        my @lines = <$in>;
        close($in);
        for (my $i = 0; $i < @lines; $i++) {
          my $line = $lines[$i];
          next if $line =~ m{^\s*//};
          next unless $line =~ /fopen|CreateFile|CopyFile|Save/;
          # The call with what follows it up to its end (calls span lines).
          my $call = join("", @lines[$i .. ($i + 4 < $#lines ? $i + 4 : $#lines)]);
          $call =~ s/;.*//s;
          my $write = 0;
          if ($line =~ /\b_?w?fopen\s*\(/) {
            my ($mode) = $call =~ /\b_?w?fopen\s*\((?:[^()]|\([^()]*\))*?,\s*(L?"[^"]*"|[^)]*)\)/s;
            $write = !defined($mode) || $mode !~ /^L?"rb?"$/;
          } elsif ($line =~ /\bCreateFile[AW]?\s*\(/) {
            $write = $call =~ /GENERIC_WRITE|GENERIC_ALL|FILE_APPEND_DATA|FILE_WRITE_DATA/;
          } elsif ($line =~ /\bCopyFile(Ex)?[AW]\s*\(/ ||
                   $line =~ /->\s*Save\s*\(/ && $call =~ /->\s*Save\s*\([^,()]*,\s*(TRUE|FALSE)\s*\)/) {
            $write = 1;
          }
          next unless $write;
          my $from = $i - 3 < 0 ? 0 : $i - 3;
          next if join("", @lines[$from .. $i]) =~ m{//.*whole-file:};
          printf "%s:%d: %s", $shown, $i + 1, $line;
        }
      }
    ' "$root"
}

if [ "${1:-}" = --self-test ]; then
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/lib"
  cat >"$tree/lib/writer.cc" <<'EOF'
void Read() { FILE* in = fopen(path, "rb"); }
void Written() {
  FILE* out = fopen(path,
                    "wb");
}
void Marked() {
  // whole-file: a log, appended to where it stands
  FILE* log = fopen(path, "ab");
}
void Moved() { HANDLE h = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr); }
void Mode(const char* mode) { FILE* any = fopen(path, mode); }
void Handle() {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
}
EOF
  found=$(echo lib/writer.cc | scan "$tree" | cut -d: -f1,2 | tr '\n' ' ')
  expected="lib/writer.cc:3 lib/writer.cc:11 lib/writer.cc:13 "
  if [ "$found" != "$expected" ]; then
    echo "whole-file check: the planted file gave \"$found\", expected \"$expected\"" >&2
    exit 1
  fi
  echo "ok: the planted writes are found, the marked one is not"
  exit 0
fi

root=${1:?usage: check_whole_files.sh ROOT BUILD | --self-test}
build=${2:?usage: check_whole_files.sh ROOT BUILD | --self-test}
# The build's list of what it ships; none (or an empty one) fails the check.
files=$(python3 "$(dirname "$0")/../base/check/product_sources.py" --root "$root" --build "$build") || exit 1
sites=$(printf '%s\n' "$files" | scan "$root")
if [ -n "$sites" ]; then
  echo "File writes not known to place their file whole (see base/files.h; mark a site with"
  echo "a comment \"whole-file: ...\" saying how, or why it may write where it stands):"
  echo "$sites"
  exit 1
fi
echo "ok: every file write of the product places its file whole or says why not"
