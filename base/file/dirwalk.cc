/*
 * Lists one directory through the Win32 find functions, handing out an entry per call. Opening the
 * walk already fetches the first entry, so it is parked in the walk and delivered by the first
 * DirWalkNextRaw before the search is asked for more. The end of the directory and a failure both
 * give false, with the cause left in the I/O error. A successful DirWalkOpen must be paired with
 * DirWalkClose.
 */
#include <windows.h>

#include <cstring>
#include <new>

#include "base/doserror.h"
#include "base/files.h"
#include "base/mempool.h"
#include "dirwalk_internal.h"
#include "base/handles.h"

namespace {

constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;
// 2043 characters plus the four of the suffix and the terminating zero fill the 2048 bytes of
// search_text exactly; change them together.
constexpr size_t kMaxWalkPath = 2043;  // leaves room for "\\*.*"

}  // namespace

struct DirWalk {
  WIN32_FIND_DATAA find_data;
  T_FindHandle search;
  bool pending;  // find_data holds the entry of FindFirstFileA, not yet delivered
  char search_text[2048];
};

int64_t LocalTimeSince1970(const FILETIME& utc) {
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  ULARGE_INTEGER value;
  value.LowPart = local.dwLowDateTime;
  value.HighPart = local.dwHighDateTime;
  return static_cast<int64_t>(value.QuadPart) - kFileTimeOf1970;
}

DirWalk* DirWalkOpen(const char* path) {
  size_t length = strlen(path);
  if (length > kMaxWalkPath) {
    IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  void* block = IDL_AllocVec(sizeof(DirWalk), 1);
  if (!block) {
    IDL_SetIoErr(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Built in place in the allocated block, so the destructor has to be called by hand before
  // IDL_FreeVec.
  DirWalk* walk = new (block) DirWalk();
  memcpy(walk->search_text, path, length + 1);
  // Only "\\" counts as a trailing separator: "dir/" becomes "dir/\\*.*",
  // which FindFirstFileA accepts as well.
  strcat(walk->search_text,
         (length == 0 || path[length - 1] == '\\') ? "*.*" : "\\*.*");
  HANDLE search = FindFirstFileA(walk->search_text, &walk->find_data);
  if (search == INVALID_HANDLE_VALUE) {
    IDL_SetIoErrFromLastError();
    walk->~DirWalk();
    IDL_FreeVec(walk);
    return nullptr;
  }
  walk->search.reset(search);
  walk->pending = true;
  return walk;
}

// entry is written only on success and its size field is not touched. The caller tells the end
// from a failure by ERROR_NO_MORE_FILES in IDL_LastWin32Error.
bool DirWalkNextRaw(DirWalk* walk, T_EntryInfo* entry, DWORD* win32_attributes) {
  const WIN32_FIND_DATAA& data = walk->find_data;
  for (;;) {
    if (walk->pending) {
      walk->pending = false;
    } else if (!walk->search.valid() ||
               !FindNextFileA(walk->search.get(), &walk->find_data)) {
      IDL_SetIoErrFromLastError();
      return false;
    }
    const char* name = data.cFileName;
    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) break;
  }
  size_t length = strnlen(data.cFileName, sizeof(entry->name) - 1);
  memcpy(entry->name, data.cFileName, length);
  entry->name[length] = '\0';
  entry->kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
  entry->time = LocalTimeSince1970(data.ftLastWriteTime);
  // Widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
  entry->length = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (win32_attributes) *win32_attributes = data.dwFileAttributes;
  return true;
}

bool DirWalkNext(DirWalk* walk, T_EntryInfo* entry) {
  return DirWalkNextRaw(walk, entry, nullptr);
}

void DirWalkClose(DirWalk* walk) {
  if (!walk) return;
  if (!walk->search.Close()) IDL_SetIoErrFromLastError();
  walk->~DirWalk();
  IDL_FreeVec(walk);
}
