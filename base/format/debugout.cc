// Debugger output under one process-wide lock.
#include "base/debugout.h"

#include <windows.h>

#include <new>

#include "base/format.h"
#include "base/thread_annotations.h"

namespace {

// The critical section that keeps each text whole, with the one buffer that
// every text is formatted in. It is made exactly once, by whichever thread
// comes first, and kept for the life of the process: DebugPrintf may still
// run from other objects' destructors and from library detach code, after
// static destructors would have removed it.
class CAPABILITY("debug output lock") DebugOutput {
 public:
  static DebugOutput& Get() {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    alignas(DebugOutput) static unsigned char storage[sizeof(DebugOutput)];
    InitOnceExecuteOnce(&once, &Create, storage, nullptr);
    return *reinterpret_cast<DebugOutput*>(storage);
  }

  void Enter() ACQUIRE() { EnterCriticalSection(&section_); }
  void Leave() RELEASE() { LeaveCriticalSection(&section_); }

  void Write(const char* format, va_list args) REQUIRES(this) {
    FormatStringNV(buffer_, sizeof buffer_, format, args);
    OutputDebugStringA(buffer_);
  }

 private:
  DebugOutput() { InitializeCriticalSection(&section_); }

  static BOOL CALLBACK Create(INIT_ONCE*, void* storage, void**) {
    new (storage) DebugOutput();
    return TRUE;
  }

  CRITICAL_SECTION section_;
  char buffer_[kDebugOutputBufferSize] GUARDED_BY(this);
};

class SCOPED_CAPABILITY DebugOutputHold {
 public:
  explicit DebugOutputHold(DebugOutput& output) ACQUIRE(output) : output_(output) { output_.Enter(); }
  ~DebugOutputHold() RELEASE() { output_.Leave(); }
  DebugOutputHold(const DebugOutputHold&) = delete;
  DebugOutputHold& operator=(const DebugOutputHold&) = delete;

 private:
  DebugOutput& output_;
};

}  // namespace

void DebugPrintfV(const char* format, va_list args) {
  DebugOutput& output = DebugOutput::Get();
  DebugOutputHold hold(output);
  output.Write(format, args);
}

void DebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebugPrintfV(format, args);
  va_end(args);
}
