// The product's own registry key and the uninstall records below it.
//
// HKLM "SOFTWARE\Korval\<product name>\<path version>" holds "path", the
// install folder that the host plug-ins and later setups read, and the sub-key
// "uninstall-path" with one ';'-separated list per kind of record: what an
// installation made and an uninstall must take away again.
#ifndef SETUP_PRODUCT_KEY_H_
#define SETUP_PRODUCT_KEY_H_

#include <cstdint>

#include "base/string.h"
#include "setup/application.h"
#include "setup/jobs.h"

namespace setup_ns {

// Record kinds.
constexpr char kRecordCopy[] = "copy";
constexpr char kRecordRegisterService[] = "registerservice";
constexpr char kRecordRegDirUser[] = "reg-dir-user";
constexpr char kRecordRegKeyUser[] = "reg-key-user";
constexpr char kRecordRegDirMachine[] = "reg-dir-machine";
constexpr char kRecordRegKeyMachine[] = "reg-key-machine";
// The folders that "copy" and "registerservice" entries lie in: the places
// outside the install folder that an uninstall may take entries from.
constexpr char kRecordCopyPlace[] = "copy-place";
// The paths whose replaced files the installation kept for undo: the only
// paths an uninstall restores onto.
constexpr char kRecordUndo[] = "undo";

// The product key's path (system code page) from variables 1 and 4. Both
// come from the command line, and a part that is empty or holds a "\"
// would name the maker's key or another product's or version's: such a path
// is refused with an error line (false, `path` untouched), so that nothing
// is written there or deleted.
bool MakeProductKeyPath(SetupApplication& app, T_String* path);
// The product key path + "\uninstall-path".
bool UninstallKeyPath(SetupApplication& app, T_String* path);

// Makes the key and writes "path" (variable 19); false when either fails
// (an error line with the registry's reason).
bool WriteSoftwareItem(SetupApplication& app);
// The installed folder ("path", at most 2047 characters), or false.
bool ReadInstallPath(SetupApplication& app, T_String* folder);
// Deletes the product key with everything below it. Always true.
bool RemoveSoftwareItem(SetupApplication& app);

// Records an entry under its kind, unless it stands there already as a
// whole entry. An entry holding ';' cannot be a list entry: it is refused
// with a warning. False on a registry failure (an error line). A "copy" or
// "registerservice" entry records its folder as a "copy-place" too.
bool AddUninstall(SetupApplication& app, const char* kind, const char* entry);
// While one lives (a copy of many files), the lists AddUninstall appends to
// are kept in memory and written every few dozen entries and when the last
// batch ends, instead of read and written whole for every entry. Reading a
// list writes what waits first.
class UninstallRecordBatch {
 public:
  UninstallRecordBatch();
  ~UninstallRecordBatch();
  UninstallRecordBatch(const UninstallRecordBatch&) = delete;
  UninstallRecordBatch& operator=(const UninstallRecordBatch&) = delete;
};
// The list of a kind, whole; an unset string when the value is missing.
T_String ReadUninstallRecords(SetupApplication& app, const char* kind);

// The jobs: write the key (priority 2) and remove it (priority 1), each
// weight 1 and skipped in a dry run.
void AddMakeSoftwareItemJob(SetupApplication& app, const char* title);
void AddRemSoftwareItemJob(SetupApplication& app, const char* title);
// The record jobs take only the entries that lie inside the installed
// product (setup/record_scope.h); the others are refused there.
// A remove job for the "copy" records (priority 99); nothing without them.
// Like the install folder's, it spares the protocol every run collected
// (SpareCollectedProtocol).
void AddRemoveCopyRecordsJob(SetupApplication& app, const char* title);
// The uninstall's removal of the install folder (variable 19) whole, weight
// 10, the collected protocol spared.
SetupJobHolder NewInstallFolderRemoveJob(SetupApplication& app, const char* title);
// A registry remove job for a kind's records with the remove flags
// (0x1000 user, 0x2000 machine, 0x0001 keys; priority 100).
void AddRemoveRegistryRecordsJob(SetupApplication& app, const char* title, const char* kind, uint32_t flags);
// An unregister job for the "registerservice" records (priority 100);
// nothing without them.
void AddUnregisterRecordsJob(SetupApplication& app, const char* title);

}  // namespace setup_ns

#endif  // SETUP_PRODUCT_KEY_H_
