// The product's entry in the system's list of installed programs, whose
// uninstall command starts the setup's copy in the install folder.
//
// HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<variable 11>".
#ifndef SETUP_UNINSTALL_ENTRY_H_
#define SETUP_UNINSTALL_ENTRY_H_

#include <cstdint>

#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

// The entry's key path (system code page). An empty variable 11, or one
// holding a "\", would name the whole list or another program's entry: such a
// path is refused with an error line.
bool UninstallEntryKey(T_String* key);

// The four numbers of a version text "major.minor.build.revision" (missing
// parts 0) packed a byte each from the top, unmasked: 4.0.288 gives
// 0x04012000, since the build's ninth bit adds to the minor byte.
uint32_t PackedVersion(const char* version);

// Writes the entry's 16 values in their order (a new "ProductCode" each
// time). False when the key cannot be made or "DisplayName" or
// "UninstallString" cannot be written; every failed write is logged.
bool WriteUninstallEntry(SetupApplication& app);
// Deletes the entry's key with its sub-keys. Always true.
bool RemoveUninstallEntry(SetupApplication& app);
// True when the entry's key has a "DisplayName".
bool HasUninstallEntry(SetupApplication& app);

// The jobs: write the entry (priority 1) and remove it (priority 0), each
// weight 1 and skipped in a dry run.
void AddAppInstallJob(SetupApplication& app, const char* title);
void AddRemAppInstallJob(SetupApplication& app, const char* title);

}  // namespace setup_ns

#endif  // SETUP_UNINSTALL_ENTRY_H_
