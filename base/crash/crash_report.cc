// The report itself: text, dump, box and follow-up.
//
// Everything here runs inside an exception filter, possibly with a damaged
// heap: texts are formatted with the run time's bounded formatter into fixed
// buffers, and every failure is silent.
#include "base/crashreport.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/debugout.h"
#include "base/entry_point.h"
#include "base/env.h"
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

// Nine reports per process: a report is made while the decremented counter
// stays above 0.
volatile LONG g_reports_left = 10;
uint32_t g_dump_mode = kDefaultDumpMode;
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
  vsnprintf(line, sizeof(line), format, args);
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
  vsnprintf(path + used, size - used, format, args);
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

// A fault inside dbghelp costs that one stack, not the report.
__attribute__((noinline)) void ShowStack(T_StackWalker* walker, HANDLE thread, const CONTEXT* context) {
  walker->ShowCallstack(thread, context);
}

void GuardedStack(T_StackWalker& walker, HANDLE thread, const CONTEXT* context) {
  __try {
    ShowStack(&walker, thread, context);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    CrashReportOutput("  (the stack walk faulted)\n");
  }
}

// Set while this thread makes a report: an exception raised by the report
// itself reaches the same guard's filter again.
thread_local bool t_reporting = false;

void FollowUp(uint32_t mode) {
  switch ((mode >> 8) & 0xFF) {
    case 1:
      ShellOpen(kSupportToolAddress);
      break;
    case 3: {
      char folder[kDumpPathSize];
      snprintf(folder, sizeof(folder), "%s", g_dump_path);
      char* slash = strrchr(folder, '\\');
      if (slash) *slash = '\0';
      ShellOpen(folder);
      break;
    }
    default:
      break;
  }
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
    snprintf(buffer, size, "\n------------ Exception %s ----------------\n", name);
    return;
  }
  if (code == 0xC0000005 && record->NumberParameters == 2 && record->ExceptionInformation[0] <= 1) {
    const uint64_t address = record->ExceptionInformation[1];
    snprintf(buffer, size, "\n------------ Exception ACCESS_VIOLATION %s 0x%x%08x ----------------\n",
             record->ExceptionInformation[0] == 0 ? "read from" : "write to",
             static_cast<unsigned>(address >> 32), static_cast<unsigned>(address));
    return;
  }
  snprintf(buffer, size, "\n------------ Exception 0x%x ----------------\n", static_cast<unsigned>(code));
}

void FormatDumpPath(char* path, size_t size, const char* folder, const char* executable,
                    uint64_t version, int64_t local_seconds) {
  if (size == 0) return;
  path[0] = '\0';
  if (folder) Append(path, size, "%s", folder);

  char name[MAX_PATH] = "Unkown";
  const char* slash = executable ? strrchr(executable, '\\') : nullptr;
  if (slash) {
    snprintf(name, sizeof(name), "%s", slash + 1);
    char* dot = strrchr(name, '.');
    if (dot) *dot = '\0';
  }
  Append(path, size, "\\%s", name);

  char version_text[64];
  FormatModuleVersion(version, version_text, sizeof(version_text));
  Append(path, size, "%s", version_text);

  // The seconds already count local wall-clock time as if it were UTC:
  // breaking them down as UTC gives that local time back unchanged.
  const time_t seconds = static_cast<time_t>(local_seconds);
  char when[64] = "";
  const struct tm* parts = gmtime(&seconds);
  if (parts) strftime(when, sizeof(when), "-%Y-%m-%d--%H-%M-%S", parts);
  Append(path, size, "%s", when);
  Append(path, size, ".dmp");
}

void FormatBoxText(char* buffer, size_t size, const char* executable, uint64_t version, DWORD code) {
  const char* slash = executable ? strrchr(executable, '\\') : nullptr;
  const char* name = slash ? slash + 1 : "Unkown";
  char help[sizeof(kHelpText) + sizeof(kSupportAddress)];
  snprintf(help, sizeof(help), "%s%s", kHelpText, kSupportAddress);
  snprintf(buffer, size, "\n--- %s (%d.%d.%d.%d)  Exception 0x%x ---\n\n%s", name,
           static_cast<int>((version >> 48) & 0xFFFF), static_cast<int>((version >> 32) & 0xFFFF),
           static_cast<int>((version >> 16) & 0xFFFF), static_cast<int>(version & 0xFFFF),
           static_cast<unsigned>(code), help);
}

const char* LatestDumpPath() { return g_dump_path; }

void SetShellOpen(ShellOpenFunction open) { g_shell_open = open; }

LONG ReportInMode(EXCEPTION_POINTERS* pointers, uint32_t dump_mode) {
  if (t_reporting) {
    // The guard's handler takes over and the report in progress is given
    // up; a second report (and box) for the reporter's own fault would help
    // nobody.
    t_reporting = false;
    char line[200];
    snprintf(line, sizeof(line), "\n------------ Exception 0x%x inside the crash report ----------------\n",
             pointers && pointers->ExceptionRecord ? static_cast<unsigned>(pointers->ExceptionRecord->ExceptionCode)
                                                   : 0u);
    CrashReportOutput(line);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  struct Reporting {
    Reporting() { t_reporting = true; }
    ~Reporting() { t_reporting = false; }
  } reporting;
  ReportWalker walker;
  g_dump_mode = dump_mode;
  WriteExceptionReport(walker, pointers);

  const LONG left = InterlockedDecrement(&g_reports_left);
  if (left <= 0) return EXCEPTION_CONTINUE_SEARCH;
  const bool first = left == 9;

  char executable[MAX_PATH];
  ExecutablePath(executable, sizeof(executable));
  const DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
  char text[kLineSize];
  FormatBoxText(text, sizeof(text), executable, GetModuleFileVersion(executable), code);

  if (first) SaveCrashDump(walker, pointers, false);
  if ((dump_mode & 0xFF) != 2) {
    auto message_box = BIND_ENTRY_POINT(SystemDll("user32.dll"), MessageBoxA);
    const int answer =
        message_box ? message_box(nullptr, text, kBoxTitle, MB_SYSTEMMODAL | MB_ICONERROR | MB_OKCANCEL) : IDCANCEL;
    if (answer == IDOK && (first || SaveCrashDump(walker, pointers, true))) FollowUp(dump_mode);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace crash_internal

LONG ReportFatalException(EXCEPTION_POINTERS* pointers) {
  return ReportInMode(pointers, ReadDumpMode());
}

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
  char line[kLineSize];
  if (pointers && pointers->ExceptionRecord) {
    ExceptionHeader(pointers->ExceptionRecord, line, sizeof(line));
    CrashReportOutput(line);
  }
  const DWORD current = GetCurrentThreadId();
  Output("### Crash-Thread 0x%x: ###\n", static_cast<unsigned>(current));
  GuardedStack(walker, GetCurrentThread(), pointers ? pointers->ContextRecord : nullptr);

  T_FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (snapshot.valid()) {
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
      if (entry.th32OwnerProcessID != process || entry.th32ThreadID == current) continue;
      T_Handle thread(OpenThread(THREAD_ALL_ACCESS, FALSE, entry.th32ThreadID));
      if (!thread) continue;
      Output("\n\n### Thread 0x%x: ###\n", static_cast<unsigned>(entry.th32ThreadID));
      GuardedStack(walker, thread.get(), nullptr);
    }
  }
  CrashReportOutput("---\n\n");
}

bool SaveCrashDump(T_StackWalker& /*walker*/, EXCEPTION_POINTERS* pointers, bool ask) {
  const uint32_t mode = ask ? (g_dump_mode & 0xFF) : 2;
  BuildDumpPath(g_dump_path, sizeof(g_dump_path));
  if (mode == 0) return true;
  if (mode != 2) {
    char file[kDumpPathSize];
    snprintf(file, sizeof(file), "%.259s", g_dump_path);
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
    snprintf(g_dump_path, sizeof(g_dump_path), "%s", file);
  }
  char line[kDumpPathSize];
  snprintf(line, sizeof(line), "Write Dump-File: %s\n\n", g_dump_path);
  CrashReportOutput(line);
  WriteMiniDump(g_dump_path, pointers);
  return true;
}
