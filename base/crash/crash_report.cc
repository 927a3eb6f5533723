// The report itself: text, dump, box and follow-up.
//
// Everything here runs inside an exception filter, possibly with a damaged
// heap or a lock held by the faulting code: texts are formatted by the
// product's own engine (format.h), which allocates nothing and takes no lock,
// into fixed buffers, and every failure is silent.
#include "base/crashreport.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdarg>
#include <cstring>

#include "base/debugout.h"
#include "base/entry_point.h"
#include "base/env.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/registry.h"
#include "base/stackwalker.h"
#include "base/timeutil.h"
#include "crash_internal.h"

namespace crash_internal {
const char kSupportToolAddress[] = "https://www.korval.example/support/korval-protocolfinder";
}  // namespace crash_internal

namespace {

using namespace crash_internal;

constexpr size_t kLineSize = 2000;

// The system's dialogs, folders and shell are bound when a report needs
// them (SystemDll): every program and library with an entry guard carries
// the reporter, and most of them never load these DLLs otherwise.
constexpr uint32_t kDefaultDumpMode = 2;
constexpr char kSupportAddress[] = "support@korval.example";
constexpr char kHelpText[] =
    "For solving this problem:\nPress the 'OK' button for saving a Dump-File.\n\n"
    "Please note: You must send the protocol-file and the dump-file to Korval.\n\n";

// Nine reports per process: a report is made while the reports left, after
// this one is taken, stay above 0. The count is the process's, not this
// copy's: every DLL of the product carries a reporter of its own, and a host
// that loads, faults and frees one again and again would otherwise get a
// dump per load without end. It lives in a small named section keyed by the
// process id, made by the first report of the process; the handle of the
// copy that made it stays open for the process's life (the one object the
// reporter leaves behind, and only once it has reported), every other copy
// closes its own at once. Without the section this copy counts alone.
constexpr LONG kReports = 10;
volatile LONG g_reports_left = kReports;

// Takes one report from the process's count; the reports left after it.
LONG TakeReport() {
  char name[64];
  FormatStringN(name, sizeof(name), "Local\\Korval.CrashReports.%u", static_cast<unsigned>(GetCurrentProcessId()));
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name);
  if (!section) return InterlockedDecrement(&g_reports_left);
  const bool made_here = GetLastError() != ERROR_ALREADY_EXISTS;
  // Kept for the process's life when this copy made it (see above).
  T_Handle closed_later(made_here ? nullptr : section);
  void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(LONG));
  if (!view) return InterlockedDecrement(&g_reports_left);
  // The section starts zeroed: it counts the reports taken, and stops
  // counting once none are left.
  auto* taken = static_cast<volatile LONG*>(view);
  LONG before = *taken;
  for (;;) {
    const LONG next = before < kReports ? before + 1 : before;
    const LONG seen = InterlockedCompareExchange(taken, next, before);
    if (seen == before) break;
    before = seen;
  }
  UnmapViewOfFile(view);
  return kReports - 1 - before;
}
uint32_t g_dump_mode = kDefaultDumpMode;
// The id of the thread whose exception is being reported, 0 while none is:
// the first thread to set it makes the report, every later one waits.
volatile LONG g_reporting_thread = 0;
char g_dump_path[kDumpPathSize];
CrashReportOutputRoutine g_output = nullptr;
ShellOpenFunction g_shell_open = nullptr;

class ReportWalker : public T_StackWalker {
 public:
  ReportWalker()
      : T_StackWalker(kWalkerAllOptions, nullptr, GetCurrentProcessId(), GetCurrentProcess()) {}

 protected:
  void OnOutput(const char* text) override { CrashReportOutput(text); }
};

void Output(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  FormatStringNV(line, sizeof(line), format, args);
  va_end(args);
  CrashReportOutput(line);
}

bool ReadModeFrom(HKEY root, REGSAM view, uint32_t* mode) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, kDumpModeKey, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  RegistryKey key(opened);
  DWORD type = 0, value = 0, size = sizeof(value);
  if (RegQueryValueExA(key.get(), "DumpMode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value) || value == 0xFFFFFFFF) {
    return false;
  }
  *mode = value;
  return true;
}

void ExecutablePath(char* path, size_t size) {
  const DWORD n = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
  if (n == 0 || n >= size) path[0] = '\0';
}

void Append(char* path, size_t size, const char* format, ...) {
  const size_t used = strnlen(path, size);
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  FormatStringNV(path + used, size - used, format, args);
  va_end(args);
}

void BuildDumpPath(char* path, size_t size) {
  char folder[MAX_PATH] = "";
  auto folder_path = BIND_ENTRY_POINT(SystemDll("shell32.dll"), SHGetFolderPathA);
  const bool have_folder =
      folder_path && SUCCEEDED(folder_path(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder));
  if (have_folder) {
    Append(folder, sizeof(folder), "\\Korval\\CrashReport");
    IDL_MakeDirPath(folder);
  }
  char executable[MAX_PATH];
  ExecutablePath(executable, sizeof(executable));
  FormatDumpPath(path, size, have_folder ? folder : nullptr, executable,
                 GetModuleFileVersion(executable), IDL_LocalTimeSeconds());
}

void ShellOpen(const char* target) {
  if (g_shell_open) {
    g_shell_open(target);
    return;
  }
  auto execute = BIND_ENTRY_POINT(SystemDll("shell32.dll"), ShellExecuteA);
  if (execute) execute(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

void FollowUp(uint32_t mode) {
  switch ((mode >> 8) & 0xFF) {
    case 1:
      ShellOpen(kSupportToolAddress);
      break;
    case 3: {
      char folder[kDumpPathSize];
      FormatStringN(folder, sizeof(folder), "%s", g_dump_path);
      char* slash = strrchr(folder, '\\');
      if (slash) *slash = '\0';
      ShellOpen(folder);
      break;
    }
    default:
      break;
  }
}

// "\n------------ Exception 0x%x inside the crash report ---...": the report
// in progress is given up and the guard's handler takes over; a second
// report (and box) for the reporter's own fault would help nobody.
LONG ReportersOwnFault(EXCEPTION_POINTERS* pointers, DWORD crash_thread) {
  Output("\n------------ Exception 0x%x inside the crash report ----------------\n",
         pointers && pointers->ExceptionRecord ? static_cast<unsigned>(pointers->ExceptionRecord->ExceptionCode)
                                               : 0u);
  InterlockedCompareExchange(&g_reporting_thread, 0, static_cast<LONG>(crash_thread));
  return EXCEPTION_EXECUTE_HANDLER;
}

// The header and the crashing thread's stack, from the exception's context.
void WriteCrashThread(T_StackWalker& walker, EXCEPTION_POINTERS* pointers, DWORD thread_id, HANDLE thread) {
  char line[kLineSize];
  if (pointers && pointers->ExceptionRecord) {
    ExceptionHeader(pointers->ExceptionRecord, line, sizeof(line));
    CrashReportOutput(line);
  }
  Output("### Crash-Thread 0x%x: ###\n", static_cast<unsigned>(thread_id));
  walker.ShowCallstack(thread, pointers ? pointers->ContextRecord : nullptr);
}

// Every thread of the process but the crashing one and the one reporting
// (the same unless the report runs on a thread of its own).
void WriteOtherThreads(T_StackWalker& walker, DWORD crash_thread) {
  T_FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.valid()) return;
  const DWORD process = GetCurrentProcessId();
  const DWORD reporting = GetCurrentThreadId();
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == crash_thread ||
        entry.th32ThreadID == reporting) {
      continue;
    }
    T_Handle thread(OpenThread(THREAD_ALL_ACCESS, FALSE, entry.th32ThreadID));
    if (!thread) continue;
    Output("\n\n### Thread 0x%x: ###\n", static_cast<unsigned>(entry.th32ThreadID));
    walker.ShowCallstack(thread.get(), nullptr);
  }
}

// The whole report for an exception of `crash_thread`, made while this
// process's reporter belongs to it.
LONG FirstReport(EXCEPTION_POINTERS* pointers, uint32_t dump_mode, DWORD crash_thread, HANDLE thread) {
  ReportWalker walker;
  if (dump_mode == kDumpModeFromRegistry) dump_mode = ReadDumpMode();
  g_dump_mode = dump_mode;
  WriteCrashThread(walker, pointers, crash_thread, thread);
  WriteOtherThreads(walker, crash_thread);
  CrashReportOutput("---\n\n");

  const LONG left = TakeReport();
  if (left <= 0) return EXCEPTION_CONTINUE_SEARCH;
  const bool first = left == 9;

  char executable[MAX_PATH];
  ExecutablePath(executable, sizeof(executable));
  const DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
  char text[kLineSize];
  FormatBoxText(text, sizeof(text), executable, GetModuleFileVersion(executable), code);

  if (first) SaveDump(walker, pointers, false, crash_thread);
  if ((dump_mode & 0xFF) != 2) {
    auto message_box = BIND_ENTRY_POINT(SystemDll("user32.dll"), MessageBoxA);
    const int answer =
        message_box ? message_box(nullptr, text, kBoxTitle, MB_SYSTEMMODAL | MB_ICONERROR | MB_OKCANCEL) : IDCANCEL;
    if (answer == IDOK && (first || SaveDump(walker, pointers, true, crash_thread))) FollowUp(dump_mode);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

// A thread that faulted while another one's report was made adds its own
// block to the text: that report's dump and box stood for both.
LONG JoinedReport(EXCEPTION_POINTERS* pointers, DWORD crash_thread, HANDLE thread) {
  ReportWalker walker;
  WriteCrashThread(walker, pointers, crash_thread, thread);
  CrashReportOutput("---\n\n");
  return TakeReport() <= 0 ? EXCEPTION_CONTINUE_SEARCH : EXCEPTION_EXECUTE_HANDLER;
}

bool ThreadEnded(DWORD id) {
  T_Handle thread(OpenThread(SYNCHRONIZE, FALSE, id));
  return !thread || WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
}

LONG Report(EXCEPTION_POINTERS* pointers, uint32_t dump_mode, DWORD crash_thread, HANDLE thread) {
  const LONG self = static_cast<LONG>(crash_thread);
  LONG owner = InterlockedCompareExchange(&g_reporting_thread, self, 0);
  // An exception raised by the report itself reaches the same guard's
  // filter again.
  if (owner == self) return ReportersOwnFault(pointers, crash_thread);
  const bool joined = owner != 0;
  while (owner != 0) {
    Sleep(10);
    // A reporting thread that ended without giving the reporter back (the
    // system ended it) would hold every later fault for ever.
    if (ThreadEnded(static_cast<DWORD>(owner))) InterlockedCompareExchange(&g_reporting_thread, 0, owner);
    owner = InterlockedCompareExchange(&g_reporting_thread, self, 0);
  }
  const LONG result = joined ? JoinedReport(pointers, crash_thread, thread)
                             : FirstReport(pointers, dump_mode, crash_thread, thread);
  InterlockedExchange(&g_reporting_thread, 0);
  return result;
}

// A thread whose stack overflowed has no room left for a walk (nor for a
// dialog): its report is made on a thread of its own while it waits.
struct FreshThreadReport {
  EXCEPTION_POINTERS* pointers;
  uint32_t dump_mode;
  DWORD crash_thread;
  HANDLE thread;
  LONG result;
};

__attribute__((noinline)) void CallFreshThreadReport(FreshThreadReport* job) {
  job->result = Report(job->pointers, job->dump_mode, job->crash_thread, job->thread);
}

// Nobody's guard stands on the fresh thread: a fault in its report ends
// the report here, as the reporter's own fault would on the crashing thread.
void GuardedFreshThreadReport(FreshThreadReport* job) {
  __try {
    CallFreshThreadReport(job);
  } __except (job->result = ReportersOwnFault(GetExceptionInformation(), job->crash_thread)) {
  }
}

DWORD WINAPI FreshReportThread(void* context) {
  auto* job = static_cast<FreshThreadReport*>(context);
  T_Handle crash_thread(OpenThread(THREAD_ALL_ACCESS, FALSE, job->crash_thread));
  job->thread = crash_thread.get();
  GuardedFreshThreadReport(job);
  return 0;
}

LONG ReportFromFreshThread(EXCEPTION_POINTERS* pointers, uint32_t dump_mode) {
  FreshThreadReport job{pointers, dump_mode, GetCurrentThreadId(), nullptr, EXCEPTION_CONTINUE_SEARCH};
  T_Handle reporter(CreateThread(nullptr, 0, FreshReportThread, &job, 0, nullptr));
  // Without a thread no report can be made: the exception is passed on.
  if (!reporter) return EXCEPTION_CONTINUE_SEARCH;
  WaitForSingleObject(reporter.get(), INFINITE);
  return job.result;
}

}  // namespace

namespace crash_internal {

void ExceptionHeader(const EXCEPTION_RECORD* record, char* buffer, size_t size) {
  const DWORD code = record->ExceptionCode;
  const char* name = nullptr;
  switch (code) {
    case 0x80000003: name = "BREAK-POINT"; break;
    case 0xC000001D: name = "ILLEGAL-INSTRUCTION"; break;
    case 0xC0000094: name = "INTEGER-DIVIDE-BY-ZERO"; break;
    case 0xC00000FD: name = "STACK-OVERFLOW"; break;
    default: break;
  }
  if (name) {
    FormatStringN(buffer, size, "\n------------ Exception %s ----------------\n", name);
    return;
  }
  if (code == 0xC0000005 && record->NumberParameters == 2 && record->ExceptionInformation[0] <= 1) {
    const uint64_t address = record->ExceptionInformation[1];
    FormatStringN(buffer, size, "\n------------ Exception ACCESS_VIOLATION %s 0x%x%08x ----------------\n",
                  record->ExceptionInformation[0] == 0 ? "read from" : "write to",
                  static_cast<unsigned>(address >> 32), static_cast<unsigned>(address));
    return;
  }
  FormatStringN(buffer, size, "\n------------ Exception 0x%x ----------------\n", static_cast<unsigned>(code));
}

void FormatDumpPath(char* path, size_t size, const char* folder, const char* executable,
                    uint64_t version, int64_t local_seconds) {
  if (size == 0) return;
  path[0] = '\0';
  if (folder) Append(path, size, "%s", folder);

  char name[MAX_PATH] = "Unkown";
  const char* slash = executable ? strrchr(executable, '\\') : nullptr;
  if (slash) {
    FormatStringN(name, sizeof(name), "%s", slash + 1);
    char* dot = strrchr(name, '.');
    if (dot) *dot = '\0';
  }
  Append(path, size, "\\%s", name);

  char version_text[64];
  FormatModuleVersion(version, version_text, sizeof(version_text));
  Append(path, size, "%s", version_text);

  // The seconds already count local wall-clock time as if it were UTC:
  // breaking them down as UTC gives that local time back unchanged. The
  // system's conversion takes no lock of the run time.
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
  constexpr int64_t kTicksPerSecond = 10000000LL;
  SYSTEMTIME parts;
  const int64_t since_1601 = local_seconds + kSecondsFrom1601To1970;
  if (since_1601 >= 0 && since_1601 <= INT64_MAX / kTicksPerSecond) {
    const uint64_t ticks = static_cast<uint64_t>(since_1601) * kTicksPerSecond;
    FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    if (FileTimeToSystemTime(&file_time, &parts)) {
      Append(path, size, "-%d-%02d-%02d--%02d-%02d-%02d", parts.wYear, parts.wMonth, parts.wDay, parts.wHour,
             parts.wMinute, parts.wSecond);
    }
  }
  Append(path, size, ".dmp");
}

void FormatBoxText(char* buffer, size_t size, const char* executable, uint64_t version, DWORD code) {
  const char* slash = executable ? strrchr(executable, '\\') : nullptr;
  const char* name = slash ? slash + 1 : "Unkown";
  FormatStringN(buffer, size, "\n--- %s (%d.%d.%d.%d)  Exception 0x%x ---\n\n%s%s", name,
                static_cast<int>((version >> 48) & 0xFFFF), static_cast<int>((version >> 32) & 0xFFFF),
                static_cast<int>((version >> 16) & 0xFFFF), static_cast<int>(version & 0xFFFF),
                static_cast<unsigned>(code), kHelpText, kSupportAddress);
}

const char* LatestDumpPath() { return g_dump_path; }

void SetShellOpen(ShellOpenFunction open) { g_shell_open = open; }

LONG ReportInMode(EXCEPTION_POINTERS* pointers, uint32_t dump_mode) {
  if (pointers && pointers->ExceptionRecord && pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    return ReportFromFreshThread(pointers, dump_mode);
  }
  return Report(pointers, dump_mode, GetCurrentThreadId(), GetCurrentThread());
}

bool SaveDump(T_StackWalker&, EXCEPTION_POINTERS* pointers, bool ask, DWORD crash_thread) {
  const uint32_t mode = ask ? (g_dump_mode & 0xFF) : 2;
  BuildDumpPath(g_dump_path, sizeof(g_dump_path));
  if (mode == 0) return true;
  if (mode != 2) {
    char file[kDumpPathSize];
    FormatStringN(file, sizeof(file), "%.259s", g_dump_path);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = nullptr;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrInitialDir = "";
    dialog.lpstrTitle = kSaveDialogTitle;
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
    auto save_file_name = BIND_ENTRY_POINT(SystemDll("comdlg32.dll"), GetSaveFileNameA);
    if (!save_file_name || !save_file_name(&dialog)) return false;
    FormatStringN(g_dump_path, sizeof(g_dump_path), "%s", file);
  }
  char line[kDumpPathSize];
  FormatStringN(line, sizeof(line), "Write Dump-File: %s\n\n", g_dump_path);
  CrashReportOutput(line);
  WriteThreadMiniDump(g_dump_path, pointers, crash_thread);
  return true;
}

}  // namespace crash_internal

LONG ReportFatalException(EXCEPTION_POINTERS* pointers) { return ReportInMode(pointers, kDumpModeFromRegistry); }

LONG ReportFatalExceptionNoText(EXCEPTION_POINTERS* pointers) { return ReportFatalException(pointers); }

uint32_t ReadDumpMode() {
  uint32_t mode = kDefaultDumpMode;
  if (ReadModeFrom(HKEY_CURRENT_USER, 0, &mode) || ReadModeFrom(HKEY_LOCAL_MACHINE, 0, &mode) ||
      ReadModeFrom(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, &mode)) {
    return mode;
  }
  return kDefaultDumpMode;
}

void SetCrashReportOutputRoutine(CrashReportOutputRoutine routine) { g_output = routine; }

void CrashReportOutput(const char* text) {
  CrashReportOutputRoutine routine = g_output;
  if (routine) {
    routine(text);
  } else {
    DebugPrintf("%s", text);
  }
}

void WriteExceptionReport(T_StackWalker& walker, EXCEPTION_POINTERS* pointers) {
  const DWORD current = GetCurrentThreadId();
  WriteCrashThread(walker, pointers, current, GetCurrentThread());
  WriteOtherThreads(walker, current);
  CrashReportOutput("---\n\n");
}

bool SaveCrashDump(T_StackWalker& walker, EXCEPTION_POINTERS* pointers, bool ask) {
  return SaveDump(walker, pointers, ask, GetCurrentThreadId());
}
