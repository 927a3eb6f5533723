// The icon of a file type.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "base/env.h"
#include "base/paths.h"
#include "base/string.h"

namespace {

// Copies the whole text or nothing.
bool CopyWhole(char* buffer, size_t size, const char* text) {
  const size_t length = strlen(text);
  // The test for zero comes first because size - 1 would wrap around. A text of 5 characters needs
  // a size of 6.
  if (size == 0 || length > size - 1) return false;
  memcpy(buffer, text, length + 1);
  return true;
}

}  // namespace

// Answers only for the bare extension ".html", in any case of letters, with the first icon of
// url.dll in the system folder. The index is written only on success.
bool IDL_HtmlIconFile(const char* extension, char* buffer, size_t size, int* icon_index) {
  if (IDL_StrCmpNoCase(extension, ".html") != 0) return false;
  char path[MAX_PATH + 16];
  // The shell call may fill MAX_PATH characters; the 16 more leave room for the file name added
  // behind them.
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, path)) ||
      !IDL_AddPart(path, "url.dll", sizeof(path)) || !IDL_FileExists(path) ||
      !CopyWhole(buffer, size, path)) {
    return false;
  }
  *icon_index = 0;
  return true;
}

bool IDL_ShellIconLocation(const char* path, char* buffer, size_t size, int* icon_index) {
  SHFILEINFOA info;
  memset(&info, 0, sizeof(info));
  UINT flags = SHGFI_ICONLOCATION;
  // A bare extension names no file; the shell then answers for the type.
  if (path[0] == '.') flags |= SHGFI_USEFILEATTRIBUTES;
  if (!SHGetFileInfoA(path, FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), flags) ||
      info.szDisplayName[0] == '\0' || size == 0) {
    return false;
  }
  // Cuts a long location to fit, where CopyWhole would refuse it. Size zero was turned away above,
  // so size - 1 cannot wrap around.
  const size_t length = strnlen(info.szDisplayName, size - 1);
  memcpy(buffer, info.szDisplayName, length);
  buffer[length] = '\0';
  *icon_index = info.iIcon;
  return true;
}

bool IDL_FileIcon(const char* extension_or_path, char* buffer, size_t size, int* icon_index) {
  // The shell is asked only when the fixed HTML icon does not apply or cannot be found.
  return IDL_HtmlIconFile(extension_or_path, buffer, size, icon_index) ||
         IDL_ShellIconLocation(extension_or_path, buffer, size, icon_index);
}
