// Windows shortcuts through the shell's link object, and one-time COM start.
#include "base/shelllink.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstring>

#include "base/comref.h"
#include "base/doserror.h"
#include "base/env.h"
#include "base/paths.h"
#include "base/string.h"

namespace {

constexpr size_t kLinkPathSize = 260;  // MAX_PATH, with the terminator
constexpr size_t kLinkNameLength = 259;

bool g_com_initialised = false;

bool IsGiven(const char* text) { return text && *text; }

bool IsWebAddress(const char* target) {
  return IDL_StrNCmpNoCase(target, "http://", 7) == 0 ||
         IDL_StrNCmpNoCase(target, "https://", 8) == 0;
}

HRESULT SaveLink(IShellLinkA* link, const char* link_path) {
  T_ComRef<IPersistFile> file;
  HRESULT result = link->QueryInterface(IID_IPersistFile, file.outVoid());
  if (FAILED(result)) return result;
  wchar_t wide_path[kLinkPathSize];
  if (!MultiByteToWideChar(CP_ACP, 0, link_path, -1, wide_path, kLinkPathSize)) {
    return HRESULT_FROM_WIN32(GetLastError());
  }
  return file->Save(wide_path, TRUE);
}

HRESULT CreateLink(const char* target, const char* link_path, const char* description,
                   const char* arguments, const char* working_folder,
                   const char* icon_file, int icon_index) {
  T_ComRef<IShellLinkA> link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IShellLinkA, link.outVoid());
  if (FAILED(result)) return result;
  link->SetPath(target);
  if (IsGiven(description)) link->SetDescription(description);
  if (IsGiven(arguments)) link->SetArguments(arguments);
  if (IsGiven(working_folder)) link->SetWorkingDirectory(working_folder);
  if (IsGiven(icon_file)) link->SetIconLocation(icon_file, icon_index);
  return SaveLink(link.get(), link_path);
}

}  // namespace

void IDL_CoInitializeOnce() {
  if (g_com_initialised) return;
  g_com_initialised = true;
  CoInitialize(nullptr);
}

HRESULT ShellLinkCreate(const char* target, const char* link_path, const char* description,
                        const char* arguments, const char* working_folder,
                        const char* icon_file, int icon_index) {
  const HRESULT result = CreateLink(target, link_path, description, arguments,
                                    working_folder, icon_file, icon_index);
  IDL_SetIoErrFromLastError();
  return result;
}

bool IDL_CreateShellLink(const char* target, const char* link_name) {
  IDL_CoInitializeOnce();
  char link_path[kLinkNameLength + 5];
  const size_t name_length = strnlen(link_name, kLinkNameLength);
  memcpy(link_path, link_name, name_length);
  memcpy(link_path + name_length, ".lnk", 5);

  if (IsWebAddress(target)) {
    char icon_file[kLinkPathSize] = "";
    int icon_index = 0;
    if (!IDL_FileIcon(".html", icon_file, sizeof(icon_file), &icon_index)) {
      icon_file[0] = '\0';
    }
    return ShellLinkCreate(target, link_path, nullptr, nullptr, nullptr, icon_file,
                           icon_index) == S_OK;
  }

  char file[kLinkPathSize];
  if (strchr(target, ':')) {
    if (strlen(target) >= sizeof(file)) {
      IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    strcpy(file, target);
  } else if (!IDL_CurrentDir(file, sizeof(file))) {
    return false;
  } else if (!IDL_AddPart(file, target, sizeof(file))) {
    IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  char working_folder[kLinkPathSize];
  strcpy(working_folder, file);
  *IDL_PathPart(working_folder) = '\0';
  return ShellLinkCreate(file, link_path, nullptr, nullptr, working_folder, nullptr, 0) ==
         S_OK;
}
