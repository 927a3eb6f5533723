/*
 * Formats debug text and sends it to one process-wide observer or, when none is installed, to the
 * debugger. TracePrint borrows the observer through AcquireGlobalObserver and filters by level
 * bits before printing. The level can be set before an observer exists: it is remembered and
 * applied on installation. The observer pointer and that level are shared between threads under
 * one spin lock.
 */
#include "tessark/trace.h"

#include <cstdio>
#include <cstdlib>

#include "tessark/guards.h"
#include "trace_internal.h"

namespace Korval::Tessark {

namespace {

constexpr size_t kLineBufferSize = 2000;

// Guards gbObserverPrint and the remembered level. Constant-initialised, so
// it is free before any static initialiser runs.
volatile LONG gObserverLock = 0;
IObserverPrint* gbObserverPrint = nullptr;
uint32_t gRememberedLevel = 0;

void WriteDebugText(const char* text) { OutputDebugStringA(text); }

}  // namespace

void VDebugOutputF(const char* format, va_list arguments) {
  char buffer[kLineBufferSize];
  va_list again;
  // The first vsnprintf uses up the argument list, so the second pass on the heap needs its own
  // copy.
  va_copy(again, arguments);
  const int length = vsnprintf(buffer, sizeof buffer, format, arguments);
  // The returned length leaves out the terminating null, so 1999 characters still fit and 2000 go
  // to the heap.
  if (length < 0 || static_cast<size_t>(length) < sizeof buffer) {
    WriteDebugText(buffer);
  } else if (char* heap = static_cast<char*>(malloc(static_cast<size_t>(length) + 1))) {
    vsnprintf(heap, static_cast<size_t>(length) + 1, format, again);
    WriteDebugText(heap);
    free(heap);
  } else {
    WriteDebugText("VDebugOutputF: not enough mem!\n");
  }
  va_end(again);
}

void DebugOutputF(const char* format, ...) {
  if (format == nullptr) {
    WriteDebugText("\aDebugOutputF invalid pointer: format == NULL\n");
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  VDebugOutputF(format, arguments);
  va_end(arguments);
}

IObserverPrint* AcquireGlobalObserver() {
  TSpinLockGuard lock(&gObserverLock);
  // The reference is taken under the lock, so the observer cannot be detached and released between
  // the read and the AddRef. The caller must release it.
  if (gbObserverPrint != nullptr) gbObserverPrint->AddRef();
  return gbObserverPrint;
}

void TracePrint(uint32_t level, const SourceLocation* location, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The print runs outside the lock: a concurrent release cannot destroy the
  // observer while this reference holds it.
  IObserverPrint* observer = AcquireGlobalObserver();
  if (observer == nullptr) {
    VDebugOutputF(format, arguments);
  } else {
    // Level 0 is printed whatever the observer's mask; other levels need at least one bit in
    // common with it.
    if (level == 0 || (level & observer->GetLevel()) != 0) observer->VPrintF(level, location, format, arguments);
    observer->Release();
  }
  va_end(arguments);
}

uint32_t GetGlobalObserverLevel() {
  TSpinLockGuard lock(&gObserverLock);
  return gbObserverPrint != nullptr ? gbObserverPrint->GetLevel() : 0;
}

uint32_t SetGlobalObserverLevel(uint32_t level) {
  TSpinLockGuard lock(&gObserverLock);
  // Stored before the null check, so that a level set too early still reaches a later observer.
  gRememberedLevel = level;
  if (gbObserverPrint == nullptr) {
    WriteDebugText("Warn: SetGlobalObserverLevel gbObserverPrint == NULL\n");
    return 0;
  }
  const uint32_t old = gbObserverPrint->GetLevel();
  gbObserverPrint->SetLevel(level, 0xFF);
  return old;
}

void SetGlobalObserverLevelFromSystem() {
  DWORD value = 0;
  DWORD size = sizeof value;
  // Stays in force when the registry value is missing or not a DWORD. A value that is present but
  // unknown leaves errors only.
  uint32_t level = kTraceError | kTraceWarning;
  if (RegGetValueA(HKEY_CURRENT_USER, kObserverTypeKey, kObserverTypeValue, RRF_RT_REG_DWORD, nullptr, &value,
                   &size) == ERROR_SUCCESS) {
    DebugOutputF("Korval SetGlobalObserverLevelFromSystem: TessarkObserverType=%d\n", static_cast<int>(value));
    switch (value) {
      case 1:
        level = kTraceError | kTraceWarning;
        break;
      case 2:
        level = kTraceError | kTraceWarning | kTraceInfo;
        break;
      case 3:
        level = kTraceError | kTraceWarning | kTraceInfo | kTraceVerbose;
        break;
      default:
        level = kTraceError;
        break;
    }
  }
  SetGlobalObserverLevel(level);
}

bool HasGlobalObserver() {
  TSpinLockGuard lock(&gObserverLock);
  return gbObserverPrint != nullptr;
}

void InstallGlobalObserver(IObserverPrint* observer) {
  TSpinLockGuard lock(&gObserverLock);
  // No reference is added here, and observer must not be null once a level is remembered.
  gbObserverPrint = observer;
  if (gRememberedLevel != 0) observer->SetLevel(gRememberedLevel, 0xFF);
}

// Hands back the pointer without releasing it. A TracePrint already under way keeps its own
// reference.
IObserverPrint* DetachGlobalObserver() {
  TSpinLockGuard lock(&gObserverLock);
  IObserverPrint* observer = gbObserverPrint;
  gbObserverPrint = nullptr;
  return observer;
}

}  // namespace Korval::Tessark
