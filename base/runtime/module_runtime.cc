// What the statically linked runtime would otherwise take for good when a DLL
// loads: linked into every DLL of the build (cmake/module_runtime.cmake), so a
// host may load and free any of them as often as it likes.
//
// - Guarded function-local statics. The runtime's guard serialises their
//   first use through the threading library's once and mutex, which give
//   the calling thread a per-thread record and take a TLS index on first
//   use. The statically linked threading library never gives either back (its
//   process-detach cleanup does nothing), so each load of a DLL with such a
//   static in its start-up cost one TLS index for good, and a host ran out
//   after about a thousand loads. These guards instead wait on a slim
//   reader/writer lock and a condition variable, which are static data: there
//   is nothing to take and nothing to give back.
// - The exception runtime's emergency pool (about 73 KB), allocated by a
//   static initialiser and never freed; its own release function frees it
//   when the module's static objects end.
// - The exception runtime's per-thread record (the exceptions being handled,
//   the count of those thrown and not yet caught). The runtime keeps it in
//   emulated thread-local storage, which on a thread's first throw takes a
//   threading-library key and record and, through them, a TLS index, none of
//   them given back: a DLL that threw once while loaded cost its host one
//   TLS index for good. Here it is the compiler's own thread-local data,
//   which the system's loader gives each thread and takes back with the DLL.
//
// What cannot be given back here, no DLL may link (the test
// module_runtime_pieces reads each DLL's symbols): the locale of every stream
// and string stream, whose first use runs the threading library's once, and
// the threading library's once, thread records, keys, threads, condition
// variables and sleeps. Each gives the calling thread a record of the library
// (a duplicate of its handle and an event) under a TLS index of the library's
// own; neither is freed when the DLL goes, so a host lost one index and two
// handles at each load that did such work.
#include <windows.h>

#include <cstdint>

namespace __gnu_cxx {
// Weak: a DLL that throws nothing does not link the exception runtime, and
// naming the function must not pull the pool in only to free it.
void __freeres() noexcept __attribute__((weak));
}  // namespace __gnu_cxx

namespace {

// Byte 0 of a guard says "done" (the compiler's inline check reads it); byte 1
// says "in progress"; bytes 4 to 7 hold the initialising thread.
struct GuardBytes {
  uint8_t done;
  uint8_t in_progress;
  uint8_t unused[2];
  DWORD owner;
};
static_assert(sizeof(GuardBytes) == sizeof(int64_t), "a guard is 64 bits");

SRWLOCK g_guard_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_guard_done = CONDITION_VARIABLE_INIT;

GuardBytes* Bytes(int64_t* guard) { return reinterpret_cast<GuardBytes*>(guard); }

void EndInitialisation(int64_t* guard, bool done) {
  AcquireSRWLockExclusive(&g_guard_lock);
  GuardBytes* bytes = Bytes(guard);
  bytes->in_progress = 0;
  bytes->owner = 0;
  if (done) __atomic_store_n(&bytes->done, 1, __ATOMIC_RELEASE);
  ReleaseSRWLockExclusive(&g_guard_lock);
  WakeAllConditionVariable(&g_guard_done);
}

struct FreeRuntimeAtUnload {
  ~FreeRuntimeAtUnload() {
    if (&__gnu_cxx::__freeres != nullptr) __gnu_cxx::__freeres();
  }
} g_free_runtime_at_unload;

}  // namespace

namespace __cxxabiv1 {

// The exception runtime's layout of the record (its header is not public).
struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};

namespace {
// Zero at each thread's start, with no code to run.
thread_local __cxa_eh_globals t_eh_globals;
}  // namespace

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept { return &t_eh_globals; }

extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept { return &t_eh_globals; }

}  // namespace __cxxabiv1

// 1: the caller initialises the static and then calls release (or abort when
// its initialiser throws); 0: the static is initialised already.
extern "C" int __cxa_guard_acquire(int64_t* guard) {
  GuardBytes* bytes = Bytes(guard);
  if (__atomic_load_n(&bytes->done, __ATOMIC_ACQUIRE) != 0) return 0;
  AcquireSRWLockExclusive(&g_guard_lock);
  for (;;) {
    if (bytes->done != 0) {
      ReleaseSRWLockExclusive(&g_guard_lock);
      return 0;
    }
    if (bytes->in_progress == 0) {
      bytes->in_progress = 1;
      bytes->owner = GetCurrentThreadId();
      ReleaseSRWLockExclusive(&g_guard_lock);
      return 1;
    }
    // A static whose initialiser needs itself would wait here for ever.
    if (bytes->owner == GetCurrentThreadId()) __builtin_trap();
    SleepConditionVariableSRW(&g_guard_done, &g_guard_lock, INFINITE, 0);
  }
}

extern "C" void __cxa_guard_release(int64_t* guard) { EndInitialisation(guard, true); }

extern "C" void __cxa_guard_abort(int64_t* guard) { EndInitialisation(guard, false); }
