#include "setup/run_files.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/string.h"
#include "setup/admin_folder.h"

namespace setup_ns {
namespace {

constexpr char kRestartFolderPrefix[] = "korval-uninstall-";

std::vector<std::string>& NotedFiles() {
  static std::vector<std::string> files;
  return files;
}

// Deletes the file or empty folder, or, while it is in use, has the system
// delete it when it next starts.
void RemoveNowOrAtRestart(const std::string& path, bool folder) {
  if (folder ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str())) return;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool IsRestartFolderName(const char* name) {
  return strncmp(name, kRestartFolderPrefix, strlen(kRestartFolderPrefix)) == 0;
}

}  // namespace

std::string MakeRestartFolder(const std::string& temp) {
  const std::string base = temp + kRestartFolderPrefix + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount()) + "-";
  for (int serial = 0; serial < 100; ++serial) {
    const std::string folder = base + std::to_string(serial);
    // Fails when the folder exists already: never reuse one another process
    // may have made.
    if (CreateAdminOnlyFolder(folder.c_str())) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return std::string();
}

void RemoveEarlierRestartFolders(const std::string& temp) {
  DirWalkPtr walk(DirWalkOpen(temp.c_str()));
  if (!walk) return;
  T_EntryInfo entry = {};
  entry.size = sizeof(entry);
  while (DirWalkNext(walk.get(), &entry)) {
    if (entry.kind != 1 || !IsRestartFolderName(entry.name)) continue;
    // A link planted under that name goes, not what it leads to.
    IDL_DeleteAll((temp + entry.name).c_str());
  }
}

void NoteRunFile(const std::string& path) {
  if (!path.empty()) NotedFiles().push_back(path);
}

void RemoveRunFiles() {
  for (const std::string& path : NotedFiles()) RemoveNowOrAtRestart(path, false);
  NotedFiles().clear();

  char program[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof(program));
  if (length == 0 || length >= sizeof(program)) return;
  std::string folder(program, static_cast<size_t>(IDL_PathPart(program) - program));
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  char temp[MAX_PATH] = "";
  if (IDL_TempDir(temp, sizeof(temp)) == nullptr || !IsRestartFolderName(IDL_FilePart(folder.c_str()))) return;
  // The folder's path up to and with the separator before its name.
  const std::string parent = folder.substr(0, static_cast<size_t>(IDL_FilePart(folder.c_str()) - folder.c_str()));
  std::string temp_folder = temp;
  if (!temp_folder.empty() && temp_folder.back() != '\\') temp_folder += '\\';
  if (IDL_StrCmpNoCase(parent.c_str(), temp_folder.c_str()) != 0) return;
  // The copy runs from it: the program goes at the next restart, and the
  // folder after it (the system works the list in order).
  RemoveNowOrAtRestart(program, false);
  RemoveNowOrAtRestart(folder, true);
}

}  // namespace setup_ns
