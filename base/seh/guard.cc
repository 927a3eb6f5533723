// The guard itself. It knows no crash reporter, so the libraries below the
// reporter (the format engine) can read doubtful memory through it.
#include "base/seh.h"

namespace seh_ns {
namespace {

// clang's __try only sees faults raised inside functions called from the
// guarded block, never in code inlined into it: keep the work behind a real call.
__attribute__((noinline)) void CallWork(GuardedWork work, void* context) { work(context); }

// The code this runtime raises a C++ exception with.
constexpr DWORD kCxxExceptionCode = 0x20474343;

struct GuardState {
  ExceptionFilter filter;
  DWORD code = 0;
  bool cxxTaken = false;  // the filter took a C++ exception
};

// Keeps the code beside the decision of the caller's filter. A C++ exception
// the filter takes is passed on to the C++ handler around the guard: the
// system's unwinding cannot run the C++ cleanups of the frames in between
// (it resumes at a null address after the first one), the C++ runtime's can.
LONG FilterAndRecord(GuardState* state, EXCEPTION_POINTERS* pointers) {
  state->code = pointers->ExceptionRecord->ExceptionCode;
  const LONG decision = state->filter(pointers);
  if (decision == EXCEPTION_EXECUTE_HANDLER && state->code == kCxxExceptionCode) {
    state->cxxTaken = true;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  return decision;
}

__attribute__((noinline)) bool RunUnderFilter(GuardedWork work, void* context, GuardState* state) {
  __try {
    CallWork(work, context);
  } __except (FilterAndRecord(state, GetExceptionInformation())) {
    return false;
  }
  return true;
}

}  // namespace

bool RunGuardedWith(GuardedWork work, void* context, ExceptionFilter filter, DWORD* exceptionCode) {
  GuardState state;
  state.filter = filter;
  bool completed = false;
  try {
    completed = RunUnderFilter(work, context, &state);
  } catch (...) {
    // Every C++ exception comes here once the filter has seen it; one the
    // filter did not take goes on to the handlers outside.
    if (!state.cxxTaken) throw;
    completed = false;
  }
  if (exceptionCode) *exceptionCode = completed ? 0 : state.code;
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
