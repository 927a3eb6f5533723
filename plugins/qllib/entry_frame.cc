/*
 * Implements a lock over a critical section or a mutex that also counts, per thread, how often it
 * was entered. The count lives in a thread-local slot, which lets LeaveTo unwind a thread to an
 * earlier depth and AssertHeld check ownership. Two small functions write log lines to the
 * debugger.
 */
#include "qllib/entry_frame.h"

#include <cstdint>
#include <cstdio>

#include "base/check.h"
#include "base/critsec.h"

namespace {

constexpr DWORD kTryInterval = 10;

}  // namespace

T_EntryLock::T_EntryLock(Kind kind) { Make(kind); }

bool T_EntryLock::Make(Kind kind) {
  if (made()) return true;
  // A slot left from an earlier try is used again.
  if (depthSlot_ == TLS_OUT_OF_INDEXES) depthSlot_ = TlsAlloc();
  if (depthSlot_ == TLS_OUT_OF_INDEXES) return false;
  if (kind == kMutex) mutex_ = CreateMutexA(nullptr, FALSE, nullptr);
  else section_ = NewCriticalSection();
  return made();
}

void T_EntryLock::Free() {
  FreeCriticalSection(section_);
  section_ = nullptr;
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
  if (depthSlot_ != TLS_OUT_OF_INDEXES) TlsFree(depthSlot_);
  depthSlot_ = TLS_OUT_OF_INDEXES;
}

int T_EntryLock::Depth() const {
  if (depthSlot_ == TLS_OUT_OF_INDEXES) return 0;
  // A new slot reads as null in each thread, which gives depth 0 without any setup.
  return static_cast<int>(reinterpret_cast<intptr_t>(TlsGetValue(depthSlot_)));
}

void T_EntryLock::SetDepth(int depth) const {
  if (depthSlot_ != TLS_OUT_OF_INDEXES) TlsSetValue(depthSlot_, reinterpret_cast<void*>(static_cast<intptr_t>(depth)));
}

void T_EntryLock::Enter() {
  if (section_) {
    EnterCriticalSection(section_);
  } else if (mutex_) {
    // A mutex that a thread left behind when it ended is taken over.
    WaitForSingleObject(mutex_, INFINITE);
  } else {
    return;
  }
  SetDepth(Depth() + 1);
}

bool T_EntryLock::TryEnter(DWORD milliseconds) {
  bool entered = false;
  if (mutex_) {
    const DWORD result = WaitForSingleObject(mutex_, milliseconds);
    entered = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  } else if (section_ && milliseconds == INFINITE) {
    EnterCriticalSection(section_);
    entered = true;
  } else if (section_) {
    const DWORD start = GetTickCount();
    // The section is tried at least once, even with 0 milliseconds. With 25, tries fall at about
    // 0, 10, 20 and 30 at the earliest. The unsigned difference stays right when the tick count
    // wraps.
    while (!(entered = TryEnterCriticalSection(section_) != FALSE) && GetTickCount() - start < milliseconds)
      Sleep(kTryInterval);
  } else {
    return true;
  }
  if (entered) SetDepth(Depth() + 1);
  return entered;
}

void T_EntryLock::Leave() {
  const int depth = Depth();
  // A thread that has not entered releases nothing, so a surplus Leave is harmless.
  if (depth <= 0) return;
  SetDepth(depth - 1);
  if (section_) LeaveCriticalSection(section_);
  else if (mutex_) ReleaseMutex(mutex_);
}

// Going from depth 3 to 1 leaves twice; at or below the given depth nothing happens.
void T_EntryLock::LeaveTo(int depth) NO_THREAD_SAFETY_ANALYSIS {
  while (Depth() > depth) Leave();
}

void T_EntryLock::AssertHeld() const {
  // Without a lock nothing is held, so nothing can be checked.
  BASE_DCHECK(!made() || Depth() > 0);
}

void WriteEntryLog(const char* line) { OutputDebugStringA(line); }

void LogEntryException(const char* what) {
  char text[160];
  snprintf(text, sizeof(text), "Mirelanta: %s exception\n", what);
  WriteEntryLog(text);
}
