/*
 * Settles the folder of an installation and checks that it can hold the product. A silent run
 * checks the program folder, its drive, the free space and the path lengths in turn, and stores
 * the destination variables only when all of them pass. Drive queries go through one process-wide
 * function pointer, which can be replaced.
 */
#include "setup/destination.h"

#include <windows.h>

#include <cctype>
#include <cstring>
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

// Returns a reference, so that OverrideInstallDriveLookup can assign through it.
InstallDriveLookup& Lookup() {
  static InstallDriveLookup lookup = &SystemDriveLookup;
  return lookup;
}

}  // namespace

// A variable that was already given keeps its value, and the result is true even if both were. The
// second one holds the folder with the product folder joined on.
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

// The result leaves out the product folder, which DestinationFits and SetDestination join on
// themselves.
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
  // A full install folder given beforehand gets the length check alone and is not stored again.
  if (given != nullptr && *given != '\0')
    return InstallFolderFits(GetVariableAnsi(kVarDstEnterAppPath).c_str(), MeasureInstallDepth(app), "e");
  // Each refusal says why in the protocol, with the destination page's
  // words where it has them: the run's one line after it names no cause.
  const T_String program_files = GetProgramFilesFolder();
  if (!IDL_FileExists(program_files.c_str())) {
    ProtocolPrintWarn("", "Cannot find Folder %#s\n", program_files.c_str());
    return false;
  }
  T_DriveInfo drive = {};
  drive.size = sizeof(drive);
  const std::string root = InstallDriveRoot(program_files.c_str());
  if (!FindInstallDrive(root.c_str(), &drive)) {
    ProtocolPrintWarn("", "Cannot find Drive %#s\n", root.c_str());
    return false;
  }
  if (drive.freeBytes < RequiredInstallBytes()) {
    ProtocolPrintWarn("", "Not enough space on Drive %#s [%LD bytes]\n", root.c_str(), drive.freeBytes);
    return false;
  }
  const T_String destination = DefaultDestination(app);
  if (!DestinationFits(destination.c_str(), MeasureInstallDepth(app), "e")) return false;
  return SetDestination(app, destination.c_str());
}

bool DestinationFits(const char* folder, const InstallDepth& depth, const char* level) {
  if (folder == nullptr) return false;
  const T_String product_folder = GetVariableAnsi(kVarProductFolderName);
  return InstallFolderFits(JoinPath(folder, product_folder.view()).c_str(), depth, level);
}

// With a base of 200 characters, a deepest file of 58 gives 200 + 1 + 58 = 259 and passes, while
// 59 is refused. A folder path may reach 260 - 12 - 1 = 247. A file depth of 0 skips the file
// check; a folder depth of 0 measures the install folder itself.
bool InstallFolderFits(const char* install_folder, const InstallDepth& depth, const char* level) {
  if (install_folder == nullptr) return false;
  // The narrow calls take a path of fewer than MAX_PATH characters; a folder
  // must leave room for a separator and an 8.3 name within them.
  constexpr size_t kLongestFile = MAX_PATH - 1;
  constexpr size_t kLongestFolder = MAX_PATH - 12 - 1;
  // The length -1 makes the count include the terminator, hence the minus one below. If the
  // conversion fails with 0, the byte length is used instead.
  const int units = MultiByteToWideChar(CP_ACP, 0, install_folder, -1, nullptr, 0);
  const size_t base = units > 0 ? static_cast<size_t>(units - 1) : strlen(install_folder);
  const size_t file = depth.file != 0 ? base + 1 + depth.file : 0;
  const size_t folder = depth.folder != 0 ? base + 1 + depth.folder : base;
  if (file <= kLongestFile && folder <= kLongestFolder) return true;
  const bool file_too_long = file > kLongestFile;
  ProtocolPrintfClose(TheProtocol(), level, "",
                      "Install path too long: %#s would hold a %s path of %d characters, the setup's file calls "
                      "take %d\n",
                      install_folder, file_too_long ? "file" : "folder",
                      static_cast<int32_t>(file_too_long ? file : folder),
                      static_cast<int32_t>(file_too_long ? kLongestFile : kLongestFolder));
  return false;
}

uint64_t RequiredInstallBytes() {
  // Going through 32 unsigned bits keeps a negative number from widening to a huge one:
  // -2147483648 becomes 2147483648.
  return static_cast<uint64_t>(static_cast<uint32_t>(VariableNumber(kVarDstAppSize)));
}

// "C:\Program Files" gives "C:\". A path without a drive letter, such as a network share, gives an
// empty root, which FindInstallDrive refuses without a lookup.
std::string InstallDriveRoot(const char* path) {
  if (path == nullptr || !isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return "";
  return std::string(path, 2) + "\\";
}

bool FindInstallDrive(const char* root, T_DriveInfo* info) {
  return root != nullptr && *root != '\0' && Lookup()(root, info);
}

// The replacement holds for the whole process until the next call; null brings the system lookup
// back.
void OverrideInstallDriveLookup(InstallDriveLookup lookup) {
  Lookup() = lookup != nullptr ? lookup : &SystemDriveLookup;
}

}  // namespace setup_ns
