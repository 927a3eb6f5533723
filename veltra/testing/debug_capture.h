// Test support: collects what the library writes to the debugger output.
// OutputDebugStringA raises DBG_PRINTEXCEPTION_C in the calling process; a
// vectored handler sees it before anyone else.
#ifndef VELTRA_TESTING_DEBUG_CAPTURE_H_
#define VELTRA_TESTING_DEBUG_CAPTURE_H_

#include <windows.h>

#include <string>
#include <vector>

class DebugCapture {
 public:
  DebugCapture() {
    active_ = this;
    handler_ = AddVectoredExceptionHandler(1, Handler);
  }
  ~DebugCapture() {
    RemoveVectoredExceptionHandler(handler_);
    active_ = nullptr;
  }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Every piece written so far, joined, and then forgotten.
  std::string Take() {
    std::string all;
    for (const std::string& piece : pieces_) all += piece;
    pieces_.clear();
    return all;
  }
  const std::vector<std::string>& Pieces() const { return pieces_; }

 private:
  static LONG CALLBACK Handler(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 && active_) {
      const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
      const size_t length = record->ExceptionInformation[0];
      active_->pieces_.emplace_back(text, length ? length - 1 : 0);
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  static inline DebugCapture* active_ = nullptr;
  void* handler_ = nullptr;
  std::vector<std::string> pieces_;
};

#endif  // VELTRA_TESTING_DEBUG_CAPTURE_H_
