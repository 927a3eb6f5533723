#include "base/seh.h"

#include "base/crashreport.h"

namespace seh_ns {
namespace {

ExceptionFilter g_entryFilter = nullptr;

// clang's __try only sees faults raised inside functions called from the
// guarded block, never in code inlined into it: keep the work behind a real call.
__attribute__((noinline)) void CallWork(GuardedWork work, void* context) { work(context); }

// Keeps the code beside the decision of the caller's filter.
LONG FilterAndRecord(ExceptionFilter filter, EXCEPTION_POINTERS* pointers, DWORD* code) {
  *code = pointers->ExceptionRecord->ExceptionCode;
  return filter(pointers);
}

}  // namespace

LONG EntryExceptionFilter(EXCEPTION_POINTERS* pointers) {
  ExceptionFilter installed = g_entryFilter;
  return installed ? installed(pointers) : ReportFatalExceptionNoText(pointers);
}

ExceptionFilter SetEntryFilter(ExceptionFilter filter) {
  return reinterpret_cast<ExceptionFilter>(
      InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_entryFilter), reinterpret_cast<void*>(filter)));
}

bool RunGuarded(GuardedWork work, void* context, ExceptionFilter filter, DWORD* exceptionCode) {
  DWORD code = 0;
  bool completed = true;
  if (!filter) filter = EntryExceptionFilter;
  __try {
    CallWork(work, context);
  } __except (FilterAndRecord(filter, GetExceptionInformation(), &code)) {
    completed = false;
  }
  if (exceptionCode) *exceptionCode = completed ? 0 : code;
  return completed;
}

}  // namespace seh_ns
