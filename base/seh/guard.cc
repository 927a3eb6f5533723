// The guard itself. It knows no crash reporter, so the libraries below the
// reporter (the format engine) can read doubtful memory through it.
#include "base/seh.h"

namespace seh_ns {
namespace {

// clang's __try only sees faults raised inside functions called from the
// guarded block, never in code inlined into it: keep the work behind a real call.
__attribute__((noinline)) void CallWork(GuardedWork work, void* context) { work(context); }

// Keeps the code beside the decision of the caller's filter.
LONG FilterAndRecord(ExceptionFilter filter, EXCEPTION_POINTERS* pointers, DWORD* code) {
  *code = pointers->ExceptionRecord->ExceptionCode;
  return filter(pointers);
}

}  // namespace

bool RunGuardedWith(GuardedWork work, void* context, ExceptionFilter filter, DWORD* exceptionCode) {
  DWORD code = 0;
  bool completed = true;
  __try {
    CallWork(work, context);
  } __except (FilterAndRecord(filter, GetExceptionInformation(), &code)) {
    completed = false;
  }
  if (exceptionCode) *exceptionCode = completed ? 0 : code;
  return completed;
}

LONG MemoryReadFilter(EXCEPTION_POINTERS* pointers) {
  switch (pointers->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_GUARD_PAGE:
    case EXCEPTION_IN_PAGE_ERROR:
      return EXCEPTION_EXECUTE_HANDLER;
    default:
      return EXCEPTION_CONTINUE_SEARCH;
  }
}

}  // namespace seh_ns
