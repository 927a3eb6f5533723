#include "setup/driver.h"

#include <cstring>
#include <memory>

#include "base/env.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/seh.h"
#include "setup/arguments.h"
#include "base/version.h"
#include "setup/build_settings.h"
#include "setup/destination.h"
#include "setup/driver_steps.h"
#include "setup/hosts.h"
#include "setup/install_detection.h"
#include "setup/job_scripts.h"
#include "setup/jobs.h"
#include "setup/pending_removal.h"
#include "setup/processing.h"
#include "setup/product_key.h"
#include "setup/record_scope.h"
#include "setup/registration.h"
#include "setup/requesters.h"
#include "setup/run_files.h"
#include "setup/run_guard.h"
#include "setup/run_journal.h"
#include "setup/run_outcome.h"
#include "setup/setup_protocol.h"
#include "setup/texts.h"
#include "setup/variables.h"
#include "setup/wizard.h"
#include "setup/wizard_pages.h"

namespace setup_ns {

HINSTANCE g_instance = nullptr;

namespace {

// The space the product needs, shown in MiB.
constexpr int32_t kRequiredBytes = 314572800;
constexpr char kProductName[] = "Mirelanta";

// The driver's own defaults, each only where nothing was given.
void StoreDriverDefaults() {
  StoreDefault(kVarProductName, kProductName);
  StoreDefault(kVarKickstartExeName, "Mirelanta.exe");
  StoreDefault(kVarHomePage, MIRELANTA_SETUP_HOME_PAGE);
  StoreDefault(kVarServicePackPage, MIRELANTA_SETUP_SERVICE_PACK_PAGE);
  StoreDefault(kVarDownloadPage, MIRELANTA_SETUP_DOWNLOAD_PAGE);
  StoreDefault(kVarSrcAppPath, "current");
  StoreDefault(kVarHelpFolder, "al");
  StoreDefault(kVarHelpFile, "mirelanta-help.chm");
  StoreDefault(kVarPathVersion, "1.0");
  StoreDefault(kVarProductVersion, "1.0");
  constexpr char kPersonalPatterns[] = "*.jpg;*.tif;*.avi;*.tga;*.gif;*.*prj;*.dat;*.txt;*.js";
  StoreDefault(kVarSrcPersonalPattern, kPersonalPatterns);
  StoreDefault(kVarSrcRawCopyPattern, kPersonalPatterns);
  SetVariableNumber(kVarDstAppSize, kRequiredBytes);
  SetVariableNumber(kVarDoModify, 1);
}

// The current folder lies in `folder` (or is it).
bool IsInFolder(const char* current, const char* folder) {
  const size_t length = strlen(folder);
  if (length == 0 || IDL_StrNCmpNoCase(current, folder, length) != 0) return false;
  return current[length] == '\0' || current[length] == '\\' || folder[length - 1] == '\\';
}

// In uninstall mode the installed folder's "ops.txt" holds the settings of
// the installation: read the arguments again from there. The run then leaves
// that folder, which the uninstall removes and which the system does not
// remove while it is a process's current folder: back to where it came from,
// or, when that lies in the installed folder too (the installed uninstaller
// made its own folder current for its "ops.txt", and the copy it started
// inherited it), to the program's own folder. False when the command line
// did not parse.
bool ReadInstalledArguments(SetupApplication& app) {
  T_String folder;
  if (!ReadInstallPath(app, &folder) || string_isnull(folder)) return true;
  // Even when the uninstall refuses the folder or finds it gone, the run is
  // the installed product's: its protocol goes to the user's product folder,
  // not stays in the folder it started in (the copy's is removed with it).
  NoteInstallFolderKnown();
  if (!IDL_FileExists(string_text(folder))) return true;
  char previous[2048] = "";
  IDL_CurrentDir(previous, sizeof(previous));
  if (!IDL_SetCurrentDir(string_text(folder))) {
    ProtocolPrintError("", "Cannot chdir to %#s\n", string_text(folder));
    return true;
  }
  ProtocolPrint("", "chdir to %#s\n", string_text(folder));
  const bool read = ReadArgsAndCommandLine();
  char own[2048] = "";
  if (IsInFolder(previous, string_text(folder)) && IDL_ModuleDir(own, sizeof(own)) &&
      !IsInFolder(own, string_text(folder))) {
    strcpy(previous, own);
  }
  if (previous[0] != '\0' && !IsInFolder(previous, string_text(folder))) {
    IDL_SetCurrentDir(previous);
    ProtocolPrint("", "chdir to %#s\n", previous);
  }
  return read;
}

// The extra pack extends an installed product whose path version lies in
// the range of variables 86 and 87: found without condition, or as one that
// already has the pack's registry value.
void FindExtraPackBase(SetupApplication& app) {
  T_Version lowest = {1, 0, 0};
  T_Version highest = {5, 0, 0};
  if (!ParseVersionText(VariableText(kVarExtraPackMinVer), &lowest)) lowest = {1, 0, 0};
  if (!ParseVersionText(VariableText(kVarExtraPackMaxVer), &highest)) highest = {5, 0, 0};
  const T_String pack_value = GetVariableAnsi(kVarExtraPackName);
  InstalledCandidate candidates[2];
  for (InstalledCandidate& candidate : candidates) {
    candidate.name = kProductName;
    candidate.lowest = &lowest;
    candidate.highest = &highest;
    candidate.flags = kCandidateVersionRange;
  }
  candidates[1].registry_value = pack_value.c_str();
  candidates[1].expected_state = 1;
  DetectInstalledVersion(app, candidates, 2);
  DumpVariables();
}

// The mode's job script; answers the mode's first wizard page.
int32_t BuildModeJobs(SetupApplication& app, int32_t mode) {
  switch (mode) {
    case kModeUninstall:
      BuildUninstallJobs(app);
      return 2;
    case kModeUpdate:
      if (DetectInstallMode(app) != kModeUpdate) return 17;
      BuildUpdateJobs(app, false);
      return 3;
    case kModeExtraPack:
      if (DetectInstallMode(app) != kModeUpdate) return 18;
      BuildExtraPackJobs(app);
      return 19;
    default:
      BuildInstallJobs(app);
      return 1;
  }
}

// The text that tells the user of a second run why it does nothing.
constexpr int32_t kTextAnotherRun = 220;

// Takes the run's guard. While another setup of the product runs, this one
// changes nothing: it says so in words and ends with the code that callers
// of installers know for it.
bool TakeRunGuard(SetupApplication& app, RunGuard& guard) {
  switch (guard.Take()) {
    case RunGuard::Outcome::kHeld:
      SetCurrentRunGuard(&guard);
      return true;
    case RunGuard::Outcome::kUnavailable:
      // Without the system's mutex a run is no worse off than before it had
      // one: the take-back still spares what others changed.
      ProtocolPrintWarn("", "No guard against a second setup run\n");
      return true;
    case RunGuard::Outcome::kBusy:
      break;
  }
  SetRunOutcome(kExitAnotherRun);
  ProtocolPrintError("", "Another setup of %s is running: this run changes nothing\n",
                     GetVariable(kVarProductName).c_str());
  ShowErrorVariable(&app, GetVariable(kTextAnotherRun));
  return false;
}

}  // namespace

int SetupEntry(HINSTANCE instance, void (*run)()) {
  g_instance = instance;
  ResetRunOutcome();
  seh_ns::Guarded(
      [run] {
        OpenProtocol(kProtocolFileName, kSetupVersionText);
        run();
        ProtocolPrintInit("", "Exit code %d\n", RunExitCode());
        CloseProtocol();
        RemoveRunFiles();
      },
      seh_ns::ReportAndEndProcess);
  return RunExitCode();
}

void RunInstallFlow(SetupApplication& app) {
  if (VariableNumber(kVarInstallMode) == kModeNotChosen)
    SetVariableNumber(kVarInstallMode, DetectInstallMode(app));
  const int32_t mode = VariableNumber(kVarInstallMode);
  if (mode == kModeExtraPack) FindExtraPackBase(app);
  SetVariableFormatted(kVarDstAppSize, "%DMBytes", VariableNumber(kVarDstAppSize) / 1048576 + 1);
  // The host scans may make a host's folder already: a run that fails takes
  // that back too.
  if (VariableNumber(kVarDoModify) != 0 && mode != kModeUninstall) OpenRunJournal();
  RunHostAvailabilityTests();

  // Without a usable product key nothing that is installed could be found
  // or uninstalled again: the run stops before any change.
  T_String product_key;
  if (!MakeProductKeyPath(app, &product_key)) {
    SetRunOutcome(kExitFailed);
    ShowErrorFormat(&app, "Refused product key: name %s, path version %s", GetVariableAnsi(kVarProductName).c_str(),
                    GetVariableAnsi(kVarPathVersion).c_str());
    return;
  }

  const int32_t mode_page = BuildModeJobs(app, mode);
  if (mode != kModeUninstall) AddCommonPostJobs(app);
  const int32_t first_page = Switches().first_page >= 1 ? Switches().first_page : mode_page;

  if (Switches().silent) {
    // An unattended run ends here whatever happens: a wizard would wait for
    // a user who is not there. The protocol and the exit code tell why.
    ProtocolPrintInit("", "Use silent mode\n");
    if (ChooseSilentDestination(app)) {
      // Every host found is selected at first (but the old Liquid editions);
      // an uninstall deploys nothing.
      if (mode != kModeUninstall) {
        if (HostListHolder hosts = MakeHostList(app)) hosts->AddHostJobs();
      }
      LogJobList(app);
      SilentProgress progress;
      if (!ProcessJobs(app, progress)) ProtocolPrintError("", "Silent-Installation failed.\n");
    } else {
      SetRunOutcome(kExitFailed);
      ProtocolPrintError("", "Cannot get destination-path for silent install.\n");
    }
    return;
  }
  RunWizard(app, first_page);
}

void RunSetup() {
  SetupApplicationHolder app = NewSetupApplication();
  if (!app) return;
  SetPageFactory(&CreateWizardPage);
  ResetSwitches();
  ResetScanFlags();
  SetDefaultVariables();
  StoreDriverDefaults();
  bool arguments_read = ReadArgsAndCommandLine();
  // A setup killed on the way is taken back before this run looks at the
  // machine: its half installation would pass for one (an update, the
  // uninstall's folder) and its files for ones up to date.
  if (arguments_read && VariableNumber(kVarDoModify) != 0) {
    SetupApplication& run = *app;
    RecoverEndedRuns([&run](const std::string& path) {
      uint32_t code = 0;
      return RegisterServer(run, &code, path.c_str(), false);
    });
  }
  if (arguments_read && VariableNumber(kVarInstallMode) == kModeUninstall)
    arguments_read = ReadInstalledArguments(*app);
  const LanguageCode language = GetLanguageCode();
  if (!IsVariableGiven(kVarLanguageCode)) SetVariableText(kVarLanguageCode, language == kLanguageGerman ? "de" : "gb", kCodePageUtf8);
  SelectSetupTexts();
  DumpVariables();
  // Held to the run's end; its holder leaves the process-wide pointer first.
  std::unique_ptr<RunGuard> guard;
  if (arguments_read) {
    guard = std::make_unique<RunGuard>(
        RunGuardName(GetVariableAnsi(kVarMaker).c_str(), GetVariableAnsi(kVarProductName).c_str()));
  }
  if (!arguments_read) {
    // A command line that was not understood does nothing: a run that
    // guessed could install or uninstall what its caller did not ask for.
    SetRunOutcome(kExitBadCommandLine);
  } else if (TakeRunGuard(*app, *guard)) {
    if (Switches().admin_test) RunAdministratorTest(*app);
    TerminateStudioProcesses();
    const bool restart = Switches().restart_uninstaller ||
                         (IsUninstallerName() && VariableNumber(kVarInstallMode) != kModeUninstall);
    if (restart) {
      StartInstalledUninstaller(*app);
    } else {
      RunInstallFlow(*app);
      CloseRunJournal();
      EnsureDirectX9(*app);
      FinishAfterStarter();
    }
  }
  SetProtocolCopyTarget();
  FreeHostTable();
  app.Release();
  SetCurrentRunGuard(nullptr);
}

}  // namespace setup_ns
