// Parses its own command line, as the setup does, and checks the values that
// its CTest registration passes. Exits 0 only when every value is right.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/args.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  ++failures;
  DWORD written;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  WriteFile(err, "FAILED: ", 8, &written, nullptr);
  WriteFile(err, what, static_cast<DWORD>(strlen(what)), &written, nullptr);
  WriteFile(err, "\n", 1, &written, nullptr);
}

bool TextIs(int64_t slot, const char* expected) {
  return slot != 0 && strcmp(reinterpret_cast<const char*>(slot), expected) == 0;
}

}  // namespace

int main() {
  // Registered as: NAME=demo COUNT=0x10 DRY "two words" last
  int64_t slots[5] = {};
  T_ArgsResult* args =
      ArgsParseCommandLine("NAME/K,COUNT/K/N,DRY/S,QUIET/S,FILES/M", slots, sizeof(slots));
  Check(args != nullptr, "the command line parses");
  if (args == nullptr) return 1;

  Check(TextIs(slots[0], "demo"), "NAME is demo");
  Check(slots[1] != 0 && *reinterpret_cast<int64_t*>(slots[1]) == 16, "COUNT is 16");
  Check(slots[2] == 1, "DRY is set");
  Check(slots[3] == 0, "QUIET is not set");
  const char* const* files = reinterpret_cast<const char* const*>(slots[4]);
  Check(files != nullptr && TextIs(reinterpret_cast<int64_t>(files[0]), "two words"),
        "the quoted argument is one text");
  Check(files != nullptr && TextIs(reinterpret_cast<int64_t>(files[1]), "last"),
        "the last argument follows");
  Check(files != nullptr && files[2] == nullptr, "FILES holds two texts");
  ArgsFree(args);
  return failures == 0 ? 0 : 1;
}
