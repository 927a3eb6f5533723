// Deleting a file or working through a directory tree.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/doserror.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/pattern.h"
#include "dirwalk_internal.h"

namespace {

constexpr size_t kPathSize = 2048;

struct DeleteContext {
  char path[kPathSize];     // the directory being worked on
  char scratch[kPathSize];  // the file being deleted
  int error;                // errno of the first failed file deletion
  const char* dir_patterns;
  const char* file_patterns;
  bool remove_dirs;
  bool delete_files;
  bool recurse;
  void* reserved;
};

// A directory that stays because the delete was asked to leave something in
// it is not a failure: its parent stays too, and the siblings are still
// worked on.
enum class TreeResult { kFailed, kRemoved, kKept };

bool Matches(const char* patterns, const char* name) {
  return !patterns || IDL_MatchPatternList(patterns, name, 0);
}

bool IsLink(DWORD win32_attributes) {
  return (win32_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Reads one entry ahead, so that the entry being worked on has already been
// left behind by the search when it is deleted.
class LookAheadWalk {
 public:
  explicit LookAheadWalk(DirWalk* walk) : walk_(walk) { Advance(); }
  bool Next(T_EntryInfo* entry, DWORD* attributes) {
    if (!has_next_) return false;
    *entry = next_;
    *attributes = next_attributes_;
    Advance();
    return true;
  }

 private:
  void Advance() {
    next_.size = sizeof(next_);
    has_next_ = DirWalkNextRaw(walk_, &next_, &next_attributes_);
  }
  DirWalk* walk_;
  T_EntryInfo next_;
  DWORD next_attributes_ = 0;
  bool has_next_ = false;
};

bool AppendName(char* path, const char* name) {
  if (IDL_AddPart(path, name, kPathSize)) return true;
  IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

// A junction or directory link is never entered: with directories to be
// removed the link itself goes, whatever its name (like an empty directory,
// which goes before its name is looked at), otherwise it stays.
TreeResult RemoveLink(const char* path, const DeleteContext& context) {
  if (!context.remove_dirs) return TreeResult::kKept;
  return IDL_RemoveDir(path) == 0 ? TreeResult::kRemoved : TreeResult::kFailed;
}

// First pass: the files of the directory. Sets *keeps when one stays and
// *has_dirs when sub-directories were seen.
bool DeleteFiles(DeleteContext& context, DirWalk* walk, bool* keeps, bool* has_dirs) {
  LookAheadWalk entries(walk);
  T_EntryInfo entry;
  DWORD attributes;
  while (entries.Next(&entry, &attributes)) {
    if (entry.kind == 1) {
      *has_dirs = true;
      continue;
    }
    if (!context.delete_files || !Matches(context.file_patterns, entry.name)) {
      *keeps = true;
      continue;
    }
    strcpy(context.scratch, context.path);
    if (!AppendName(context.scratch, entry.name)) return false;
    if (remove(context.scratch) != 0) {
      context.error = errno;
      return false;
    }
  }
  return true;
}

TreeResult WorkOnTree(DeleteContext& context);

// Second pass: the sub-directories. Sets *keeps when one stays.
bool DeleteSubdirectories(DeleteContext& context, DirWalk* walk, bool* keeps) {
  LookAheadWalk entries(walk);
  T_EntryInfo entry;
  DWORD attributes;
  const size_t length = strlen(context.path);
  while (entries.Next(&entry, &attributes)) {
    if (entry.kind != 1) continue;
    if (!AppendName(context.path, entry.name)) return false;
    const TreeResult result = IsLink(attributes)
                                  ? RemoveLink(context.path, context)
                                  : WorkOnTree(context);
    context.path[length] = '\0';
    if (result == TreeResult::kFailed) return false;
    if (result == TreeResult::kKept) *keeps = true;
  }
  return true;
}

TreeResult WorkOnTree(DeleteContext& context) {
  // An empty directory goes at once, whatever its name.
  if (context.remove_dirs && RemoveDirectoryA(context.path)) return TreeResult::kRemoved;

  DirWalkPtr walk(DirWalkOpen(context.path));
  if (!walk.get()) return TreeResult::kFailed;
  bool keeps = false;
  bool has_dirs = false;
  if (!DeleteFiles(context, walk.get(), &keeps, &has_dirs)) return TreeResult::kFailed;
  if (has_dirs && !context.recurse) keeps = true;
  if (has_dirs && context.recurse) {
    walk.reset();
    walk.reset(DirWalkOpen(context.path));
    if (walk.get() && !DeleteSubdirectories(context, walk.get(), &keeps)) {
      return TreeResult::kFailed;
    }
  }
  // The search holds the directory open; it must be gone before the removal.
  walk.reset();
  if (!context.remove_dirs || keeps) return TreeResult::kKept;
  if (!Matches(context.dir_patterns, IDL_FilePart(context.path))) return TreeResult::kKept;
  return IDL_RemoveDir(context.path) == 0 ? TreeResult::kRemoved : TreeResult::kFailed;
}

const char* PatternsOrNull(const char* patterns) {
  return (patterns && *patterns) ? patterns : nullptr;
}

}  // namespace

int IDL_Delete(const char* path, int remove_dirs, int delete_files, int recurse,
               const char* dir_patterns, const char* file_patterns, void* reserved) {
  DeleteContext context;
  const size_t length = strlen(path);
  if (length >= kPathSize) {
    IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  memcpy(context.path, path, length + 1);
  context.scratch[0] = '\0';
  context.error = 0;
  context.dir_patterns = PatternsOrNull(dir_patterns);
  context.file_patterns = PatternsOrNull(file_patterns);
  context.remove_dirs = remove_dirs != 0;
  context.delete_files = delete_files != 0;
  context.recurse = recurse != 0;
  context.reserved = reserved;

  const DWORD win32 = GetFileAttributesA(path);
  if (win32 == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    IDL_SetIoErr(error);
    // Only a path that is not there counts as deleted.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return -1;
    errno = DOSERR_NOT_FOUND;
    return 0;
  }
  if (win32 & FILE_ATTRIBUTE_READONLY) {
    errno = DOSERR_PERMISSION;
    return -1;
  }
  if (!(win32 & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!context.delete_files) {
      errno = DOSERR_NOT_ALLOWED;
      return -1;
    }
    return remove(path) == 0 ? 0 : -1;
  }
  if (IsLink(win32)) {
    errno = DOSERR_NONE;
    return RemoveLink(path, context) == TreeResult::kFailed ? -1 : 0;
  }
  if (WorkOnTree(context) != TreeResult::kFailed) {
    errno = DOSERR_NONE;
    return 0;
  }
  // A failed file deletion names the reason; otherwise the failing step left
  // its own code.
  if (context.error != 0) errno = context.error;
  return -1;
}

int IDL_DeleteAll(const char* path) {
  return IDL_Delete(path, 1, 1, 1, nullptr, nullptr, nullptr);
}
