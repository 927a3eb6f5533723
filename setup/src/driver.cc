/*
 * Runs a setup session from the process entry to the closed protocol. SetupEntry keeps the module
 * handle and calls the given function under an exception guard, with the protocol opened before
 * it. RunSetup fills the shared variables in layers, defaults first and arguments after them,
 * settles the language, and then either starts the installed uninstaller or goes through the
 * install flow. Each step reads what earlier ones stored, so the order of the calls matters.
 */
#include "setup/driver.h"

#include "base/env.h"
#include "base/protocol.h"
#include "base/seh.h"
#include "setup/arguments.h"
#include "setup/build_settings.h"
#include "setup/driver_steps.h"
#include "setup/product_key.h"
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

// The driver's own defaults, each only where nothing was given.
void StoreDriverDefaults() {
  StoreDefault(kVarProductName, "Mirelanta");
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
  // Held in bytes until RunInstallFlow replaces it with a text in MiB.
  SetVariableNumber(kVarDstAppSize, kRequiredBytes);
  SetVariableNumber(kVarDoModify, 1);
}

// In uninstall mode the installed folder's "ops.txt" holds the settings of
// the installation: read the arguments again from there.
void ReadInstalledArguments(SetupApplication& app) {
  T_String folder;
  // Without an existing folder, the arguments read so far stay in force.
  if (!ReadInstallPath(app, &folder) || string_isnull(folder) || !IDL_FileExists(string_text(folder))) return;
  if (!IDL_SetCurrentDir(string_text(folder))) {
    ProtocolPrintError("", "Cannot chdir to %#s\n", string_text(folder));
    return;
  }
  ProtocolPrint("", "chdir to %#s\n", string_text(folder));
  ReadArgsAndCommandLine();
}

}  // namespace

int SetupEntry(HINSTANCE instance, void (*run)()) {
  g_instance = instance;
  seh_ns::Guarded(
      [run] {
        OpenProtocol(kProtocolFileName, kSetupVersionText);
        run();
        CloseProtocol();
      },
      seh_ns::ReportAndEndProcess);
  return 0;
}

void RunInstallFlow(SetupApplication& app) {
  // A mode that was already chosen is kept; detection fills the gap.
  if (VariableNumber(kVarInstallMode) == kModeNotChosen)
    SetVariableNumber(kVarInstallMode, DetectInstallMode(app));
  // The default gives 314572800 / 1048576 + 1 = 301, shown as "301MBytes". The number is read
  // before the text overwrites the variable.
  SetVariableFormatted(kVarDstAppSize, "%DMBytes", VariableNumber(kVarDstAppSize) / 1048576 + 1);
}

void RunSetup() {
  SetupApplicationHolder app = NewSetupApplication();
  if (!app) return;
  SetPageFactory(&CreateWizardPage);
  ResetSwitches();
  SetDefaultVariables();
  StoreDriverDefaults();
  ReadArgsAndCommandLine();
  // The mode is known after the first reading, which is why uninstalling reads the arguments
  // twice.
  if (VariableNumber(kVarInstallMode) == kModeUninstall) ReadInstalledArguments(*app);
  const LanguageCode language = GetLanguageCode();
  // A given language wins; any detected language other than German becomes "gb".
  if (!IsVariableGiven(kVarLanguageCode)) SetVariableText(kVarLanguageCode, language == kLanguageGerman ? "de" : "gb", kCodePageUtf8);
  SelectSetupTexts();
  DumpVariables();
  if (Switches().admin_test) RunAdministratorTest(*app);
  TerminateStudioProcesses(*app);
  // An uninstaller started without uninstall mode hands over too.
  const bool restart = Switches().restart_uninstaller ||
                       (IsUninstallerName() && VariableNumber(kVarInstallMode) != kModeUninstall);
  if (restart) {
    StartInstalledUninstaller(*app);
  } else {
    RunInstallFlow(*app);
    EnsureDirectX9(*app);
  }
  SetProtocolCopyTarget();
  app.Release();
}

}  // namespace setup_ns
