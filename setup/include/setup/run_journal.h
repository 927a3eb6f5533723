// What a run changes on the machine, noted just before each change, so that
// a run whose jobs fail can take back what it made instead of leaving half
// an installation behind.
//
// Every place that writes a file, makes a folder, writes a registry value or
// registers something notes it here first; while no journal is open (a dry
// run, an uninstall, the tests of single functions) the notes cost nothing
// and keep nothing. A replaced file is copied aside before it is replaced;
// a made folder is noted once, at the topmost folder the run made, and
// whatever the run then puts below it goes with it.
#ifndef SETUP_RUN_JOURNAL_H_
#define SETUP_RUN_JOURNAL_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace setup_ns {

enum class ChangeKind {
  kFile,           // made (nothing kept) or replaced (`kept` holds the old file)
  kFolder,         // made, with everything below it
  kRegistryKey,    // made, with everything below it
  kRegistryValue,  // written over `old_data` of `old_type`, or new
  kOther,          // taken back by `take_back`
};

struct NotedChange {
  ChangeKind kind = ChangeKind::kOther;
  // What the protocol names: a path, "HKLM\key", "HKLM\key|value" or a text.
  std::string shown;
  std::string path;  // file or folder; registry key
  int32_t root = 0;  // registry root selector (base/registry.h)
  std::string value_name;
  std::string kept;  // the replaced file's copy; empty for a file made new
  bool had_value = false;
  DWORD old_type = 0;
  std::vector<BYTE> old_data;
  std::function<bool()> take_back;
};

// Opens an empty journal; the copies of replaced files go to a folder of the
// run's own below the temporary folder.
void OpenRunJournal();
// Closes it: the notes and the copies of replaced files are dropped.
void CloseRunJournal();
bool IsRunJournalOpen();

// Removes the folders of kept copies that runs which no longer run left
// behind (a setup killed before it ended); those of running setups stay.
void RemoveKeptCopiesOfEndedRuns();

// Before a file is written at `path`: made new or replaced.
void NoteFileWrite(const char* path);
// After a file was made at `path` where there was none.
void NoteFileMade(const char* path);
// Before a folder and its missing parents are made.
void NoteFolderMake(const char* path);
// Before a registry value is written (`name` null or empty: the key's
// default value) or, with `key_only`, only its key is made.
void NoteRegistryWrite(int32_t root, const char* key, const char* name, bool key_only = false);
// Anything else, with how it is taken back (true when it was).
void NoteOtherChange(const std::string& shown, std::function<bool()> take_back);

// Takes back the noted changes, newest first, except those `keep` answers
// true for. A change that never came about (nothing made, a replaced file
// still holding its kept copy's bytes) is dropped without a line; one that
// cannot be taken back is an error line naming it.
// What was not taken back (kept or failed) stays noted; answers the number
// of failures.
int TakeBackNotedChanges(const std::function<bool(const NotedChange&)>& keep);
// Empties a folder the run made but for the paths `keep` (and the folders
// leading to them); false when something else stays.
bool EmptyMadeFolderBut(const std::string& folder, const std::vector<std::string>& keep);
// What is still noted.
const std::vector<NotedChange>& NotedChanges();

// A path or key in the one form the comparisons here use: lower case, "\"
// for "/".
std::string FoldedPath(std::string path);
// Folded `inner` is folded `outer` or lies below it.
bool IsAtOrBelow(const std::string& inner, const std::string& outer);

// Calls `visit` with the full path of each entry of a folder ("." and ".."
// left out); false when the folder could not be listed. A folder at any
// depth is listed, as the calls below reach it.
bool ForEachEntryOf(const std::string& folder, const std::function<void(const std::string&)>& visit);

// What a run made, and what an uninstall and a take-back remove, may lie
// deeper than the narrow file calls reach (MAX_PATH): Wine makes such paths
// where Windows refuses them. These calls take a path (system code page) of
// any length, through its "\\?\" form.
std::wstring AnyLengthPath(const std::string& path);
// INVALID_FILE_ATTRIBUTES when the path is not there (the error set).
DWORD AttributesAnyLength(const std::string& path);
bool ExistsAnyLength(const std::string& path);
bool SetAttributesAnyLength(const std::string& path, DWORD attributes);
bool DeleteFileAnyLength(const std::string& path);
bool RemoveFolderAnyLength(const std::string& path);
// Leaves the path to the system's removal at the next restart.
bool RemoveAtRestartAnyLength(const std::string& path);

// "HKLM" and its kin for a root selector.
const char* RegistryRootName(int32_t root);

}  // namespace setup_ns

#endif  // SETUP_RUN_JOURNAL_H_
