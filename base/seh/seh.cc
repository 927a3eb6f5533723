/*
 * Supplies the default filter for guards that are given none: the installed entry filter, or the
 * crash reporter while nothing is installed. It is looked up when an exception arrives, so a
 * replacement also serves guards already running.
 */
#include "base/seh.h"

#include "base/crashreport.h"

namespace seh_ns {
namespace {

ExceptionFilter g_entryFilter = nullptr;

}  // namespace

LONG EntryExceptionFilter(EXCEPTION_POINTERS* pointers) {
  ExceptionFilter installed = g_entryFilter;
  return installed ? installed(pointers) : ReportFatalExceptionNoText(pointers);
}

LONG ReportAndEndProcess(EXCEPTION_POINTERS* pointers) {
  constexpr UINT kExitAfterException = 1;
  const LONG decision = EntryExceptionFilter(pointers);
  // Any other decision leaves the process alive and is handed back to the system's search.
  if (decision == EXCEPTION_EXECUTE_HANDLER) TerminateProcess(GetCurrentProcess(), kExitAfterException);
  return decision;
}

ExceptionFilter SetEntryFilter(ExceptionFilter filter) {
  return reinterpret_cast<ExceptionFilter>(
      InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_entryFilter), reinterpret_cast<void*>(filter)));
}

bool RunGuarded(GuardedWork work, void* context, ExceptionFilter filter, DWORD* exceptionCode) {
  return RunGuardedWith(work, context, filter ? filter : EntryExceptionFilter, exceptionCode);
}

}  // namespace seh_ns
