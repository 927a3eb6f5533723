// The crash reporter.
//
// When a structured exception reaches an entry guard (seh.h), the guard's
// filter hands it to ReportFatalExceptionNoText. The reporter writes a text
// report with the call stacks of every thread, writes a minidump into the
// user's application-data folder under "Korval\CrashReport", shows the
// fatal-error box and takes a follow-up action, all steered by the registry
// value DumpMode under "Software\Korval" (HKCU, then HKLM, then HKLM's 32-bit
// view; 2 when none holds it):
//   low byte 0      the box offers no dump
//   low byte 2      silent: no box; only the first report's automatic dump
//   low byte other  OK in the box opens a save dialog for the dump
//   second byte 1   after OK: open the support tool's download address
//   second byte 3   after OK: open the dump's folder
// At most nine exceptions are reported per process; the first always writes
// its dump without asking. Later ones only get their text report and are
// passed on. No process-wide handler is installed, and every deliverable has
// its own reporter state, except the count of reports: that one is the
// process's, shared by every copy of the reporter in it and kept across
// loads and unloads of the DLLs that carry one (a small named section the
// first report makes, whose one handle stays open until the process ends).
//
// Threads: one report is made at a time. The first thread to enter the
// reporter makes it (an interlocked exchange on the reporting thread's id);
// a thread whose exception arrives meanwhile waits in its filter until that
// report is done (its box closed included) and then adds only its own text
// block - header, its stack, "---" - with no box and no dump, counting as
// one of the nine. An exception raised by the report itself ends that
// report and runs the guard's handler. A stack overflow is reported from a
// thread made for the report while the overflowed thread waits, since it
// has no stack left for a walk. Lines are formatted by the product's own
// engine (format.h), which allocates nothing and takes no lock.
#ifndef BASE_CRASHREPORT_H
#define BASE_CRASHREPORT_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

class T_StackWalker;

// The whole report. 1 (run the guard's handler) while reports are made, 0
// (pass the exception on) once nine have been made. Fit as an exception
// filter.
LONG ReportFatalException(EXCEPTION_POINTERS* pointers);
// The same; the entry that the guards' filters call.
LONG ReportFatalExceptionNoText(EXCEPTION_POINTERS* pointers);

// DumpMode as described above.
uint32_t ReadDumpMode();

// The text report: a header by the exception code, the crashing thread's
// stack, then every other thread's stack.
void WriteExceptionReport(T_StackWalker& walker, EXCEPTION_POINTERS* pointers);
// Builds the dump path and writes the dump, asking with a save dialog where
// the mode says so (without `ask` the mode counts as 2). True when the dump
// is written or nothing was to be written; false when the dialog was
// cancelled.
bool SaveCrashDump(T_StackWalker& walker, EXCEPTION_POINTERS* pointers, bool ask);
// Writes a minidump of the process to `path` (dbghelp loaded at run time).
// Failures are silent.
void WriteMiniDump(const char* path, EXCEPTION_POINTERS* pointers);

// The fixed file version of a module's version resource, most significant
// word first (major, minor, build, revision); 0 without one.
uint64_t GetModuleFileVersion(const char* path);
// "-major_minor_build_revision-" for a version other than 0, else the empty
// text (always terminated, cut to the size).
void FormatModuleVersion(uint64_t version, char* buffer, size_t size);

// Where every line of the report goes: null sends them to the debugger
// output. The protocol writer installs itself through SetCrashReportOutput
// (protocol.h).
using CrashReportOutputRoutine = void (*)(const char* text);
void SetCrashReportOutputRoutine(CrashReportOutputRoutine routine);
void CrashReportOutput(const char* text);

#endif  // BASE_CRASHREPORT_H
