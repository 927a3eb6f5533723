// The setup's system registrations: COM server libraries through the
// system's regsvr32, the maker's video codec as a system driver, and the
// runtime libraries the product needs, whose installers run when a probe
// says the runtime is missing. Every change honours the dry run.
#ifndef SETUP_REGISTRATION_H_
#define SETUP_REGISTRATION_H_

#include <cstdint>

#include "setup/application.h"
#include "setup/jobs.h"

namespace setup_ns {

// HRESULTs the registration reports.
constexpr uint32_t kRegisterCannotLoad = 0x80070006;
constexpr uint32_t kRegisterFailed = 0x80004005;

// Registers (or unregisters) a COM server library: the library must load,
// then the system folder's regsvr32.exe runs hidden with "/s" (or "/u /s")
// and the quoted path, and is waited for. False with `error_code` set when
// the library cannot be loaded (kRegisterCannotLoad) or regsvr32 cannot be
// started or ends with another exit code than 0 (kRegisterFailed); an error
// line says which.
bool RegisterServer(SetupApplication& app, uint32_t* error_code, const char* path, bool register_server);

// Shows a registration failure: nothing for code 0, the code's name where it
// has one ("%s (%x)\n%s"), else "Error %#x\n%s".
void ReportRegisterError(SetupApplication& app, uint32_t code, const char* text);

// Registers the library (path may hold "%k" references) and records it as a
// "registerservice" uninstall entry; a failure is shown and fails the job.
// Weight 0.
SetupJobHolder NewRegisterServiceJob(SetupApplication& app, const char* title, const char* library_path);
// Unregisters each library of a ';'-separated list (it may hold "%k"
// references); missing paths and folders are warnings, and the job never
// fails. Weighs the number of entries; an empty holder for an empty or unset
// list.
SetupJobHolder NewUnregisterServerJob(SetupApplication& app, const char* title, const char* list);

// Registers the codec file as the driver "vidc.kRVL" with the description
// "Korval Codec": by its bare name inside the system folder, else by its
// full path. Weight 0.
SetupJobHolder NewRegisterCodecJob(SetupApplication& app, const char* title, const char* codec_path);
// Adds the copy of the codec into the system folder (priority 51) and its
// registration (priority 50), each named by its title; nothing when the
// source file (may hold "%k" references) is missing.
void InstallCodec(SetupApplication& app, const char* codec_source);

// The runtime modules, each in its folder of the source folder with its
// probe library and installer: when the probe exists and says the runtime
// is missing, the installer runs and is waited for. A missing probe means
// the module is not checked at all.
void InstallVc2008Runtime(SetupApplication& app);
void InstallVc2019Runtime(SetupApplication& app);
void InstallNet20Runtime(SetupApplication& app);
void InstallNet40Runtime(SetupApplication& app);
// Loads a probe library (its own folder searched for what it needs) and asks
// its `fnZ`: true when it answers 0 or more. The library stays loaded.
// `name` ("Net20", "DirectX9c") names it in the protocol lines.
bool ProbeLibraryFunction(const char* path, const char* name);
// Loads the .NET probe `path` and asks its `fnZ`: true when it answers 0 or
// more. The library stays loaded. `number` (20, 40) names it in the lines.
bool ProbeRuntimeLibrary(const char* path, int32_t number);
// The job that checks the runtimes and then Direct3D 9
// ("@CheckAndInstallRuntimeModules", priority -50: after every other job;
// skipped in a dry run).
void AddRuntimeModulesJob(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_REGISTRATION_H_
