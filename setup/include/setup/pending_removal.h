// What an uninstall cannot remove now because a program holds it.
//
// The user is asked to close the program and the removal is tried again;
// what still stays is handed to the system, which removes it at the next
// restart. Until then the product stays findable: its product key and its
// Add/Remove Programs entry go at that restart too, after the files.
#ifndef SETUP_PENDING_REMOVAL_H_
#define SETUP_PENDING_REMOVAL_H_

#include <functional>

#include "setup/application.h"

namespace setup_ns {

// The file in which a copy restarted by the installed uninstaller leaves its
// exit code, beside itself, for the uninstaller that waits for it.
constexpr char kUninstallResultFile[] = "uninstall-result.txt";

// After a removal of `path` (a file, or a folder whose files matching
// `pattern` were to go; null or empty: the whole folder) that stopped at
// something: removes what can go of the rest; while something is in use,
// asks (never in a silent run) whether to try again and calls `retry`; then
// hands every remaining file and, without a pattern, every remaining folder
// to the system for the next restart, deepest first. The installed
// uninstaller that started this run (and its folders) is kept for
// FinishAfterStarter instead. Junctions are never entered. False when
// something can neither be removed nor left for the restart.
bool FinishRemoval(SetupApplication& app, const char* path, const char* pattern, const std::function<void()>& retry);

// At the end of a run restarted by the installed uninstaller: leaves the
// run's exit code for it (kUninstallResultFile), waits a while for it to end
// and removes it and its folders; what still stays then goes at the next
// restart. Nothing when the run kept nothing for it.
void FinishAfterStarter();

// For the removal of a key of the machine's hive ("SOFTWARE\..."): while
// files of the run wait for the next restart, the key is removed at that
// restart, after them, through the system's run-once list; while files
// could not be removed at all, it stays. True when it is not to be removed
// now.
bool DeferKeyRemoval(const char* key);

// An install keeps what it installs from the removals that an earlier
// uninstall left for the next restart: that restart would otherwise take
// the new installation with it. Drops the pending deletion of `path` and of
// the folders above it, each dropped one a protocol line. Each run reads the
// system's list once (ReadPendingRemovals, called when the jobs start).
void KeepFromPendingRemoval(const char* path);
// The same for the run-once removal of a machine key (or of one above it).
void KeepKeyFromPendingRemoval(const char* key);
// Reads the system's list of removals at the next restart anew.
void ReadPendingRemovals();

}  // namespace setup_ns

#endif  // SETUP_PENDING_REMOVAL_H_
