// The checks and actions around the install flow: the rights test, the stop
// of a background Pinnacle Studio, the restart as the installed uninstaller
// and the Direct3D check.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/doserror.h"
#include "base/entry_point.h"
#include "base/env.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/arguments.h"
#include "setup/driver_steps.h"
#include "setup/pending_removal.h"
#include "setup/process_start.h"
#include "setup/product_key.h"
#include "setup/registration.h"
#include "setup/requesters.h"
#include "setup/run_files.h"
#include "setup/run_guard.h"
#include "setup/run_outcome.h"
#include "setup/setup_protocol.h"
#include "setup/shortcuts.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kTestItem[] = "korval-tst-item-korval";
constexpr int32_t kVarTextNoRights = 109;

bool IsDryRun() { return VariableNumber(kVarDoModify) == 0; }
std::string Expanded(const char* text) { return ExpandAnsi(text).c_str(); }
bool Exists(const std::string& path) { return IDL_GetAttributes(path.c_str()) != -1; }

// The name without its folder and without its last extension.
std::string BareName(const char* path) {
  std::string name = IDL_FilePart(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// A top-level window of the process that the user can see.
bool HasVisibleWindow(DWORD process_id) {
  struct Search {
    DWORD process_id;
    bool found;
  } search = {process_id, false};
  EnumWindows(
      [](HWND window, LPARAM search_word) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(search_word);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != wanted->process_id || !IsWindowVisible(window)) return TRUE;
        wanted->found = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Ends the process when it can be opened; false when it cannot.
bool TerminateById(DWORD process_id) {
  T_Handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, process_id));
  if (!process) return false;
  TerminateProcess(process.get(), 0);
  return true;
}

}  // namespace

bool CanWriteProgramFiles() {
  char folder[2048];
  if (!IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                               "ProgramFilesDir", folder, sizeof(folder)))
    return false;
  const std::string test_folder = JoinPath(folder, kTestItem);
  if (test_folder.size() >= sizeof(folder)) return true;
  IDL_RemoveDir(test_folder.c_str());
  const bool made = IDL_MakeDir(test_folder.c_str()) == 1;
  IDL_RemoveDir(test_folder.c_str());
  return made;
}

bool CanWriteMachineRegistry() {
  for (const char* parent :
       {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", "System\\CurrentControlSet\\Control\\"}) {
    const std::string key = std::string(parent) + kTestItem;
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, key.c_str(), 1);
    const bool made = IDL_RegisteryMakeDir(REGROOT_LOCAL_MACHINE, key.c_str());
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, key.c_str(), 1);
    if (!made) return false;
  }
  return true;
}

void RunAdministratorTest(SetupApplication& app) {
  if (CanWriteProgramFiles() && CanWriteMachineRegistry()) return;
  // The text as stored: its references are shown, not expanded.
  const T_String format("%s\n\nPlease run this setup in\n +++ Administrator +++ login.", kCodePageUtf8);
  const char* reason = VariableText(kVarTextNoRights);
  ShowErrorFormatString(&app, &format, reason != nullptr ? reason : "");
}

void TerminateStudioProcesses() {
  T_FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  bool umi_runs = false;
  DWORD studio = 0;
  DWORD watcher = 0;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (lstrcmpiA(entry.szExeFile, "umi.exe") == 0) {
      umi_runs = true;
    } else if (lstrcmpiA(entry.szExeFile, "studio.exe") == 0) {
      // A studio the user sees is at work: leave it alone.
      if (!HasVisibleWindow(entry.th32ProcessID)) studio = entry.th32ProcessID;
    } else if (lstrcmpiA(entry.szExeFile, "watchu.exe") == 0 && studio != 0 &&
               entry.th32ParentProcessID == studio) {
      watcher = entry.th32ProcessID;
    }
  }
  if (!umi_runs || studio == 0) return;
  if (IsDryRun()) {
    ProtocolPrintWarn("", "DRY: PinStudio will be terminated\n");
    if (watcher != 0) ProtocolPrintWarn("", "DRY: terminate 'watchu.exe'\n");
    return;
  }
  ProtocolPrintWarn("", "PinStudio will be terminated\n");
  if (!TerminateById(studio)) ProtocolPrintWarn("", "Cant open Studio process-handle\n");
  if (watcher != 0) {
    ProtocolPrintWarn("", "terminate 'watchu.exe'\n");
    TerminateById(watcher);
  }
}

bool IsUninstallerName() {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof(program));
  std::string running = BareName(program);
  // Started under its short name.
  if (lstrcmpiA(running.c_str(), "uninstal") == 0) running = "uninstall";
  T_String uninstaller;
  uninstaller.AssignConverted(VariableText(kVarUninstallerName), kCodePageUtf8, kCodePageSystem);
  return lstrcmpiA(running.c_str(), BareName(uninstaller.c_str()).c_str()) == 0;
}

namespace {

// The copy's exit code: from the result it leaves before it removes this
// program's own file (which it can only once this program has ended), or,
// when it ends without one, from its end.
int WaitForUninstallResult(HANDLE process, const std::string& result) {
  for (;;) {
    if (WaitForSingleObject(process, 100) != WAIT_TIMEOUT) {
      DWORD code = kExitFailed;
      return GetExitCodeProcess(process, &code) ? static_cast<int>(code) : kExitFailed;
    }
    int code = kExitFailed;
    bool read = false;
    if (T_Stream file{fopen(result.c_str(), "r")}) read = fscanf(file.get(), "%d", &code) == 1;
    if (read) {
      // Read once: the copy's folder must be empty for its removal at the
      // next restart.
      DeleteFileA(result.c_str());
      return code;
    }
  }
}

}  // namespace

void StartInstalledUninstaller(SetupApplication& app) {
  T_String installed;
  if (!ReadInstallPath(app, &installed) || *installed.c_str() == '\0') {
    ProtocolPrintError("", "Missing Registry_SoftwareInstallDir\n");
    SetRunOutcome(kExitFailed);
    return;
  }
  // Its protocol lies where it was started: in the folder the copy removes
  // (a double-click), where its last lines would bring the file back and
  // keep the folder, or in a folder that is not the product's at all (a
  // control panel's process starts it in the system folder). Either way it
  // belongs with the copy's, in the user's product folder.
  NoteInstallFolderKnown();
  const std::string name = GetVariableAnsi(kVarUninstallerName).c_str();
  const std::string source = JoinPath(installed.view(), name);
  const char* temp_folder = IDL_TempDir(nullptr, 0);
  const std::string temp = temp_folder != nullptr ? temp_folder : "c:\\";
  // A fixed name in the user's temporary folder could be replaced, or get a
  // library planted beside it, by a process without administrator rights:
  // the copy goes into a folder made for this run that only administrators
  // can write.
  RemoveEarlierRestartFolders(temp);
  const std::string folder = MakeRestartFolder(temp);
  const std::string copy = (folder.empty() ? temp : folder + "\\") + name;
  if (folder.empty() || IDL_CopyFile(source.c_str(), copy.c_str(), 0) < 0) {
    ProtocolPrintError("", "Copy %#s -> %#s:%s\n", source.c_str(), copy.c_str(), IDL_IoErrText());
    if (!folder.empty()) IDL_DeleteAll(folder.c_str());
    SetRunOutcome(kExitFailed);
    return;
  }
  T_String arguments;
  arguments.Format("PATHVERSION \"%s\" MAINNAME \"%s\" uninstall", GetVariableAnsi(kVarPathVersion).c_str(),
                   GetVariableAnsi(kVarProductName).c_str());
  if (Switches().silent) arguments.Append(" silent");
  if (IsDryRun()) arguments.Append(" dry");
  ProtocolPrint("", "Run: (%s) %s %#S\n", "", copy.c_str(), arguments.c_str());
  // The copy starts in its own folder: this run's current folder may be the
  // installed one (its "ops.txt" made it so), which the copy removes and
  // which the system does not remove while it is a process's current folder.
  SHELLEXECUTEINFOA start = {};
  start.cbSize = sizeof(start);
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.lpVerb = "open";
  start.lpFile = copy.c_str();
  start.lpParameters = arguments.c_str();
  start.lpDirectory = folder.c_str();
  start.nShow = SW_SHOWNORMAL;
  // The copy is this run going on: it takes over the guard against a second
  // run before this program ends or waits for it.
  RunGuardHandover handover(CurrentRunGuard());
  if (!ShellExecuteExA(&start)) {
    SetRunOutcome(kExitFailed);
    ReportShellExecuteError(app, copy.c_str(), static_cast<int32_t>(reinterpret_cast<intptr_t>(start.hInstApp)));
    return;
  }
  const T_Handle process(start.hProcess);
  handover.Complete(process.get());
  SetRunOutcome(kExitDone);
  // A caller of an unattended uninstall waits for this process and reads
  // its exit code: the copy's. A user sees the copy's own wizard instead.
  if (!Switches().silent || !process) return;
  const int code = WaitForUninstallResult(process.get(), JoinPath(folder, kUninstallResultFile));
  ProtocolPrint("", "Uninstaller ended: %d\n", static_cast<int32_t>(code));
  SetRunOutcome(code);
}

bool ProbeDirectX9(const char* path) { return ProbeLibraryFunction(path, "DirectX9c"); }

void EnsureDirectX9(SetupApplication& app) {
  std::string folder = Expanded("%k18\\DirectX9\\");
  if (!Exists(folder)) folder = Expanded("DirectX9\\");
  const std::string probe = folder + "gpucheck64.dll";
  if (!Exists(probe) || ProbeDirectX9(probe.c_str())) return;
  const char* installer = nullptr;
  const char* arguments = nullptr;
  if (Exists(folder + "DXSETUP.exe")) {
    installer = "DXSETUP.exe";
    arguments = "/silent";
  } else if (Exists(folder + "dxwebsetup.exe")) {
    installer = "dxwebsetup.exe";
    arguments = "/Q";
  } else {
    return;
  }
  const std::string start_folder = folder.substr(0, folder.size() - 1);
  if (IsDryRun()) {
    ProtocolPrintWarn("", "DRY: ExecuteProcess: (%s\\%s %s\n", start_folder.c_str(), installer, arguments);
    return;
  }
  ExecuteProcess(app, start_folder.c_str(), installer, arguments);
}

void RestrictLibrarySearchToSystemFolder() {
  // Bound by name: systems without it keep their search order.
  const auto restrict_search =
      EntryPoint<BOOL(WINAPI*)(DWORD)>(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
  if (restrict_search != nullptr) restrict_search(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace setup_ns
