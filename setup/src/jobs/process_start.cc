/*
 * Starts other programs on behalf of the setup, in two ways. ExecuteProcess starts a program with
 * the setup's own token and blocks until it ends. RunNonPriv tries up to three ways in a fixed
 * order, the shell's token, a token lowered to medium integrity, then ShellExecuteA, and stops at
 * the first that works without waiting for the program. The helpers report a failure to the
 * protocol and return false or null, so control falls through to the next way, and only when the
 * last one fails is the error passed to ReportShellExecuteError.
 */
#include "setup/process_start.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/entry_point.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "setup/shortcuts.h"

namespace setup_ns {
namespace {

// The access a token needs to be the primary token of a new process.
constexpr DWORD kPrimaryTokenAccess =
    TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID;
// Used both to open the setup's token and to duplicate it: TOKEN_ADJUST_DEFAULT lets the integrity
// level be set on the duplicate, TOKEN_ASSIGN_PRIMARY lets a process be started with it.
constexpr DWORD kOwnTokenAccess = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT;
// The start calls take at most this many characters for the command line and
// for the folder.
constexpr int kMaxWideText = 260;

// The quoted full path of the program.
std::string QuotedProgram(const char* folder, const char* file) {
  // The start calls get no separate program name, so they take it from the command line; without
  // the quotes a folder such as "C:\My App" would be cut at the space.
  return "\"" + JoinPath(folder, file) + "\"";
}

// Closes a process's handles as soon as it is started (nobody waits).
void ForgetProcess(const PROCESS_INFORMATION& process) {
  // Closing these handles does not end the process, it only gives up the setup's hold on it.
  T_Handle thread(process.hThread);
  T_Handle handle(process.hProcess);
}

// A security identifier of AllocateAndInitializeSid.
class SidHolder {
 public:
  SidHolder() = default;
  ~SidHolder() {
    if (sid_ != nullptr) FreeSid(sid_);
  }
  // A copy would free the same identifier twice.
  SidHolder(const SidHolder&) = delete;
  SidHolder& operator=(const SidHolder&) = delete;
  PSID* out() { return &sid_; }
  PSID get() const { return sid_; }

 private:
  PSID sid_ = nullptr;
};

// Starting another process with a primary token needs the quota privilege.
void EnableIncreaseQuotaPrivilege() {
  // A failure here is only reported: the caller goes on, and the start itself then shows whether
  // the privilege was needed.
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &raw)) {
    ProtocolPrintError("", "OpenProcessToken failed [Setup]\n");
    return;
  }
  T_Handle token(raw);
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, "SeIncreaseQuotaPrivilege", &privileges.Privileges[0].Luid)) {
    ProtocolPrintError("", "LookupPrivilegeValue failed\n");
    return;
  }
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) {
    ProtocolPrintError("", "AdjustTokenPrivileges failed\n");
    return;
  }
  // The call succeeds also when the token lacks the privilege.
  const DWORD error = GetLastError();
  if (error != ERROR_SUCCESS) ProtocolPrintError("", "EnablePrivileg failed err:%d\n", static_cast<int32_t>(error));
}

// The token of the user's shell, or null.
HANDLE OpenShellToken() {
  HWND shell = GetShellWindow();
  if (shell == nullptr) {
    ProtocolPrintError("", "GetShellWindow failed\n");
    return nullptr;
  }
  DWORD process_id = 0;
  GetWindowThreadProcessId(shell, &process_id);
  T_Handle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process_id));
  HANDLE token = nullptr;
  // TOKEN_DUPLICATE is enough, since the caller only makes a primary token from this one. The
  // token stays valid after the process handle closes here, and the caller must close it.
  if (!process || !OpenProcessToken(process.get(), TOKEN_DUPLICATE, &token)) {
    ProtocolPrintError("", "OpenProcessToken failed [Shell]\n");
    return nullptr;
  }
  return token;
}

// The length -1 makes the call convert the terminating null too, so it takes one of the 260
// places. With the two quotes, a path of more than 257 characters does not fit as a command; the
// call then returns 0 and the start by the shell's token fails.
bool ToWide(const std::string& text, wchar_t (&wide)[kMaxWideText]) {
  return MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, kMaxWideText) != 0;
}

// The first way: the program runs with the token of the shell, which the
// user started without elevation.
bool StartWithShellToken(const char* folder, const std::string& command) {
  EnableIncreaseQuotaPrivilege();
  // The shell's token does not change during a run.
  static const T_Handle shell_token(OpenShellToken());
  // The static is set on the first call only, so a failed opening is kept as well: later calls
  // come straight here and fail without asking the shell again.
  if (!shell_token) return false;
  HMODULE advapi = GetModuleHandleA("Advapi32.dll");
  const auto create_with_token = BIND_ENTRY_POINT(advapi, CreateProcessWithTokenW);
  if (create_with_token == nullptr) {
    ProtocolPrintError("", "CreateProcessWithTokenW not found\n");
    return false;
  }
  HANDLE raw = nullptr;
  if (!DuplicateTokenEx(shell_token.get(), kPrimaryTokenAccess, nullptr, SecurityImpersonation, TokenPrimary,
                        &raw)) {
    ProtocolPrintError("", "DuplicateTokenEx failed\n");
    return false;
  }
  T_Handle token(raw);
  wchar_t wide_command[kMaxWideText];
  wchar_t wide_folder[kMaxWideText];
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The checks run in this order so that the start sees only buffers that were filled completely.
  if (!ToWide(command, wide_command) || !ToWide(folder, wide_folder) ||
      !create_with_token(token.get(), 0, nullptr, wide_command, 0, nullptr, wide_folder, &startup, &process)) {
    ProtocolPrintError("", "CreateProcessWithToken failed\n");
    return false;
  }
  ForgetProcess(process);
  return true;
}

// The second way: the setup's own token lowered to medium integrity.
bool StartWithMediumIntegrity(const char* folder, const std::string& command) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), kOwnTokenAccess, &raw)) {
    ProtocolPrintError("", "GetToken: OpenProcessToken failed err=%d\n", static_cast<int32_t>(GetLastError()));
    return false;
  }
  T_Handle own(raw);
  // The first handle already belongs to own, so raw can be used again. The level is lowered on
  // this duplicate, and the setup's own token keeps its level.
  if (!DuplicateTokenEx(own.get(), kOwnTokenAccess, nullptr, SecurityIdentification, TokenPrimary, &raw)) {
    ProtocolPrintError("", "GetToken: DuplicateTokenEx failed err=%d\n", static_cast<int32_t>(GetLastError()));
    return false;
  }
  T_Handle token(raw);
  SID_IDENTIFIER_AUTHORITY label_authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
  SidHolder medium;
  // One subauthority under the label authority 16 gives S-1-16-8192, the medium level.
  if (!AllocateAndInitializeSid(&label_authority, 1, SECURITY_MANDATORY_MEDIUM_RID, 0, 0, 0, 0, 0, 0, 0,
                                medium.out())) {
    ProtocolPrintError("", "GetToken: AllocateAndInitializeSid failed err=%d\n",
                       static_cast<int32_t>(GetLastError()));
    return false;
  }
  TOKEN_MANDATORY_LABEL label = {};
  label.Label.Attributes = SE_GROUP_INTEGRITY;
  label.Label.Sid = medium.get();
  if (!SetTokenInformation(token.get(), TokenIntegrityLevel, &label,
                           sizeof(label) + GetLengthSid(medium.get()))) {
    ProtocolPrintError("", "GetToken: SetTokenInformation failed err=%d\n", static_cast<int32_t>(GetLastError()));
    return false;
  }
  // The start call takes a writable command line, hence a copy of the const text.
  std::string command_line = command;
  char desktop[] = "winsta0\\default";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.lpDesktop = desktop;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessAsUserA(token.get(), nullptr, command_line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                            nullptr, folder, &startup, &process)) {
    ProtocolPrintError("", "CreateLowProcess: CreateProcessAsUserA failed err=%d\n",
                       static_cast<int32_t>(GetLastError()));
    return false;
  }
  ForgetProcess(process);
  return true;
}

}  // namespace

// True means that the program was started and has ended; its exit code is not read. Null arguments
// count as none.
bool ExecuteProcess(SetupApplication&, const char* folder, const char* file, const char* arguments) {
  if (arguments == nullptr) arguments = "";
  ProtocolPrint("", "ExecuteProcess: (%s\\%s %s\n", folder, file, arguments);
  std::string command = QuotedProgram(folder, file);
  if (*arguments != '\0') command += std::string(" ") + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, folder, &startup,
                      &process)) {
    ProtocolPrintError("", "ExecuteProcess: CreateProcessA failed err=%d\n", static_cast<int32_t>(GetLastError()));
    return false;
  }
  T_Handle thread(process.hThread);
  T_Handle handle(process.hProcess);
  // There is no time limit, and the calling thread handles no window messages meanwhile. Only this
  // process is awaited, not those it may start itself.
  WaitForSingleObject(handle.get(), INFINITE);
  return true;
}

// Each way returns false only when it has created no process, so going on to the next cannot start
// the program twice.
void RunNonPriv(SetupApplication& app, const char* folder, const char* file) {
  ProtocolPrint("", "Run Non-Priv: (%s) %s\n", folder, file);
  const std::string command = QuotedProgram(folder, file);
  if (StartWithShellToken(folder, command)) {
    ProtocolPrint("", "Run Non-Priv: started with the shell's token\n");
    return;
  }
  if (StartWithMediumIntegrity(folder, command)) {
    ProtocolPrint("", "Run Non-Priv: started with a medium-integrity token\n");
    return;
  }
  ProtocolPrint("", "Run: (%s) %s %#S\n", folder, file, "");
  // The full path: the shell does not look for a bare name in the folder.
  const std::string path = JoinPath(folder, file);
  const intptr_t answer =
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", path.c_str(), nullptr, folder, SW_SHOWNORMAL));
  // ShellExecuteA returns no real handle: a value above 32 means success, a lower one is an error
  // code, for example 2 for a file not found.
  if (answer > 32) {
    ProtocolPrint("", "Run Non-Priv: started through the shell\n");
    return;
  }
  ReportShellExecuteError(app, path.c_str(), static_cast<int32_t>(answer));
}

}  // namespace setup_ns
