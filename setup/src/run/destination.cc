#include "setup/destination.h"

#include <cctype>
#include <string>

#include "base/drivelist.h"
#include "base/env.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "setup/requesters.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {


bool SystemDriveLookup(const char* root, T_DriveInfo* info) {
  ListingPtr<T_DriveList> drives(T_DriveList::Create());
  if (!drives) return false;
  drives->Fill(DRIVETYPE_FIXED | DRIVETYPE_REMOTE);
  return drives->FindRoot(root, info, 0) != nullptr;
}

InstallDriveLookup& Lookup() {
  static InstallDriveLookup lookup = &SystemDriveLookup;
  return lookup;
}

}  // namespace

bool SetDestination(SetupApplication&, const char* folder) {
  if (folder == nullptr) return false;
  if (!IsVariableGiven(kVarDstAppPath)) SetVariableText(kVarDstAppPath, folder, kCodePageSystem);
  if (!IsVariableGiven(kVarDstEnterAppPath)) {
    const T_String product_folder = GetVariableAnsi(kVarProductFolderName);
    const std::string install_folder = JoinPath(folder, product_folder.view());
    SetVariableText(kVarDstEnterAppPath, install_folder.c_str(), kCodePageSystem);
  }
  return true;
}

T_String DefaultDestination(SetupApplication&) {
  const char* chosen = VariableText(kVarDstAppPath);
  if (chosen != nullptr && *chosen != '\0') return GetVariableAnsi(kVarDstAppPath);
  T_String folder = GetProgramFilesFolder();
  folder.Append("\\");
  folder.AppendString(GetVariableAnsi(kVarMaker));
  return folder;
}

bool ChooseSilentDestination(SetupApplication& app) {
  const char* given = VariableText(kVarDstEnterAppPath);
  if (given != nullptr && *given != '\0') return true;
  const T_String program_files = GetProgramFilesFolder();
  if (!IDL_FileExists(program_files.c_str())) return false;
  T_DriveInfo drive = {};
  drive.size = sizeof(drive);
  if (!FindInstallDrive(InstallDriveRoot(program_files.c_str()).c_str(), &drive)) return false;
  if (drive.freeBytes < RequiredInstallBytes()) return false;
  const T_String destination = DefaultDestination(app);
  return SetDestination(app, destination.c_str());
}

uint64_t RequiredInstallBytes() {
  return static_cast<uint64_t>(static_cast<uint32_t>(VariableNumber(kVarDstAppSize)));
}

std::string InstallDriveRoot(const char* path) {
  if (path == nullptr || !isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return "";
  return std::string(path, 2) + "\\";
}

bool FindInstallDrive(const char* root, T_DriveInfo* info) {
  return root != nullptr && *root != '\0' && Lookup()(root, info);
}

void OverrideInstallDriveLookup(InstallDriveLookup lookup) {
  Lookup() = lookup != nullptr ? lookup : &SystemDriveLookup;
}

}  // namespace setup_ns
