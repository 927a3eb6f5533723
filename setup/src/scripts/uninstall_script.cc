// The uninstall script and the common jobs of every other mode.
#include <string>

#include "base/env.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "scripts/script_texts.h"
#include "setup/arguments.h"
#include "setup/build_settings.h"
#include "setup/folder_copy.h"
#include "setup/install_detection.h"
#include "setup/job_scripts.h"
#include "setup/jobs.h"
#include "setup/product_key.h"
#include "setup/record_scope.h"
#include "setup/registration.h"
#include "setup/undo_records.h"
#include "setup/uninstall_entry.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

// Job texts.
constexpr int32_t kTextDeleteProgram = 181;
constexpr int32_t kTextNoRegistryEntry = 182;
constexpr int32_t kTextDeleteComponents = 183;
constexpr int32_t kTextDeleteUserKeys = 184;
constexpr int32_t kTextDeleteUserValues = 185;
constexpr int32_t kTextDeleteMachineKeys = 186;
constexpr int32_t kTextDeleteMachineValues = 187;
constexpr int32_t kTextDeleteSoftwareItem = 188;
constexpr int32_t kTextRemoveEntry = 189;
constexpr int32_t kTextRemoveServers = 204;

// Records of the machine's hive carry this bit (the remove job reads only
// the user's bit).
constexpr uint32_t kRemoveMachine = 0x2000;

constexpr char kRefImagesTitle[] = "@Remove Ref-Images";
constexpr char kRefImagesPattern[] = "*.jpg;*.tif;*.tga;*.png";

// The project-file type's registry jobs: title, key, value, and whether the
// launcher must be in the source folder.
struct ProjectTypeRow {
  const char* title;
  const char* key;
  const char* value;
  uint32_t flags;
  bool needs_launcher;
};

// The open command quotes the launcher and the document, so that folders with
// blanks reach the launcher whole; "%%1" stays the shell's "%1".
constexpr ProjectTypeRow kProjectTypeRows[] = {
    {"@Mprj-1", ".mprj", "MPRJFile", 4, false},
    {"@Mprj-2", "MPRJFile", "Mirelanta Project", 4, false},
    {"@Mprj-3", "MPRJFile\\DefaultIcon", "%k19\\%k26,1", 0, true},
    {"@Mprj-4", "MPRJFile\\Shell", "Open", 4, true},
    {"@Mprj-5", "MPRJFile\\Shell\\Open\\Command", "\"%k19\\%k26\" FILE \"%%1\"", 0, true},
};

// One reference-image folder, never split at ';': a user folder holding one
// would otherwise hand parts of other folders to the removal.
void AddRefImagesJob(SetupApplication& app, const std::string& folder) {
  AddJob(app, "", 50, NewRemovePathJob(app, kRefImagesTitle, folder.c_str(), 10, kRefImagesPattern));
}

}  // namespace

void BuildUninstallJobs(SetupApplication& app) {
  T_String folder;
  bool has_folder = ReadInstallPath(app, &folder);
  // The whole folder goes: never a drive's root or a path that is not one.
  if (has_folder && !IsUsableInstallFolder(folder.c_str())) {
    RefuseRecord("path", folder.c_str());
    has_folder = false;
  }
  const bool has_entry = HasUninstallEntry(app);
  if (!has_folder && !has_entry) return;
  if (has_folder) {
    SetVariableText(kVarDstEnterAppPath, folder.c_str(), kCodePageSystem, true);
    AddJob(app, "", 100, NewCallbackJob(app, "Redo", "Redo", RestoreKeptVersions, 1, true));
    AddJob(app, "", 99, NewInstallFolderRemoveJob(app, StoredTitle(kTextDeleteProgram)));
  } else {
    AddJob(app, "", 100, NewInfoJob(app, StoredTitle(kTextNoRegistryEntry), nullptr));
  }
  AddRemoveCopyRecordsJob(app, StoredTitle(kTextDeleteComponents));
  AddUnregisterRecordsJob(app, StoredTitle(kTextRemoveServers));
  AddRemoveRegistryRecordsJob(app, StoredTitle(kTextDeleteUserKeys), kRecordRegDirUser,
                              kRemoveCurrentUser | kRemoveKeys);
  AddRemoveRegistryRecordsJob(app, StoredTitle(kTextDeleteUserValues), kRecordRegKeyUser, kRemoveCurrentUser);
  AddRemoveRegistryRecordsJob(app, StoredTitle(kTextDeleteMachineKeys), kRecordRegDirMachine,
                              kRemoveMachine | kRemoveKeys);
  AddRemoveRegistryRecordsJob(app, StoredTitle(kTextDeleteMachineValues), kRecordRegKeyMachine, kRemoveMachine);
  AddRemSoftwareItemJob(app, StoredTitle(kTextDeleteSoftwareItem));
  AddRemAppInstallJob(app, StoredTitle(kTextRemoveEntry));
}

void AddProjectFileAssociationJobs(SetupApplication& app) {
  const T_String launcher = ExpandAnsi("%k18\\%k26");
  const bool launcher_in_source = IDL_FileExists(launcher.c_str());
  for (const ProjectTypeRow& row : kProjectTypeRows) {
    if (row.needs_launcher && !launcher_in_source) continue;
    AddJob(app, "", 0, NewSetRegistryJob(app, row.title, REGROOT_CLASSES_ROOT, row.key, nullptr, row.value, row.flags));
  }
}

void AddCommonPostJobs(SetupApplication& app) {
  if (Switches().remove_ref_images) {
    AddRefImagesJob(app, "%k61\\Korval\\%k89\\al");
    const T_String user_folder = UserAppDataFolder();
    T_String utf8;
    utf8.AssignConverted(user_folder.c_str(), kCodePageSystem, kCodePageUtf8);
    AddRefImagesJob(app, std::string(utf8.c_str()) + "\\Korval\\%k89\\al");
  }
  if (Switches().register_project_type) AddProjectFileAssociationJobs(app);
  if (Switches().ask_customer)
    AddJob(app, "", -1, NewCallbackJob(app, "AskCustomer", "Ask", OpenCustomerPage, 1, false));
  InstallCodec(app, "%k18\\korval-codec.dll");
}

T_String CustomerPageAddress() {
  T_Version version = {};
  int32_t number = 0;
  if (ParseVersionText(VariableText(kVarProductVersion), &version)) number = version.version * 10 + version.revision;
  const T_String path = FormatSetupText("/uninstall-stat/%k57/%k1-%d.html", number);
  T_String address;
  address.AssignConverted((std::string(MIRELANTA_SETUP_CUSTOMER_HOST) + path.c_str()).c_str(), kCodePageUtf8,
                          kCodePageSystem);
  for (char* at = string_text(address); at != nullptr && *at != '\0'; ++at)
    *at = static_cast<char>(LowerCaseByte(static_cast<unsigned char>(*at)));
  return address;
}

bool OpenCustomerPage(SetupApplication& app) {
  const T_String address = CustomerPageAddress();
  OpenHttp(app, address.c_str());
  return true;
}

}  // namespace setup_ns
