// Debugger output under one process-wide lock.
#include "base/debugout.h"

#include <windows.h>

#include <new>

#include "base/format.h"

namespace {

// The critical section that keeps each text whole. It is made exactly once,
// by whichever thread comes first, and kept for the life of the process:
// DebugPrintf may still run from other objects' destructors and from library
// detach code, after static destructors would have removed it.
class DebugOutputSection {
 public:
  static DebugOutputSection& Get() {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    alignas(DebugOutputSection) static unsigned char storage[sizeof(DebugOutputSection)];
    InitOnceExecuteOnce(&once, &Create, storage, nullptr);
    return *reinterpret_cast<DebugOutputSection*>(storage);
  }

  CRITICAL_SECTION* section() { return &section_; }

 private:
  DebugOutputSection() { InitializeCriticalSection(&section_); }

  static BOOL CALLBACK Create(INIT_ONCE*, void* storage, void**) {
    new (storage) DebugOutputSection();
    return TRUE;
  }

  CRITICAL_SECTION section_;
};

class SectionHold {
 public:
  explicit SectionHold(CRITICAL_SECTION* section) : section_(section) { EnterCriticalSection(section_); }
  ~SectionHold() { LeaveCriticalSection(section_); }
  SectionHold(const SectionHold&) = delete;
  SectionHold& operator=(const SectionHold&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

char gDebugBuffer[kDebugOutputBufferSize];

}  // namespace

void DebugPrintfV(const char* format, va_list args) {
  SectionHold hold(DebugOutputSection::Get().section());
  FormatStringNV(gDebugBuffer, sizeof gDebugBuffer, format, args);
  OutputDebugStringA(gDebugBuffer);
}

void DebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebugPrintfV(format, args);
  va_end(args);
}
