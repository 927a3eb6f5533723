// The entry frame every host plug-in runs its exports and host callbacks in:
// the plug-in's one lock around its binding of the support library, and the
// guard that keeps a fault inside the plug-in.
//
// The lock counts the levels each thread holds. A structured exception leaves
// a guarded entry without running the destructors of the frames it skips, so
// the scopes that entered the lock there never leave it; the guard knows how
// many levels the thread held when the entry began and leaves the rest. The
// thread-safety analysis sees every level as an ordinary acquire and release:
// data names the lock (GUARDED_BY), and the binding is reached only through a
// function that REQUIRES it.
//
// What differs between the hosts is given as values: how long a bounded enter
// waits (TryEnter), whether the lock is a critical section or a mutex (a
// thread that ended while holding a mutex leaves it to the next waiter), and
// the code a faulting entry answers.
#ifndef QLLIB_ENTRY_FRAME_H
#define QLLIB_ENTRY_FRAME_H

#include <windows.h>

#include "base/outside_call.h"
#include "base/seh.h"
#include "base/thread_annotations.h"

class CAPABILITY("plug-in lock") T_EntryLock {
 public:
  enum Kind { kCriticalSection, kMutex };
  // Made at once.
  explicit T_EntryLock(Kind kind = kCriticalSection);
  // Made later with Make: a lock whose life is not the object's (made at
  // process attach, freed at process detach).
  enum Deferred { kDeferred };
  constexpr explicit T_EntryLock(Deferred) {}
  ~T_EntryLock() { Free(); }
  T_EntryLock(const T_EntryLock&) = delete;
  T_EntryLock& operator=(const T_EntryLock&) = delete;

  // Makes the lock when there is none; false when that failed (entering then
  // does nothing and every bounded enter succeeds).
  bool Make(Kind kind = kCriticalSection);
  void Free();
  bool made() const { return section_ != nullptr || mutex_ != nullptr; }

  void Enter() ACQUIRE();
  // Enters within `milliseconds`: a mutex is waited for, a critical section
  // tried every 10 ms (INFINITE waits as Enter does). False when the lock
  // stayed taken.
  bool TryEnter(DWORD milliseconds) TRY_ACQUIRE(true);
  // A level more than the thread holds is ignored: after a fault, scopes the
  // guard already left for may still try to leave.
  void Leave() RELEASE();
  // Tells the analysis that the calling thread holds the lock where it cannot
  // see the enter (a callback, a lambda run by a guard).
  // Debug builds check the thread's levels.
  void AssertHeld() const ASSERT_CAPABILITY(this);
  // Tells the analysis that the calling thread is the only one running the
  // plug-in's code (the loader's process detach), so the lock's data may be
  // used without entering: a thread that ended holding the lock would hang
  // an enter there.
  void AssumeAlone() const ASSERT_CAPABILITY(this) {}

  // The levels the calling thread holds, and leaving down to such a count.
  int Depth() const;
  void LeaveTo(int depth);

 private:
  void SetDepth(int depth) const;

  CRITICAL_SECTION* section_ = nullptr;
  HANDLE mutex_ = nullptr;
  DWORD depthSlot_ = TLS_OUT_OF_INDEXES;
};

// One level of the lock for a scope.
class SCOPED_CAPABILITY T_EntryLockScope {
 public:
  explicit T_EntryLockScope(T_EntryLock& lock) ACQUIRE(lock) : lock_(lock) { lock_.Enter(); }
  ~T_EntryLockScope() RELEASE() { lock_.Leave(); }
  T_EntryLockScope(const T_EntryLockScope&) = delete;
  T_EntryLockScope& operator=(const T_EntryLockScope&) = delete;

 private:
  T_EntryLock& lock_;
};

// The one way the frame and the plug-ins' entries write to the debugger
// output: a whole line as given, and "Mirelanta: <what> exception\n".
void WriteEntryLog(const char* line);
void LogEntryException(const char* what);

// Runs an entry's work inside the structured-exception guard (the crash
// reporter behind it). A fault leaves the levels of `lock` the work still
// held, runs `onFault` and answers `faultCode`.
//
// A C++ exception is no fault, and none leaves an entry: one that the work
// has no catch of its own for ends here, inside the guard, before it could
// reach the guard's filter, which would take it for one (a crash report and
// a dump for our own std::bad_alloc, and after nine of them the process's
// end). That is a host's C++ exception, taken at its call and thrown on in
// our form (seh_ns::CallOutside), logged as "Mirelanta: host C++
// exception", and any exception of ours, logged as "Mirelanta: C++
// exception". The levels are left as after a fault and the entry answers
// `faultCode`, without a crash report.
template <class Result, class Work, class OnFault>
Result GuardedEntryWith(T_EntryLock& lock, Result faultCode, Work&& work, OnFault&& onFault) {
  const int depth = lock.Depth();
  Result result = faultCode;
  const char* raised = nullptr;
  if (!seh_ns::Guarded([&] {
        try {
          result = work();
        } catch (const seh_ns::T_OutsideException&) {
          raised = "host C++";
        } catch (...) {
          raised = "C++";
        }
      })) {
    lock.LeaveTo(depth);
    onFault();
    return faultCode;
  }
  if (raised) {
    lock.LeaveTo(depth);
    LogEntryException(raised);
    return faultCode;
  }
  return result;
}

// The same, writing `faultLine` (when given) to the debugger output on a fault.
template <class Result, class Work>
Result GuardedEntry(T_EntryLock& lock, Result faultCode, Work&& work, const char* faultLine = nullptr) {
  return GuardedEntryWith(lock, faultCode, work, [faultLine] {
    if (faultLine) WriteEntryLog(faultLine);
  });
}

#endif  // QLLIB_ENTRY_FRAME_H
