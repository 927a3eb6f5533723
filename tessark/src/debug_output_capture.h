// Test support: what the framework writes to the debugger output.
// OutputDebugStringA raises DBG_PRINTEXCEPTION_C in the calling process with
// the text's length (terminator included) and address; a vectored handler
// sees it before anyone else.
#ifndef TESSARK_DEBUG_OUTPUT_CAPTURE_H_
#define TESSARK_DEBUG_OUTPUT_CAPTURE_H_

#include <windows.h>

#include <string>
#include <vector>

namespace Korval::Tessark {

class DebugOutputCapture {
 public:
  DebugOutputCapture() {
    InitializeCriticalSection(&lock_);
    active_ = this;
    handler_ = AddVectoredExceptionHandler(1, Handler);
  }
  ~DebugOutputCapture() {
    RemoveVectoredExceptionHandler(handler_);
    active_ = nullptr;
    DeleteCriticalSection(&lock_);
  }
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  // The texts written since the last call, one per OutputDebugStringA.
  std::vector<std::string> Take() {
    EnterCriticalSection(&lock_);
    std::vector<std::string> texts;
    texts.swap(texts_);
    LeaveCriticalSection(&lock_);
    return texts;
  }

 private:
  static LONG CALLBACK Handler(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    DebugOutputCapture* self = active_;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 && self != nullptr) {
      const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
      const size_t length = record->ExceptionInformation[0];
      EnterCriticalSection(&self->lock_);
      self->texts_.emplace_back(text, length ? length - 1 : 0);
      LeaveCriticalSection(&self->lock_);
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  static inline DebugOutputCapture* active_ = nullptr;
  CRITICAL_SECTION lock_;
  void* handler_ = nullptr;
  std::vector<std::string> texts_;
};

}  // namespace Korval::Tessark

#endif  // TESSARK_DEBUG_OUTPUT_CAPTURE_H_
