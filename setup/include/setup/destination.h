// The install folder: the folder the user chose (or the default) with the
// product's folder name ("%k1-%k4", variable 89) appended.
#ifndef SETUP_DESTINATION_H_
#define SETUP_DESTINATION_H_

#include <cstdint>
#include <string>

#include "base/drivelist.h"
#include "base/string.h"
#include "setup/application.h"
#include "setup/copy_job.h"

namespace setup_ns {

// Stores `folder` (system code page) into variable 9 and, with the product's
// folder name appended, into variable 19; a variable marked given keeps its
// text. False for a null folder.
bool SetDestination(SetupApplication& app, const char* folder);
// The expanded variable 9, or the program-files folder with the maker's
// folder (variable 83); system code page.
T_String DefaultDestination(SetupApplication& app);
// The destination of a silent run: variable 19 as it stands when it has
// text, else the default when the program-files folder lies on a fixed or
// network drive with at least the required bytes (number 10) free; either
// only when the product's files fit below it (DestinationFits).
bool ChooseSilentDestination(SetupApplication& app);

// Whether what the jobs put below the install folder that `folder` (the
// folder chosen, system code page) gives, with the product's folder name
// (variable 89), takes paths the setup's file calls reach: they are narrow
// and not long-path aware, so a file's path stays below MAX_PATH and a
// folder's leaves room for an 8.3 name. A refusal is a protocol line
// (`level` "w" for the page, "e" for a silent run).
bool DestinationFits(const char* folder, const InstallDepth& depth, const char* level);
// The same for an install folder as it stands (variable 19 given).
bool InstallFolderFits(const char* install_folder, const InstallDepth& depth, const char* level);

// The bytes the installation needs on its drive (number 10).
uint64_t RequiredInstallBytes();
// "X:\" of a path that begins with a drive letter and a colon; "" for any
// other path (a share, a relative path).
std::string InstallDriveRoot(const char* path);
// Finds the drive of `root` ("X:\") among the fixed and network drives and
// fills `info`; false when it is none of them or cannot be read. The
// destination page and the silent choice ask this one lookup.
using InstallDriveLookup = bool (*)(const char* root, T_DriveInfo* info);
bool FindInstallDrive(const char* root, T_DriveInfo* info);
// Puts a lookup of the caller's own in place of the system's (null: the
// system's again).
void OverrideInstallDriveLookup(InstallDriveLookup lookup);

}  // namespace setup_ns

#endif  // SETUP_DESTINATION_H_
