// Structured-exception guard for entry points.
//
// Every exported entry point and every program's main function runs its work
// inside this guard. A structured exception raised by the work (an access
// violation, a C++ exception that nobody caught, ...) reaches the guard's filter;
// when the filter answers EXCEPTION_EXECUTE_HANDLER the guard returns false and
// the entry point answers its failure form. No process-wide handler is installed.
#ifndef BASE_SEH_H
#define BASE_SEH_H

#include <windows.h>

#include <utility>

namespace seh_ns {

// An exception filter: EXCEPTION_EXECUTE_HANDLER runs the guard's handler,
// EXCEPTION_CONTINUE_SEARCH passes the exception on.
using ExceptionFilter = LONG (*)(EXCEPTION_POINTERS* pointers);

// The filter every guard uses unless told otherwise: the deliverable's crash
// reporter (ReportFatalExceptionNoText, crashreport.h), or the filter put in
// its place with SetEntryFilter.
LONG EntryExceptionFilter(EXCEPTION_POINTERS* pointers);

// The filter of a program's main guard: the entry filter decides, and once
// it has taken the exception the process ends at once with exit code 1,
// inside the filter, before anything unwinds: the cleanups of the frames in
// between would run in a process whose state is no longer known.
LONG ReportAndEndProcess(EXCEPTION_POINTERS* pointers);

// Puts another filter in the crash reporter's place for every guard that
// uses the entry filter; answers the previous one. Null restores the crash
// reporter.
ExceptionFilter SetEntryFilter(ExceptionFilter filter);

using GuardedWork = void (*)(void* context);

// Runs work(context) inside __try/__except(filter). Answers true when the work
// returned normally, false when the filter chose the handler; *exceptionCode
// (optional) receives the exception code in that case, 0 otherwise.
bool RunGuarded(GuardedWork work, void* context, ExceptionFilter filter = EntryExceptionFilter,
                DWORD* exceptionCode = nullptr);

// The guard itself, with the caller's own filter (not null) and no crash
// reporter behind it, for libraries below the reporter. Answers as RunGuarded.
bool RunGuardedWith(GuardedWork work, void* context, ExceptionFilter filter,
                    DWORD* exceptionCode = nullptr);

// A filter for work that reads memory it was handed and may find unreadable:
// the handler runs for an access violation, a guard page and a page that
// could not be brought in; every other exception passes on.
LONG MemoryReadFilter(EXCEPTION_POINTERS* pointers);

// True when all `size` bytes from `bytes` can be read now. Pages that are not
// committed, forbid reading or carry a guard (a thread's stack growth) answer
// false without being touched; the rest are read under MemoryReadFilter, so a
// page released meanwhile answers false too. Null answers false; a size of 0
// answers true for any other pointer.
bool ReadableBytes(const void* bytes, size_t size);

// Convenience form for any callable: Guarded([&] { ... }).
template <class F>
bool Guarded(F&& work, ExceptionFilter filter = EntryExceptionFilter, DWORD* exceptionCode = nullptr) {
  using Fn = std::remove_reference_t<F>;
  return RunGuardedWith([](void* context) { (*static_cast<Fn*>(context))(); },
                        const_cast<void*>(static_cast<const void*>(&work)),
                        filter != nullptr ? filter : EntryExceptionFilter, exceptionCode);
}

}  // namespace seh_ns

#endif  // BASE_SEH_H
