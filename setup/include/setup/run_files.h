// What a run leaves in the temporary folder, and its removal when the run
// ends: the uninstaller's restart copy and the zips of the support reports.
#ifndef SETUP_RUN_FILES_H_
#define SETUP_RUN_FILES_H_

#include <string>

namespace setup_ns {

// A new folder in `temp` (which ends in a separator) for the uninstaller's
// restart copy, made for administrators and SYSTEM alone at its creation,
// so that no process without those rights can replace or add to what the
// elevated copy then runs or loads. Empty when none can be made.
std::string MakeRestartFolder(const std::string& temp);
// Removes the restart folders that earlier runs left in `temp` (one whose
// copy still runs stays).
void RemoveEarlierRestartFolders(const std::string& temp);

// A file of this run to remove when it ends.
void NoteRunFile(const std::string& path);
// Removes the noted files and, when this program runs as a restart copy,
// the copy and its folder. What is still in use is removed at the next
// restart of the system. Called after the protocol is closed.
void RemoveRunFiles();

}  // namespace setup_ns

#endif  // SETUP_RUN_FILES_H_
