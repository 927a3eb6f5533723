// Start and stop of the library, its version and the last error exports.
#include "core/library.h"

#include <new>
#include <vector>

#include "base/export_boundary.h"
#include "core/errors.h"
#include "core/root.h"
#include "veltra/veltra.h"

extern "C" const char* gb_VersionString =
    "$VER: veltra1 1.42.21  (c) Korval, all rights reserved (14.12.2026)";

namespace database {
namespace {

int32_t g_use_count = 0;
// Uses of the shared library's entry: 1 while it is loaded, 0 when the
// library is linked statically.
int32_t g_own_uses = 0;
int32_t g_debug_setting = 0;
void* g_module = nullptr;
// Library calls running, and whether a leave inside them waits for the
// outermost one to end.
int32_t g_call_depth = 0;
bool g_leave_waiting = false;
// What waits for the outermost call to end.
struct WaitingFree {
  void (*free)(void*);
  void* record;
};
std::vector<WaitingFree> g_waiting_frees;

// Destroy callbacks of a waiting tree may let go of more.
void RunWaitingFrees() {
  const int32_t error = LastPublicError();
  while (!g_waiting_frees.empty()) {
    const WaitingFree next = g_waiting_frees.back();
    g_waiting_frees.pop_back();
    next.free(next.record);
  }
  // The ended call's answer stands.
  SetLastPublicError(error);
}

// Builds the library; false (nothing raised) when any part of it failed.
bool BuildLibrary() {
  try {
    if (!InitDatabase()) return false;
    return true;
  } catch (...) {
    return false;
  }
}

// What a leave frees, for the count as it stands now.
void FreeForLeave() {
  if (g_use_count == 0) {
    CleanupDatabase();
  } else if (g_use_count == g_own_uses) {
    // The callers' last cleanup: the library stays built for the entry's own
    // use, but what it keeps for trees to come goes back (a caller that is
    // done with the tree would otherwise leave it held until the process
    // ends).
    TrimDatabase();
  }
}

}  // namespace

LibraryCall::LibraryCall() { ++g_call_depth; }

LibraryCall::~LibraryCall() {
  if (g_call_depth > 1) {
    --g_call_depth;
    return;
  }
  // Still counted as running: the calls that callbacks run from here make
  // must not run the frees again.
  if (!g_waiting_frees.empty()) RunWaitingFrees();
  --g_call_depth;
  if (!g_leave_waiting) return;
  // An Init made meanwhile keeps the library; the count decides now.
  g_leave_waiting = false;
  FreeForLeave();
}

void FreeAfterCalls(void (*free)(void*), void* record) {
  if (g_call_depth == 0) return free(record);
  g_waiting_frees.push_back({free, record});
}

int32_t UseCount() { return g_use_count; }
int32_t DebugSetting() { return g_debug_setting; }
void NoteOwnUse() { g_own_uses = 1; }
void SetModuleHandle(void* module) { g_module = module; }
void* ModuleHandle() { return g_module; }

}  // namespace database

using namespace database;

int Veltra_Init(void) {
  return seh_ns::PlainExport(0, [] {
    if (g_use_count++ > 0) return 1;
    // After a count that went below 0 the library may still stand.
    if (Root() != nullptr) return 1;
    return BuildLibrary() ? 1 : 0;
  });
}

void Veltra_Cleanup(void) {
  seh_ns::PlainExport([] {
    --g_use_count;
    // Called from a callback: the calls under way still stand on the tree.
    if (g_call_depth > 0) {
      g_leave_waiting = true;
      return;
    }
    FreeForLeave();
  });
}

int Veltra_Info_i(int what) {
  switch (what) {
    case 1:
      return kMajorVersion;
    case 2:
      return kBuildNumber;
    default:
      return 0;
  }
}

int Veltra_LastError(void) { return LastPublicError(); }

int Veltra_SetError_hi(Veltra_DriverHandle, int code) {
  SetLastPublicError(code);
  return code;
}

int Veltra_Debug(int value) {
  g_debug_setting = value;
  return value;
}
