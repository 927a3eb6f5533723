// Sorted directory listing: entries of one or more directories in name
// order (without regard to case). Freed with T_Listing::Delete.
#ifndef BASE_DIRLIST_H
#define BASE_DIRLIST_H

#include "base/reglist.h"

#include <cstdint>

// What T_DirList::AddDir lists.
enum : int32_t {
  DIRLIST_FILES = 1,
  DIRLIST_DIRS = 2,
};

// An entry's word is its kind, not the whole attribute word of files.h: 1
// (IDL_ATTR_DIRECTORY, the same bit) for a directory, 0 for a file, and no
// other bit. The other attributes are IDL_GetAttributes of dir + name.
struct T_DirEntry {
  T_AvlNode node;
  const char *dir;  // the directory it was listed from
  int32_t kind;     // 1 directory, 0 file
  const char *name; // at most 255 characters, stored behind the entry
};

struct T_DirList : T_Listing {
  T_AvlTree tree;
  const char *currentDir; // directory path of the last AddDirPattern
  int32_t files;          // file entries added (repeats counted)
  int32_t dirs;           // directory entries added (repeats counted)

  // A new empty listing, or null.
  static T_DirList *Create();

  int32_t AddDir(const char *path, int32_t flags) {
    return AddDirPattern(path, flags, nullptr, 0);
  }
  // Lists the directory `path`. Without a pattern list, a last path part
  // holding wildcards (C:\dir\*.txt) is the pattern. With `usePattern` set
  // only names matching the pattern list are taken. A name already listed
  // stays once. True when the directory was walked and every wanted entry
  // was added.
  int32_t AddDirPattern(const char *path, int32_t flags, const char *patterns,
                        int32_t usePattern);

  // The entry after `entry` (the first for null), null at the end; with a
  // record, its name and kind are copied into it.
  T_DirEntry *Next(T_DirEntry *entry, T_EntryInfo *info);
};

#endif
