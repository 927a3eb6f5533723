// Undo records: the files an installation replaced, kept in the install
// folder so that the uninstall can put them back.
//
// With undo switched on (variable 85), the copy job keeps the file it is
// about to overwrite in "<install folder>\uii\<mangled path>\file", beside a
// version file "ops.txt" naming the path and the "$VER:" versions of the kept
// file (old) and of the one installed over it (new). Later installations
// only move "new" forward, and only while the file on disk is still the one
// the record last installed.
#ifndef SETUP_UNDO_RECORDS_H_
#define SETUP_UNDO_RECORDS_H_

#include <cstdint>
#include <string>

#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

struct VersionRecord {
  int32_t old_version = 0;
  int32_t old_revision = 0;
  int32_t old_build = 0;
  int32_t new_version = 0;
  int32_t new_revision = 0;
  int32_t new_build = 0;
  std::string file;  // the file path (system code page)
};

// Variable 19 + "\uii" (system code page); empty when variable 19 has no
// text.
std::string GetUndoFolder(SetupApplication& app);
// The undo folder + "\" + the path with every ':', '\' and '/' turned into
// '-'; empty for an empty path or without an undo folder.
std::string UndoRecordFolder(SetupApplication& app, const char* path);
// Keeps the file at `path` before `new_file` replaces it (see above). True
// when the path is now covered by a record (made, moved forward, or left
// alone because the file there was replaced by other means): the caller
// then makes no "copy" uninstall entry for it.
bool KeepUndoRecord(SetupApplication& app, const char* new_file, const char* path);
// Reads a version file into `record`; fields missing in the file keep the
// caller's values. False for an empty path or a file the parser refuses.
bool ReadVersionFile(const char* path, VersionRecord* record);
// Writes the record folder's "ops.txt" for `path` (folder made when
// missing).
bool WriteVersionFile(SetupApplication& app, const char* path, const VersionRecord& record);
// Puts every kept file back, records in name order (the uninstall's "Redo"
// job). False without an undo folder.
bool RestoreKeptVersions(SetupApplication& app);
// Copies the kept file over the record's path (a dry run only logs it).
bool RestoreFile(SetupApplication& app, const char* kept_file, const VersionRecord& record);

// Makes a folder with all its missing parents; false when it is not there
// afterwards (the library's error set: ERROR_DIRECTORY when a file stands
// where the folder or one of its parents must be).
bool MakeFolderTree(const char* path);
// Why the last MakeFolderTree failed, for the protocol: the library's error
// text, or the file that is in the way, named.
std::string FolderErrorText();

}  // namespace setup_ns

#endif  // SETUP_UNDO_RECORDS_H_
