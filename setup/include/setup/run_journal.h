// What a run changes on the machine, noted just before each change, so that
// a run whose jobs fail can take back what it made instead of leaving half
// an installation behind.
//
// Every place that writes a file, makes a folder, writes a registry value or
// registers something notes it here first; while no journal is open (a dry
// run, an uninstall, the tests of single functions) the notes cost nothing
// and keep nothing. A replaced file is copied aside before it is replaced.
//
// The take-back undoes only what is still as this run left it: another
// program (or another setup) may have written a file since, or put its own
// files into a folder this run made. Every file the run writes is therefore
// noted on its own, with its state right after the write (size, times and
// the system's change time, which any later write moves, even one of the
// same bytes with the same modification time); a file whose state moved
// since stays, and so does a made folder that still holds anything.
//
// The notes are also written ahead to a journal on disk, in the run's own
// folder below the temporary folder beside the copies of replaced files:
// each note of a change goes through to the disk before the change is made,
// and the journal goes when the run closes it. A run killed on the way
// leaves its journal, and the next setup run of any mode takes back what it
// names (RecoverEndedRuns) before it looks at the machine.
//
// The journal, a text file "journal" of one note a line: the first line
// "korval-run-journal 1", then lines of tab-separated fields ('%', tabs and
// line ends in a field written "%XX"):
//   file <path> <kept copy's name in the folder, empty for a file made new>
//   left <path> <exists 0/1> <size> <last write> <change time>
//   folder <path>
//   key <root selector> <key>
//   value <root selector> <key> <name> <had a value 0/1> <type> <old data, hex>
//   server <path>
//   unkept <path>            (replaced, no copy could be kept)
// A last line without its line end was cut by the kill: its change never
// began.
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
  kFolder,         // made; taken back once empty
  kRegistryKey,    // made, with everything below it
  kRegistryValue,  // written over `old_data` of `old_type`, or new
  kOther,          // taken back by `take_back`
};

// A file's state as the system tells it: what another writer would change.
struct FileState {
  bool exists = false;
  LARGE_INTEGER size = {};
  LARGE_INTEGER written = {};  // last write
  LARGE_INTEGER changed = {};  // last change of the data or the attributes

  bool operator==(const FileState& other) const {
    return exists == other.exists && (!exists || (size.QuadPart == other.size.QuadPart &&
                                                  written.QuadPart == other.written.QuadPart &&
                                                  changed.QuadPart == other.changed.QuadPart));
  }
  bool operator!=(const FileState& other) const { return !(*this == other); }
};
FileState FileStateOf(const char* path);

struct NotedChange {
  ChangeKind kind = ChangeKind::kOther;
  // What the protocol names: a path, "HKLM\key", "HKLM\key|value" or a text.
  std::string shown;
  std::string path;  // file or folder; registry key
  int32_t root = 0;  // registry root selector (base/registry.h)
  std::string value_name;
  std::string kept;  // the replaced file's copy; empty for a file made new
  bool left_noted = false;
  FileState left;  // the file as this run's last write left it
  bool had_value = false;
  DWORD old_type = 0;
  std::vector<BYTE> old_data;
  std::string server;  // a registered server's library
  std::function<bool()> take_back;
};

// Opens an empty journal; the copies of replaced files go to a folder of the
// run's own below the temporary folder.
void OpenRunJournal();
// Closes it: the notes and the copies of replaced files are dropped.
void CloseRunJournal();
bool IsRunJournalOpen();
// The run's own folder of its journal and kept copies; empty when none.
const std::string& RunJournalFolder();

// Takes back what runs which no longer run (a setup killed before it ended)
// named in their journals, and removes their folders of kept copies; those
// of running setups stay. A folder whose changes could not all be taken
// back stays for the next run. `unregister_server` takes back a server's
// registration.
void RecoverEndedRuns(const std::function<bool(const std::string&)>& unregister_server);

// Around a file write at `path` (made new or replaced): made just before
// the write, it notes what is there; when it goes, after the write (the
// file closed), it notes the file as the write left it, whatever became of
// the write.
class NotedFileWrite {
 public:
  explicit NotedFileWrite(const char* path);
  explicit NotedFileWrite(const std::string& path) : NotedFileWrite(path.c_str()) {}
  ~NotedFileWrite();
  NotedFileWrite(const NotedFileWrite&) = delete;
  NotedFileWrite& operator=(const NotedFileWrite&) = delete;

 private:
  std::string path_;
};
// After a file was made at `path` where there was none (and is closed).
void NoteFileMade(const char* path);
// Before a folder and its missing parents are made.
void NoteFolderMake(const char* path);
// Before a registry value is written (`name` null or empty: the key's
// default value) or, with `key_only`, only its key is made.
void NoteRegistryWrite(int32_t root, const char* key, const char* name, bool key_only = false);
// Anything else, with how it is taken back (true when it was).
void NoteOtherChange(const std::string& shown, std::function<bool()> take_back);
// Before a library is registered as a server, with how it is unregistered.
void NoteServerRegistration(const std::string& path, std::function<bool()> take_back);

// Takes back the noted changes, newest first, except those `keep` answers
// true for. A change that never came about (nothing made, a replaced file
// still holding its kept copy's bytes) is dropped without a line; so is,
// with a warning line, a file that another writer changed since this run
// left it and a made folder that holds only what others put there; one
// that cannot be taken back is an error line naming it (so is a made folder
// that holds such a change).
// What was not taken back (kept or failed) stays noted; answers the number
// of failures.
int TakeBackNotedChanges(const std::function<bool(const NotedChange&)>& keep);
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
