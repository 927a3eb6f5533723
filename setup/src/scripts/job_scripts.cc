// The scripts of install, update and extra pack, and the pieces they share.
#include "setup/job_scripts.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/doserror.h"
#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "scripts/script_texts.h"
#include "setup/arguments.h"
#include "setup/copy_job.h"
#include "setup/folder_copy.h"
#include "setup/jobs.h"
#include "setup/pending_removal.h"
#include "setup/product_key.h"
#include "setup/run_journal.h"
#include "setup/shortcuts.h"
#include "setup/uninstall_entry.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

// Job texts.
constexpr int32_t kTextCopyProgram = 170;
constexpr int32_t kTextCopyClipart = 172;
constexpr int32_t kTextPrepareConfiguration = 173;
constexpr int32_t kTextCopyResources = 174;
constexpr int32_t kTextCopyExamples = 175;
constexpr int32_t kTextPrepareUninstall = 176;
constexpr int32_t kTextRegistryEntries = 177;
constexpr int32_t kTextRegisterSoftware = 178;

// What the application files are: the program, and what replaces resources.
constexpr char kProgramPattern[] = "*.exe;*.dll";
// Shares no extension with kProgramPattern, so the program copy and the resource copy can read the
// same source folder without taking the same file twice.
constexpr char kResourcePattern[] = "*.chm;*.phrasel;*.avi;*.dat;*.*prj;*.jpg;*.tif;*.js";
// Application files that a package replaces wherever they are.
constexpr char kReplaceFolder[] = "current-mow";
// A relative name: it is looked for, and copied from, the current folder.
constexpr char kSetupFileName[] = "mirelanta-setup.exe";
constexpr char kUninstallOpsName[] = "ops.txt";

// An unset variable (null) and an empty one count alike as not given.
bool HasText(int32_t id) {
  const char* text = VariableText(id);
  return text != nullptr && *text != '\0';
}

// The stored text as a path, unexpanded: a package names its folders
// literally, and a reference that is not resolved yet is not a folder.
bool StoredPathExists(int32_t id) {
  if (!HasText(id)) return false;
  T_String path;
  path.AssignConverted(VariableText(id), VariableCodePage(id), kCodePageSystem);
  return IDL_FileExists(path.c_str());
}

// A source of the product's files that is not there: a run without them
// would register a product that is not installed. Runs before every other
// job and fails, so that nothing is changed.
class MissingSourceJob final : public SetupJob {
 public:
  explicit MissingSourceJob(std::string source) : source_(std::move(source)) {}
  void Title(T_String* out) override { *out = T_String("@Missing source", kCodePageUtf8); }
  bool Run(JobProgress&) override {
    // The name as the settings give it, and the place it stands for: a
    // relative name reads from the current folder, which DIR may have moved.
    char looked_for[MAX_PATH * 4] = "";
    // The result is 0 on failure and the size needed when the buffer is too small; in both cases
    // the name is shown as given. A length below the buffer size means that the full path was
    // written.
    const DWORD length = GetFullPathNameA(source_.c_str(), sizeof(looked_for), looked_for, nullptr);
    if (length == 0 || length >= sizeof(looked_for)) snprintf(looked_for, sizeof(looked_for), "%s", source_.c_str());
    ProtocolPrintError("", "Missing source %#s: the product's files cannot be copied (looked for at %#s)\n",
                       source_.c_str(), looked_for);
    // A failed job ends the processing of the list, so the copies and registry jobs behind it are
    // not reached.
    return false;
  }

 private:
  std::string source_;
};

void AddMissingSource(SetupApplication& app, const char* source) {
  // Higher priorities run first, and 101 is just above the program copy's 100, the highest of the
  // other jobs added here.
  AddJob(app, "", 101, SetupJobHolder(new MissingSourceJob(source)));
}

// A folder the settings name: when it is missing the run stops.
bool NamedPathMissing(SetupApplication& app, int32_t id) {
  // False covers two cases, a folder that exists and a variable that is not given. Callers
  // therefore test StoredPathExists once more before they add a copy.
  if (!HasText(id) || StoredPathExists(id)) return false;
  AddMissingSource(app, GetVariableAnsi(id).c_str());
  return true;
}

void AddCopy(SetupApplication& app, int32_t priority, const char* title, const char* source, const char* destination,
             uint32_t flags, const char* pattern, int32_t weight) {
  AddJob(app, "", priority, NewCopyJob(app, title, source, destination, flags, pattern, weight));
}

void AddShortcut1IfNamed(SetupApplication& app) {
  if (HasText(kVarShortcutViewName1)) AddShortcut1Jobs(app, "");
}

// Adopts the installed folder as the destination.
void TakeInstalledFolder(SetupApplication& app) {
  T_String folder;
  // Without a recorded install path the destination stays as it was.
  if (!ReadInstallPath(app, &folder)) return;
  // The last argument marks the variable as given, so that a later choice of destination does not
  // replace the installed folder.
  SetVariableText(kVarDstEnterAppPath, folder.c_str(), kCodePageSystem, true);
}

}  // namespace

void AddProgramFilesJob(SetupApplication& app) {
  AddCopy(app, 100, StoredTitle(kTextCopyProgram), VarRef(kVarSrcAppPath).c_str(), VarRef(kVarDstEnterAppPath).c_str(),
          kCopyTree | kCopyVersionCheck | kCopyDateCheck, kProgramPattern, 10);
}

void AddConfigureFileJob(SetupApplication& app) {
  // 99 places this after the program copy at 100 and ahead of the resource copies at 98.
  AddJob(app, "", 99,
         NewCallbackJob(app, StoredTitle(kTextPrepareConfiguration), "Make_ConfigureFile", MakeConfigureFile, 1, true));
}

void AddApplicationFileJobs(SetupApplication& app) {
  // The value is read expanded here, unlike in StoredPathExists. This source is required: an empty
  // setting is reported as missing too, whereas the optional folders are then just skipped.
  const T_String source = GetVariableAnsi(kVarSrcAppPath);
  if (*source.c_str() == '\0' || !IDL_FileExists(source.c_str())) {
    AddMissingSource(app, source.c_str());
    return;
  }
  AddProgramFilesJob(app);
  AddConfigureFileJob(app);
}

void AddReplaceAppFilesJob(SetupApplication& app) {
  const uint32_t flags = kCopyTree | kCopyVersionCheck | kCopyDateCheck;
  if (StoredPathExists(kVarSrcAppPath))
    AddCopy(app, 98, StoredTitle(kTextCopyResources), VarRef(kVarSrcAppPath).c_str(),
            VarRef(kVarDstEnterAppPath).c_str(), flags, kResourcePattern, 200);
  // Read from the current folder. At 97 it follows the resource copy at 98, so files which that
  // copy has just placed count as existing.
  if (IDL_FileExists(kReplaceFolder))
    AddCopy(app, 97, "@Replace exists app files", kReplaceFolder, VarRef(kVarDstEnterAppPath).c_str(),
            flags | kCopyReplaceOnly, kResourcePattern, 20);
}

void AddRawCopyJob(SetupApplication& app, int32_t title) {
  // The order matters, as NamedPathMissing adds the failing job itself. Without a destination
  // nothing is checked or reported; a named but missing source stops the run; a source not given
  // adds nothing.
  if (!HasText(kVarDstRawCopyPath) || NamedPathMissing(app, kVarSrcRawCopyPath) ||
      !StoredPathExists(kVarSrcRawCopyPath))
    return;
  const char* shown = *StoredTitle(title) != '\0' ? StoredTitle(title) : "Copy Files";
  AddCopy(app, 98, shown, VarRef(kVarSrcRawCopyPath).c_str(), VarRef(kVarDstRawCopyPath).c_str(),
          kCopyTree | kCopyDateCheck, VarRef(kVarSrcRawCopyPattern).c_str(), 400);
}

void AddPersonalFilesJob(SetupApplication& app, int32_t title) {
  if (NamedPathMissing(app, kVarSrcPersonalPath) || !StoredPathExists(kVarSrcPersonalPath)) return;
  // A file already at the destination stays as it is, so a repeated run does not undo the user's
  // changes.
  AddCopy(app, 97, StoredTitle(title), VarRef(kVarSrcPersonalPath).c_str(), VarRef(kVarAppPersonalPath).c_str(),
          kCopyTree | kCopyNeverOverwrite, VarRef(kVarSrcPersonalPattern).c_str(), 5);
}

void AddAllUsersAppDataJob(SetupApplication& app, int32_t title) {
  if (NamedPathMissing(app, kVarSrcAllAppDataPath) || !StoredPathExists(kVarSrcAllAppDataPath)) return;
  AddCopy(app, 97, StoredTitle(title), VarRef(kVarSrcAllAppDataPath).c_str(), VarRef(kVarDstAllAppDataPath).c_str(),
          kCopyTree | kCopyVersionCheck | kCopyDateCheck | kCopyRecordFirst, nullptr, 100);
}

void AddAllUsersDocumentsJob(SetupApplication& app, int32_t title) {
  if (NamedPathMissing(app, kVarSrcAllDocumentsPath) || !StoredPathExists(kVarSrcAllDocumentsPath)) return;
  AddCopy(app, 97, StoredTitle(title), VarRef(kVarSrcAllDocumentsPath).c_str(), VarRef(kVarDstAllDocumentsPath).c_str(),
          kCopyTree | kCopyNeverOverwrite, nullptr, 30);
}

void AddUninstallerJobs(SetupApplication& app, int32_t title) {
  if (!IDL_FileExists(kSetupFileName)) return;
  AddCopy(app, 98, StoredTitle(title), kSetupFileName, VarRef(kVarUninstallerPath).c_str(), 0, nullptr, 1);
  // Priority 0 runs after the copies, which have created the destination folder by then; the
  // settings file cannot be written into a folder that is not there.
  AddJob(app, "", 0, NewCallbackJob(app, "@make uninstall-ops", "make uninstall-ops", WriteUninstallOps, 1, false));
}

// Logs the settings in every case, then writes them unless the run is a dry one. It returns true
// even when the write fails: that leaves an error line in the protocol but does not abort the
// installation.
bool WriteUninstallOps(SetupApplication&) {
  T_String ops = FormatSetupText("ADMIN\n");
  if (HasText(kVarProductVersion))
    ops.AppendString(FormatSetupText("PRODUCTVERSION = %#S\n", StoredTitle(kVarProductVersion)));
  // %#S quotes the value and escapes quotes inside it: 4.0 "beta" becomes "4.0 \"beta\"".
  // References are kept unexpanded, so a product name can be stored as "%k1".
  ops.AppendString(FormatSetupText("PATHVERSION = %#S\n", StoredTitle(kVarPathVersion)));
  ops.AppendString(FormatSetupText("PRODUCTNAME = %#S\n", StoredTitle(kVarViewProductName)));
  ops.AppendString(FormatSetupText("MAINNAME = %#S\n", StoredTitle(kVarProductName)));
  ProtocolPrint("", "Uninstall-Ops:\n%s\n\n", ops.c_str());
  if (VariableNumber(kVarDoModify) == 0) return true;
  char path[2048];
  const T_String folder = GetVariableAnsi(kVarDstEnterAppPath);
  snprintf(path, sizeof(path), "%s", folder.c_str());
  IDL_AddPart(path, kUninstallOpsName, sizeof(path));
  KeepFromPendingRemoval(path);
  // Has to exist before the file is written and lives until the function returns, so it spans the
  // write below.
  const NotedFileWrite noted(path);
  // Lines as a text file of the system has them: the installed uninstaller
  // reads them back.
  std::string lines;
  for (const char* at = ops.c_str(); *at != '\0'; ++at) {
    if (*at == '\n') lines += '\r';
    lines += *at;
  }
  if (!IDL_WriteWholeFile(path, lines.data(), lines.size())) {
    ProtocolPrintError("", "%s: %d, %s\n", path, IDL_IoErr(), IDL_IoErrText());
  }
  return true;
}

// Jobs run by priority, and equal priorities keep the order in which they were added. At 98 the
// resource copy thus comes before the uninstaller copy, and at 0 the uninstall settings come
// before the links. The registry jobs at 2 and 1 wait for the file copies, so a failed copy leaves
// the product unregistered.
void BuildInstallJobs(SetupApplication& app) {
  AddApplicationFileJobs(app);
  AddReplaceAppFilesJob(app);
  AddRawCopyJob(app, kTextCopyClipart);
  AddUninstallerJobs(app, kTextPrepareUninstall);
  AddPersonalFilesJob(app, kTextCopyExamples);
  AddAllUsersAppDataJob(app, kTextCopyResources);
  AddAllUsersDocumentsJob(app, kTextCopyResources);
  AddShortcut1IfNamed(app);
  AddMakeSoftwareItemJob(app, StoredTitle(kTextRegistryEntries));
  AddAppInstallJob(app, StoredTitle(kTextRegisterSoftware));
  if (Switches().startmenu_item) AddStartmenuAppItemJob(app);
  if (Switches().desktop_item) AddDesktopAppItemJob(app);
  if (Switches().help_item) AddHelpItemJob(app);
}

void BuildUpdateJobs(SetupApplication& app, bool extra_pack) {
  // Comes first so that the jobs below work on the folder of the existing installation.
  TakeInstalledFolder(app);
  if (Switches().copy_app_files) {
    AddApplicationFileJobs(app);
    AddReplaceAppFilesJob(app);
    // An extra pack leaves the installed uninstaller and its settings file alone.
    if (!extra_pack) AddUninstallerJobs(app, kTextPrepareUninstall);
  }
  AddRawCopyJob(app, kTextCopyClipart);
  AddPersonalFilesJob(app, kTextCopyExamples);
  AddAllUsersAppDataJob(app, kTextCopyResources);
  AddAllUsersDocumentsJob(app, kTextCopyResources);
  AddShortcut1IfNamed(app);
}

void BuildExtraPackJobs(SetupApplication& app) {
  BuildUpdateJobs(app, true);
  T_String key;
  // Without a product key the pack's files are still copied, but no mark is set.
  if (!MakeProductKeyPath(app, &key)) return;
  // Expanded before use: "Pack%k4" with path version 1.0 names the value "Pack1.0".
  const T_String value_name = GetVariableAnsi(kVarExtraPackName);
  // Priority 0 sets the mark after the copies, so a pack whose copy failed is not marked as
  // installed.
  AddJob(app, "", 0,
         NewSetRegistryJob(app, "@Set Registry Extra", REGROOT_LOCAL_MACHINE, key.c_str(),
                           value_name.c_str(), "1", 4));
}

}  // namespace setup_ns
