// What an uninstall may touch: the places an installation made or deployed
// to, and the confinement of every uninstall record to them.
//
// The uninstaller runs with administrator rights over records it did not
// write in this run. A record is taken only when, spelled in one way (the
// separators, "." and ".." resolved, short names long, case ignored), it
// still lies inside one of the places: files and folders strictly below the
// install folder or a folder the installation deployed to, registry keys at
// or below the product's own key. Whatever else a record names is refused:
// a protocol error line, counted for the run's result, nothing touched.
#ifndef SETUP_RECORD_SCOPE_H_
#define SETUP_RECORD_SCOPE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "setup/application.h"

namespace setup_ns {

// A path of the system code page reduced to "X:\a\b" (no trailing
// separator, the drive's root as "X:\"): '\' and '/' separate, empty and "."
// components go, ".." takes back the one before it. Empty when the text is no
// absolute drive path (relative, drive-relative, a share or device path), a
// ".." would climb above the drive, or a component is no plain name
// (wildcards, ':' of a stream, control characters, a trailing dot or blank
// that the system would drop).
std::wstring NormaliseFilePath(const char* path);
// A registry key path (below a hive, system code page) reduced the same
// way, with '\' as the only separator; empty when a ".." would climb above
// the hive or a component holds a control character.
std::wstring NormaliseKeyPath(const char* path);

// An install folder that the uninstall may take away as a whole: a
// normalised drive path below the drive's root that is not, and does not
// hold, one of the system's folders (Windows, the program files, the
// all-users data, the user's profile and application data).
bool IsUsableInstallFolder(const char* folder);
// The folder a file entry lies in, recorded as a place the
// installation deployed to; empty when that folder could never be one (it
// is not at least two levels below the drive).
std::string PlaceOfEntry(const char* entry);

// The places of one installation.
class RecordScope {
 public:
  // A folder whose contents the installation made. `min_depth` is the
  // fewest components below the drive it must have (a drive's root or a
  // top-level folder is never a place that others do not share); a folder
  // that is or holds one of the system's folders never is one either.
  void AddFolder(const char* folder, int32_t min_depth);
  // A registry key that is wholly the product's, under the user's
  // (`user` true) or the machine's hive.
  void AddKey(bool user, const char* key);

  // The entry, normalised, when it lies strictly below a folder place
  // without a link on the way down from it; empty when refused.
  std::string ConfineFile(const char* entry) const;
  // The key (or, `value` true, the value's key) at or below a key place of
  // the hive; empty when refused.
  std::string ConfineKey(bool user, const char* entry, bool value) const;

 private:
  std::vector<std::wstring> folders_;  // long names, normalised
  std::vector<std::wstring> user_keys_;
  std::vector<std::wstring> machine_keys_;
};

// The scope of the installed product: its install folder (`folder`, may be
// empty), the deployment folders its install recorded and its product key
// in both hives.
RecordScope InstalledScope(SetupApplication& app, const char* folder);

// The ';'-separated list with every entry that the scope refuses left out
// (an error line each, counted) and the others in their normalised form.
// `kind` is the record kind, which says how entries are read.
std::string ConfineRecordList(const RecordScope& scope, const char* kind, const char* list);

// The entries of a ';'-separated list (';' is never the second byte of a
// double-byte character); empty entries are no records.
std::vector<std::string> SplitList(const char* list);

// The paths an uninstall is to remove, with the file every run's protocol
// collects in (CollectedProtocolPath) spared: a path that is that file is
// left out, one that holds it gives way to everything it holds but the file
// and the folders on the way to it (an earlier setup recorded the user's
// product folder whole). Paths in the system code page; those that can hold
// no such file pass as they are.
std::vector<std::string> SpareCollectedProtocol(const std::vector<std::string>& paths);

// Uninstall records refused in this run; the run's result reads it.
int32_t RefusedRecordCount();
// Writes the error line for a refused record and counts it.
void RefuseRecord(const char* kind, const char* entry);

}  // namespace setup_ns

#endif  // SETUP_RECORD_SCOPE_H_
