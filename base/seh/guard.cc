// The guard itself. It knows no crash reporter, so the libraries below the
// reporter (the format engine) can read doubtful memory through it.
#include "base/seh.h"
#include "base/export_boundary.h"

#include <cstdint>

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

namespace {

struct ReadProbe {
  const volatile unsigned char* bytes;
  size_t size;
};

void TouchEveryPage(void* context) {
  const auto* probe = static_cast<const ReadProbe*>(context);
  constexpr size_t kPage = 4096;
  for (size_t at = 0; at < probe->size; at += kPage) (void)probe->bytes[at];
  (void)probe->bytes[probe->size - 1];
}

// Every region the range crosses is committed and readable without a guard.
bool RegionsReadable(uintptr_t first, uintptr_t last) {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  uintptr_t at = first;
  for (;;) {
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof(region)) == 0) return false;
    if (region.State != MEM_COMMIT || (region.Protect & PAGE_GUARD) || !(region.Protect & kReadable)) return false;
    const uintptr_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (end == 0 || end > last) return true;  // the region reaches the last byte (or the top of memory)
    at = end;
  }
}

}  // namespace

bool ReadableBytes(const void* bytes, size_t size) {
  if (!bytes) return false;
  if (size == 0) return true;
  const uintptr_t first = reinterpret_cast<uintptr_t>(bytes);
  if (size - 1 > UINTPTR_MAX - first) return false;  // the range wraps around the address space
  if (!RegionsReadable(first, first + (size - 1))) return false;
  ReadProbe probe{static_cast<const volatile unsigned char*>(bytes), size};
  return RunGuardedWith(TouchEveryPage, &probe, MemoryReadFilter);
}

void LogWindowProcedureException() { OutputDebugStringA("window procedure: C++ exception\n"); }

void LogOperationException() { OutputDebugStringA("operation called from outside: C++ exception\n"); }

}  // namespace seh_ns
