// The plug-in's one lock: an unnamed Win32 mutex, made at static
// initialisation and closed at exit. Renders and initialisation wait for it
// at most kAvxBusyWait and answer busy when it stays taken; other work waits
// without limit.
#ifndef AVID_AVX_MUTEX_H
#define AVID_AVX_MUTEX_H

#include <windows.h>

#include "base/thread_annotations.h"

namespace avid_ns {

constexpr DWORD kAvxBusyWait = 2000;

class CAPABILITY("mutex") T_AvxMutex {
 public:
  T_AvxMutex() : handle_(CreateMutexA(nullptr, FALSE, nullptr)) {}
  ~T_AvxMutex() {
    if (handle_) CloseHandle(handle_);
  }
  T_AvxMutex(const T_AvxMutex&) = delete;
  T_AvxMutex& operator=(const T_AvxMutex&) = delete;

  // Waits at most `milliseconds` (INFINITE: no limit). False when the wait
  // timed out or there is no mutex. A mutex that a thread left behind when it
  // ended is taken over.
  bool Enter(DWORD milliseconds) TRY_ACQUIRE(true) {
    if (!handle_) return false;
    const DWORD result = WaitForSingleObject(handle_, milliseconds);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  }
  void Leave() RELEASE() { ReleaseMutex(handle_); }

 private:
  HANDLE handle_;
};

extern T_AvxMutex gAvxMutex;

// The mutex as one operation holds it. A structured exception may leave a
// guarded operation without running the destructors of the frames it skips:
// the operation keeps its holder outside the guard, which releases what is
// still held.
class T_AvxHold {
 public:
  T_AvxHold() = default;
  ~T_AvxHold() { LeaveAll(); }
  T_AvxHold(const T_AvxHold&) = delete;
  T_AvxHold& operator=(const T_AvxHold&) = delete;

  bool Enter(DWORD milliseconds) TRY_ACQUIRE(true, gAvxMutex) {
    if (!gAvxMutex.Enter(milliseconds)) return false;
    ++levels_;
    return true;
  }
  void Leave() RELEASE(gAvxMutex) NO_THREAD_SAFETY_ANALYSIS {
    if (levels_ <= 0) return;
    --levels_;
    gAvxMutex.Leave();
  }
  void LeaveAll() NO_THREAD_SAFETY_ANALYSIS {
    while (levels_ > 0) Leave();
  }

 private:
  int levels_ = 0;
};

}  // namespace avid_ns

#endif  // AVID_AVX_MUTEX_H
