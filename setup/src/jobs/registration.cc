/*
 * Registers and unregisters COM servers through regsvr32, enters a video codec in the machine's
 * driver keys, and starts runtime installers from the medium when a probe library shows a need.
 * The jobs keep their paths as given and expand them in Run, where a dry run only writes protocol
 * lines. Both registering jobs note a change in the run journal before making it, so a failed run
 * can be taken back. RegisterServer serves the jobs and that undo alike, and ReportRegisterError
 * turns its code into a message. InstallCodec and AddRuntimeModulesJob only queue work for the job
 * list.
 */
#include "setup/registration.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/copy_job.h"
#include "setup/driver_steps.h"
#include "setup/process_start.h"
#include "setup/product_key.h"
#include "setup/registry_text.h"
#include "setup/requesters.h"
#include "setup/run_journal.h"
#include "setup/variables.h"
#include "texts/code_texts.h"

namespace setup_ns {
namespace {

// Loads a library of the medium or the machine by its whole path. A path
// relative to the current folder is made whole first: the program keeps its
// loader to the system folder for names that are not whole paths, so such a
// probe would never be found and its installer always started.
HMODULE LoadLibraryFromPath(const char* path) {
  char whole[MAX_PATH * 2];
  // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small, so
  // only a length below the buffer size means that whole was filled. In the other cases the path
  // is used as it came.
  const DWORD length = GetFullPathNameA(path, sizeof(whole), whole, nullptr);
  const char* name = length > 0 && length < sizeof(whole) ? whole : path;
  // The altered search path makes the loader look for the library's own dependencies in the
  // library's folder first. Windows defines this flag only for whole paths.
  return LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

constexpr char kCodecDriverName[] = "vidc.kRVL";
constexpr char kCodecDescription[] = "Korval Codec";
constexpr char kDriversKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
constexpr char kDriversDescKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\drivers.desc";

bool IsDryRun() { return VariableNumber(kVarDoModify) == 0; }
std::string Expanded(const std::string& text) { return ExpandAnsi(text.c_str()).c_str(); }
// IDL_GetAttributes gives -1 for a path that is not there. Folders count as existing too, so a
// caller that needs a file must test the directory bit itself.
bool Exists(const std::string& path) { return IDL_GetAttributes(path.c_str()) != -1; }

// COM for the length of one registration.
class ComScope {
 public:
  // S_FALSE, for a thread that already has COM in this mode, counts as success and must be
  // balanced as well. A thread set up in another mode makes the call fail, and then the destructor
  // must not uninitialise what it did not start.
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

// The registration failures with a name of their own.
#define REGISTER_ERROR_NAMES(X)                        \
  X(0x80004001, "Not Implemented")                     \
  X(0x8002801c, "Can't Modify Registry-Values")        \
  X(0x80070005, "Access denied")                       \
  X(0x80070006, "Can't Open/Load Modul/Library")       \
  X(0x8007000e, "Out Of Memory")

// A code without an entry, such as 0x80004005, is shown as a bare number by ReportRegisterError.
constexpr CodeText kRegisterErrorNames[] = SETUP_CODE_TEXTS(REGISTER_ERROR_NAMES);

// Runs the system's regsvr32 (never one found through the current folder)
// and waits for it: its exit code is the registration's result.
bool RunRegsvr32(const std::string& arguments) {
  const T_String system_folder = SystemFolder();
  const std::string program = std::string(system_folder.c_str()) + "\\regsvr32.exe";
  SHELLEXECUTEINFOA execute = {};
  execute.cbSize = sizeof(execute);
  // The first flag hands back the process handle needed for the wait; the second keeps the shell
  // from showing its own error box, as failures go to the protocol here.
  execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  execute.lpVerb = "open";
  execute.lpFile = program.c_str();
  execute.lpParameters = arguments.c_str();
  execute.lpDirectory = system_folder.c_str();
  execute.nShow = SW_HIDE;
  // The empty folder is tested before the start, because the program would then be "\regsvr32.exe"
  // on the current drive. A start can also succeed without giving a process handle; with nothing
  // to wait for, it counts as failed.
  if (*system_folder.c_str() == '\0' || !ShellExecuteExA(&execute) || execute.hProcess == nullptr) {
    ProtocolPrintError("", "regsvr32.exe %s failed %d\n", arguments.c_str(),
                       static_cast<int32_t>(reinterpret_cast<intptr_t>(execute.hInstApp)));
    return false;
  }
  T_Handle process(execute.hProcess);
  WaitForSingleObject(process.get(), INFINITE);
  // Starts as a failure, so that an exit code that cannot be read is not taken for success.
  DWORD exit_code = 1;
  GetExitCodeProcess(process.get(), &exit_code);
  if (exit_code != 0) {
    ProtocolPrintError("", "regsvr32.exe %s failed %d\n", arguments.c_str(), static_cast<int32_t>(exit_code));
    return false;
  }
  ProtocolPrint("", "regsvr32.exe %s  Ok\n", arguments.c_str());
  return true;
}

// Registers one library and records it for the uninstaller. Run goes in a fixed order: note the
// undo, register, then record, so a registration that failed leaves no uninstall record.
class RegisterServiceJob final : public SetupJob {
 public:
  RegisterServiceJob(SetupApplication& app, const char* title, const char* path)
      : app_(app), title_(title != nullptr ? title : ""), path_(path != nullptr ? path : "") {}
  void Title(T_String* out) override { *out = ExpandVariables(title_.c_str()); }
  // Adds nothing to the total that ProcessJobs sums up, so this job does not move the overall
  // progress.
  int32_t Weight() override { return 0; }
  bool Run(JobProgress&) override {
    const std::string path = Expanded(path_);
    if (IsDryRun()) {
      ProtocolPrint("", "DRY: RegisterService %s\n", path.c_str());
      ProtocolPrint("", "DRY AddUninstall '%s' <- %#s\n", kRecordRegisterService, path.c_str());
      return true;
    }
    // Noted ahead: a run killed while the server registers is taken back
    // too. Unregistering what never registered changes nothing, and a
    // library that cannot even load for it left nothing registered.
    SetupApplication& app = app_;
    // The undo is called after Run has returned, when a failed run is taken back, so it holds its
    // own copy of the path. The local reference to the application keeps the job itself out of the
    // closure.
    NoteServerRegistration(path, [&app, path] {
      uint32_t ignored = 0;
      RegisterServer(app, &ignored, path.c_str(), false);
      return true;
    });
    uint32_t code = 0;
    // RegisterServer has written the failure to the protocol already; here it is shown to the user
    // as well, and false ends the whole run.
    if (!RegisterServer(app_, &code, path.c_str(), true)) {
      T_String text;
      text.Format("Register Service Failed: %#x\n%s", code, path.c_str());
      ReportRegisterError(app_, code, text.c_str());
      return false;
    }
    AddUninstall(app_, kRecordRegisterService, path.c_str());
    return true;
  }

 private:
  SetupApplication& app_;
  std::string title_;
  std::string path_;
};

// Unregisters each library in a list. An entry that is missing, is a folder or fails to unregister
// is passed over, and Run still returns true, so one bad entry does not keep the rest from being
// handled. The list must not be null, which NewUnregisterServerJob sees to.
class UnregisterServerJob final : public SetupJob {
 public:
  UnregisterServerJob(SetupApplication& app, const char* title, const char* list)
      : app_(app), title_(title != nullptr ? title : ""), list_(list) {}
  void Title(T_String* out) override { *out = ExpandVariables(title_.c_str()); }
  int32_t Weight() override {
    const int32_t count = Count(Expanded(list_));
    // An empty list after expansion still weighs 1. Three entries weigh 3, even if some of them
    // turn out to be missing.
    return count > 0 ? count : 1;
  }
  bool Run(JobProgress& progress) override {
    const std::string list = Expanded(list_);
    const int32_t count = Count(list);
    for (int32_t index = 0; index < count; ++index) {
      // Comes before the checks, so that skipped entries move the progress too.
      progress.Step(index, count);
      const std::string path = ListItem(list.c_str(), index).c_str();
      const int32_t attributes = IDL_GetAttributes(path.c_str());
      if (attributes == -1) {
        ProtocolPrintWarn("", "%#s is not exists\n", path.c_str());
        continue;
      }
      if (attributes & IDL_ATTR_DIRECTORY) {
        ProtocolPrintWarn("", "%#s is a directory - wrong type\n", path.c_str());
        continue;
      }
      ShowPathText(progress, kVarTextDeleteFile, path.c_str());
      if (IsDryRun()) {
        ProtocolPrint("", "DRY: UnregisterServer %#s\n", path.c_str());
      } else {
        uint32_t code = 0;
        // The result and the code are dropped on purpose: RegisterServer has written any failure
        // to the protocol.
        RegisterServer(app_, &code, path.c_str(), false);
      }
    }
    return true;
  }

 private:
  // Empty entries (";;" or a trailing ';') count as none.
  static int32_t Count(const std::string& list) {
    // Asks ListItem for one index after another until it gives an empty text. Weight and Run both
    // count this way, on the expanded list.
    int32_t count = 0;
    while (*ListItem(list.c_str(), count).c_str() != '\0') ++count;
    return count;
  }

  SetupApplication& app_;
  std::string title_;
  std::string list_;
};

// Writes one string below HKEY_LOCAL_MACHINE. The write is noted first, so that the journal knows
// of it even if the run ends in between, and the old error is cleared so that the text printed
// belongs to this write.
bool WriteMachineString(const char* key, const char* name, const char* value) {
  IDL_RegisteryClearError();
  NoteRegistryWrite(REGROOT_LOCAL_MACHINE, key, name);
  if (IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key, name, value)) return true;
  ProtocolPrintError("", "Cannot Write into %s\n%s\n", key, RegistryErrorText().c_str());
  return false;
}

// Enters the codec in two keys that must agree: the data of the Drivers32 value is also the value
// name in drivers.desc. With the system folder C:\Windows\System32, the file korval-codec.dll in
// it is entered as "korval-codec.dll" in both; a codec elsewhere is entered by its whole path.
class RegisterCodecJob final : public SetupJob {
 public:
  RegisterCodecJob(const char* title, const char* path)
      : title_(title != nullptr ? title : ""), path_(path != nullptr ? path : "") {}
  void Title(T_String* out) override { *out = ExpandVariables(title_.c_str()); }
  int32_t Weight() override { return 0; }
  bool Run(JobProgress&) override {
    const std::string path = Expanded(path_);
    if (IsDryRun()) {
      ProtocolPrint("", "DRY: RegisterCodec %s|%s\n", path.c_str(), kCodecDescription);
      return true;
    }
    // The system finds a driver in its own folder by the bare name.
    std::string entry = path;
    const std::string system_folder = SystemFolder().c_str();
    if (!system_folder.empty() && _strnicmp(path.c_str(), system_folder.c_str(), system_folder.size()) == 0)
      entry = IDL_FilePart(path.c_str());
    // The description is written only if the driver entry was, and either failure fails the job.
    return WriteMachineString(kDriversKey, kCodecDriverName, entry.c_str()) &&
           WriteMachineString(kDriversDescKey, entry.c_str(), kCodecDescription);
  }

 private:
  std::string title_;
  std::string path_;
};

// One runtime the medium may carry: a small probe library that needs the runtime, and the
// installer to start if the probe fails.
struct RuntimeModule {
  const char* folder;  // below the source folder, with its separator
  const char* probe;
  const char* installer;
  const char* arguments;
  int32_t number;  // in the protocol lines
};

constexpr RuntimeModule kMsv2008 = {"Msv2008\\", "vccheck2008.dll", "vcredist_x64.exe", "/qb", 2008};
constexpr RuntimeModule kMsv2019 = {"Msv2019\\", "vccheck2019.dll", "VC_redist.x64.exe", "/quiet", 2019};
constexpr RuntimeModule kNet20 = {"Net20\\", "netcheck20.dll", "NetFx64.exe", "/Q", 20};
constexpr RuntimeModule kNet40 = {"Net40\\", "netcheck40.dll", "dotNetFx40_Full_x86_x64.exe",
                                  "/q /norestart /ChainingPackage ADMINDEPLOYMENT", 40};

// The result keeps the closing separator, so file names are appended directly: "Net20\" and
// "netcheck20.dll" give a path ending in "Net20\netcheck20.dll".
std::string ModuleFolder(const RuntimeModule& module) { return Expanded(std::string("%k18\\") + module.folder); }

// A medium without the installer is no error; nothing starts then.
void RunModuleInstaller(SetupApplication& app, const RuntimeModule& module) {
  const std::string folder = ModuleFolder(module);
  if (!Exists(folder + module.installer)) return;
  // The start wants the folder without its closing separator.
  ExecuteProcess(app, folder.substr(0, folder.size() - 1).c_str(), module.installer, module.arguments);
}

// A missing probe means that the medium does not carry this runtime, so nothing is installed. For
// these runtimes loading the probe is the whole test; unlike for .NET, no function in it is
// called.
void InstallMsvRuntime(SetupApplication& app, const RuntimeModule& module) {
  const std::string probe = ModuleFolder(module) + module.probe;
  if (!Exists(probe)) return;
  // A probe that loads stays loaded: its runtime is in use for the rest of
  // the run anyway.
  if (LoadLibraryFromPath(probe.c_str()) != nullptr) {
    ProtocolPrint("", "Can open Msv%d Runtime\n", module.number);
    return;
  }
  ProtocolPrintWarn("", "Can't open Msv%d Runtime\n", module.number);
  RunModuleInstaller(app, module);
}

// Here the probe must load and its function must also succeed; if either fails, the installer
// starts.
void InstallNetRuntime(SetupApplication& app, const RuntimeModule& module) {
  const std::string probe = ModuleFolder(module) + module.probe;
  if (!Exists(probe) || ProbeRuntimeLibrary(probe.c_str(), module.number)) return;
  RunModuleInstaller(app, module);
}

// Goes through the runtimes one after another. The outcome of an installer is not looked at and
// true is returned regardless, so a runtime that could not be installed does not make the run take
// everything back.
bool CheckAndInstallRuntimeModules(SetupApplication& app) {
  InstallVc2008Runtime(app);
  InstallVc2019Runtime(app);
  InstallNet20Runtime(app);
  InstallNet40Runtime(app);
  EnsureDirectX9(app);
  return true;
}

}  // namespace

// Loads the library before handing it to regsvr32, so that one that cannot load gets its own code,
// apart from a registration that failed. The code is 0 on success. The locals go in reverse order,
// the library before COM.
bool RegisterServer(SetupApplication&, uint32_t* error_code, const char* path, bool register_server) {
  *error_code = 0;
  ComScope com;
  T_ModuleHandle library(LoadLibraryFromPath(path));
  if (!library) {
    *error_code = kRegisterCannotLoad;
    ProtocolPrintError("", "Cannot open library %#s for %s\n", path,
                       register_server ? "register service" : "un-register service");
    return false;
  }
  // The quotes keep a path with spaces one argument, as in: /u /s "C:\Program Files\x.dll".
  const std::string arguments = std::string(register_server ? "/s" : "/u /s") + " \"" + path + "\"";
  if (!RunRegsvr32(arguments)) {
    *error_code = kRegisterFailed;
    return false;
  }
  return true;
}

// Shows the user a failure by name where the code has one: 0x80070005 with text "x" gives "Access
// denied (80070005)" and "x" on the next line. Code 0 shows nothing, and a null text is taken as
// empty.
void ReportRegisterError(SetupApplication& app, uint32_t code, const char* text) {
  if (code == 0) return;
  const char* shown = text != nullptr ? text : "";
  if (const char* name = FindCodeText(kRegisterErrorNames, code, nullptr)) {
    const T_String format("%s (%x)\n%s", kCodePageSystem);
    ShowErrorFormatString(&app, &format, name, code, shown);
    return;
  }
  const T_String format("Error %#x\n%s", kCodePageSystem);
  ShowErrorFormatString(&app, &format, code, shown);
}

SetupJobHolder NewRegisterServiceJob(SetupApplication& app, const char* title, const char* library_path) {
  return SetupJobHolder(new RegisterServiceJob(app, title, library_path));
}

// A null or empty list gives an empty holder, so the caller must test the result before using it.
SetupJobHolder NewUnregisterServerJob(SetupApplication& app, const char* title, const char* list) {
  if (list == nullptr || *list == '\0') return SetupJobHolder();
  return SetupJobHolder(new UnregisterServerJob(app, title, list));
}

SetupJobHolder NewRegisterCodecJob(SetupApplication&, const char* title, const char* codec_path) {
  return SetupJobHolder(new RegisterCodecJob(title, codec_path));
}

// Queues the copy into the system folder and the registration; nothing is changed until the jobs
// run. The copy has priority 51 and the registration 50, which puts the copy first in the list. A
// source that is empty or not there queues nothing.
void InstallCodec(SetupApplication& app, const char* codec_source) {
  const std::string source = Expanded(codec_source != nullptr ? codec_source : "");
  if (source.empty() || !Exists(source)) return;
  const std::string system_folder = SystemFolder().c_str();
  if (system_folder.empty()) return;
  const std::string target = JoinPath(system_folder, IDL_FilePart(source.c_str()));
  const std::string copy_title = std::string("Install ") + kCodecDescription;
  AddJob(app, copy_title.c_str(), 51,
         NewCopyJob(app, copy_title.c_str(), source.c_str(), target.c_str(), 0, nullptr, 1));
  const std::string register_title = std::string("Register ") + kCodecDescription;
  AddJob(app, register_title.c_str(), 50, NewRegisterCodecJob(app, register_title.c_str(), target.c_str()));
}

void InstallVc2008Runtime(SetupApplication& app) { InstallMsvRuntime(app, kMsv2008); }
void InstallVc2019Runtime(SetupApplication& app) { InstallMsvRuntime(app, kMsv2019); }
void InstallNet20Runtime(SetupApplication& app) { InstallNetRuntime(app, kNet20); }
void InstallNet40Runtime(SetupApplication& app) { InstallNetRuntime(app, kNet40); }

// Tells whether a runtime works, in three steps: the library loads, it exports the probe function,
// and that function returns 0 or more. Each failure has its own protocol line; the name is used
// only in those lines.
bool ProbeLibraryFunction(const char* path, const char* name) {
  HMODULE library = LoadLibraryFromPath(path);
  if (library == nullptr) {
    ProtocolPrintWarn("", "Can't open %s Runtime\n", name);
    return false;
  }
  ProtocolPrint("", "Can open %s Runtime\n", name);
  const auto probe = EntryPoint<int (*)()>(library, "fnZ");
  if (probe == nullptr) {
    ProtocolPrintError("", "Can't find %s function\n", name);
    return false;
  }
  if (probe() < 0) {
    ProtocolPrintError("", "%s function failed\n", name);
    return false;
  }
  return true;
}

bool ProbeRuntimeLibrary(const char* path, int32_t number) {
  return ProbeLibraryFunction(path, ("Net" + std::to_string(number)).c_str());
}

// Priority -50 puts the job behind those of higher priority. The '@' that starts its title keeps
// it out of the page list in ListJobs, while the protocol list still names it.
void AddRuntimeModulesJob(SetupApplication& app) {
  AddJob(app, "", -50,
         NewCallbackJob(app, "@CheckAndInstallRuntimeModules", "Update Runtime Libraries",
                        CheckAndInstallRuntimeModules, 1, true));
}

}  // namespace setup_ns
