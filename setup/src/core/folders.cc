// The shell's folders behind the folder variables.
#include <windows.h>
#include <shlobj.h>

#include "base/paths.h"
#include "base/registry.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A shell folder; an unset string when the shell gives none.
T_String ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) || path[0] == '\0')
    return T_String();
  return T_String(path, kCodePageSystem);
}

T_String ShellFolderOrWindows(int csidl) {
  T_String folder = ShellFolder(csidl);
  if (string_isset(folder)) return folder;
  char windows[2048];
  return T_String(IDL_WindowsDir(windows, sizeof(windows)) ? windows : "", kCodePageSystem);
}

T_String EmptyWhenUnset(T_String folder) {
  if (string_isnull(folder)) folder.Set("");
  return folder;
}

// The first of two values of the shell-folder key that can be read; an
// unset string when neither can. `size` is the reading buffer, terminator
// included.
T_String ShellFolderValue(int32_t first_root, const char* first, int32_t second_root, const char* second,
                          size_t size) {
  char buffer[2048 + 1];
  if (size > sizeof(buffer)) size = sizeof(buffer);
  if (IDL_RegisteryReadString(first_root, kShellFolders, first, buffer, size) ||
      IDL_RegisteryReadString(second_root, kShellFolders, second, buffer, size))
    return T_String(buffer, kCodePageSystem);
  return T_String();
}

}  // namespace

T_String CommonAppDataFolder() { return ShellFolderOrWindows(CSIDL_COMMON_APPDATA); }
T_String UserAppDataFolder() { return ShellFolderOrWindows(CSIDL_APPDATA); }
T_String SystemFolder() { return EmptyWhenUnset(ShellFolder(CSIDL_SYSTEM)); }
T_String CommonFilesFolder() { return EmptyWhenUnset(ShellFolder(CSIDL_PROGRAM_FILES_COMMON)); }
T_String ProgramFilesFolder() { return EmptyWhenUnset(ShellFolder(CSIDL_PROGRAM_FILES)); }

T_String PersonalFolderLookup() {
  return ShellFolderValue(REGROOT_CURRENT_USER, "Personal", REGROOT_CURRENT_USER, "AppData", 2048 + 1);
}
T_String AllDocumentsFolderLookup() {
  return ShellFolderValue(REGROOT_LOCAL_MACHINE, "Common Documents", REGROOT_LOCAL_MACHINE, "Common AppData",
                          2048 + 1);
}
T_String DesktopFolderLookup() {
  return ShellFolderValue(REGROOT_LOCAL_MACHINE, "Common Desktop", REGROOT_CURRENT_USER, "Desktop", 2048);
}
T_String StartmenuFolderLookup() {
  return ShellFolderValue(REGROOT_LOCAL_MACHINE, "Common Programs", REGROOT_CURRENT_USER, "Programs", 2048);
}

}  // namespace setup_ns
