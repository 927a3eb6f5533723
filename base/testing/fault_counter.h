// Counts the access violations of the whole process while it lives, through
// a vectored handler: it sees each fault first, also one that a guard of
// ours then swallows, and lets the search go on.
#ifndef BASE_TESTING_FAULT_COUNTER_H
#define BASE_TESTING_FAULT_COUNTER_H

#include <windows.h>

namespace base_testing {

class FaultCounter {
 public:
  FaultCounter() : handler_(AddVectoredExceptionHandler(1, &Count)) { faults_ = 0; }
  ~FaultCounter() { RemoveVectoredExceptionHandler(handler_); }
  FaultCounter(const FaultCounter&) = delete;
  FaultCounter& operator=(const FaultCounter&) = delete;

  // Since the newest counter was made.
  static int Faults() { return faults_; }

 private:
  static LONG CALLBACK Count(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) faults_ = faults_ + 1;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static inline volatile int faults_ = 0;
  void* handler_;
};

}  // namespace base_testing

#endif  // BASE_TESTING_FAULT_COUNTER_H
