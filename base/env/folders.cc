// Current, temporary and drive-root folders; existence and creation of whole
// paths.
#include <windows.h>

#include <cstring>

#include "base/doserror.h"
#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"

namespace {

constexpr size_t kStaticPathSize = 2048;

// Shared by all callers that pass no buffer: each such call of IDL_TempDir overwrites the last
// result.
char g_temp_dir[kStaticPathSize];

// Windows takes a 32-bit size, so a larger one is capped instead of losing its upper bits.
DWORD ClampedSize(size_t size) {
  return size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
}

}  // namespace

bool IDL_CurrentDir(char* buffer, size_t size) {
  if (size == 0) {
    IDL_SetIoErr(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  const DWORD length = GetCurrentDirectoryA(ClampedSize(size), buffer);
  if (length == 0) {
    IDL_SetIoErrFromLastError();
    return false;
  }
  if (length >= size) {  // the answer is the size needed
    buffer[0] = '\0';
    IDL_SetIoErr(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

bool IDL_SetCurrentDir(const char* path) {
  if (SetCurrentDirectoryA(path)) return true;
  IDL_SetIoErrFromLastError();
  return false;
}

char* IDL_TempDir(char* buffer, size_t size) {
  if (!buffer) {
    buffer = g_temp_dir;
    size = kStaticPathSize;
  }
  if (size == 0) {
    IDL_SetIoErr(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
  const DWORD capacity = ClampedSize(size);
  // On success the length leaves out the terminator; when the room is too small it is the size
  // needed, terminator included. So a length equal to the capacity already means failure.
  const DWORD length = GetTempPathA(capacity, buffer);
  if (length == 0) {
    IDL_SetIoErrFromLastError();
    return nullptr;
  }
  if (length >= capacity) {
    buffer[0] = '\0';
    IDL_SetIoErr(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
  return buffer;
}

char* IDL_DriveRoot(const char* path, char* root) {
  char letter = 0;
  if (*path == '\0') {
    char current[kStaticPathSize];
    // A current folder on a network share has no drive letter and gives null.
    if (!IDL_CurrentDir(current, sizeof(current)) || current[1] != ':') return nullptr;
    letter = current[0];
  } else {
    // The search skips the first character, so colon[-1] is always inside the path. The last ':'
    // counts: "x:\a:b" gives "a:\", and ":\x" gives null.
    const char* colon = strrchr(path + 1, ':');
    if (!colon) return nullptr;
    letter = colon[-1];
  }
  root[0] = letter;
  root[1] = ':';
  root[2] = '\\';
  root[3] = '\0';
  return root;
}

// True for folders as well as files; a failed check records no error for IDL_IoErr.
bool IDL_FileExists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

int IDL_MakeDirPath(const char* path) {
  int result = IDL_MakeDir(path);
  if (result >= 0) return result;
  // Create the parents from the top down; the first component (a drive) may
  // fail, any deeper one ends the attempt.
  char prefix[kStaticPathSize];
  for (int count = 1;; ++count) {
    // Ends the loop once the path has no further component. The result is then that of the last
    // prefix tried, normally the whole path.
    if (IDL_PathComponents(path, 0, count, prefix, sizeof(prefix), 0) < count) break;
    result = IDL_MakeDir(prefix);
    if (result < 0 && count >= 2) break;
  }
  return result;
}
