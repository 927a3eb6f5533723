#include "setup/pending_removal.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/doserror.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/pattern.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/arguments.h"
#include "setup/folder_copy.h"
#include "setup/run_outcome.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// How long the installed uninstaller may take to end once it has its result.
constexpr DWORD kStarterEndMilliseconds = 30000;

struct Leftovers {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // deepest first
  bool empty() const { return files.empty() && folders.empty(); }
};

// The installed uninstaller and its folders, which go once it has ended.
std::vector<std::string> g_after_starter;

void Collect(const std::string& path, const char* pattern, bool top, Leftovers* left) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const bool whole = pattern == nullptr || *pattern == '\0';
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (top || whole || IDL_MatchPatternList(pattern, IDL_FilePart(path.c_str()), 0)) left->files.push_back(path);
    return;
  }
  // A junction leads out of the product: only the link itself goes.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAA entry;
    T_FindHandle find(FindFirstFileA((path + "\\*").c_str(), &entry));
    if (find.valid()) {
      do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        Collect(JoinPath(path, name), pattern, false, left);
      } while (FindNextFileA(find.get(), &entry));
    }
  }
  if (whole) left->folders.push_back(path);
}

bool SamePath(const std::string& a, const std::string& b) { return IDL_StrNCmpNoCase(a.c_str(), b.c_str(), ~size_t{0}) == 0; }

// The installed uninstaller that restarted this run from a copy of itself:
// it waits for this run's result, so its file is in use until then.
std::string StarterImage() {
  const std::string image =
      ExpandAnsi(JoinPath(VarRef(kVarDstEnterAppPath), VarRef(kVarUninstallerName)).c_str()).c_str();
  char own[2048] = "";
  if (GetModuleFileNameA(nullptr, own, sizeof(own)) == 0 || SamePath(own, image)) return "";
  return SamePath(IDL_FilePart(own), IDL_FilePart(image.c_str())) ? image : "";
}

// The starter's file or a folder it lies in.
bool HoldsStarter(const std::string& item, const std::string& starter) {
  if (starter.empty() || item.size() > starter.size()) return false;
  if (item.size() == starter.size()) return SamePath(item, starter);
  return starter[item.size()] == '\\' && SamePath(item, starter.substr(0, item.size()));
}

// Removes what can go of the leftovers and keeps the rest.
void RemoveEach(Leftovers* left) {
  std::vector<std::string> files;
  for (const std::string& file : left->files)
    if (!DeleteFileA(file.c_str())) files.push_back(file);
  std::vector<std::string> folders;
  for (const std::string& folder : left->folders)
    if (!RemoveDirectoryA(folder.c_str())) folders.push_back(folder);
  left->files.swap(files);
  left->folders.swap(folders);
}

}  // namespace

bool FinishRemoval(SetupApplication& app, const char* path, const char* pattern, const std::function<void()>& retry) {
  const std::string starter = StarterImage();
  Leftovers left;
  for (;;) {
    left = Leftovers();
    Collect(path, pattern, true, &left);
    RemoveEach(&left);
    size_t first = 0;
    while (first < left.files.size() && HoldsStarter(left.files[first], starter)) ++first;
    if (first == left.files.size() || Switches().silent) break;
    const DWORD why = DeleteFileA(left.files[first].c_str()) ? ERROR_SUCCESS : GetLastError();
    if (why != ERROR_SUCCESS && !AskRetryFileInUse(app, left.files[first].c_str(), static_cast<int32_t>(why))) break;
    retry();
  }
  bool all_left = true;
  for (const std::vector<std::string>* list : {&left.files, &left.folders}) {
    for (const std::string& item : *list) {
      if (HoldsStarter(item, starter)) {
        ProtocolPrint("", "Removed once the uninstaller has ended: %#s\n", item.c_str());
        g_after_starter.push_back(item);
      } else if (MoveFileExA(item.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        ProtocolPrintWarn("", "In use, removed at the next restart: %#s\n", item.c_str());
        NoteRestartNeeded();
      } else {
        IDL_SetIoErrFromLastError();
        ProtocolPrintError("", "Cannot remove %#s: %s\n", item.c_str(), IDL_IoErrText());
        NoteRemovalFailed();
        all_left = false;
      }
    }
  }
  return all_left;
}

void FinishAfterStarter() {
  if (g_after_starter.empty()) return;
  // The result first: the installed uninstaller ends once it has it.
  char own[2048] = "";
  GetModuleFileNameA(nullptr, own, sizeof(own));
  std::string result = own;
  result.resize(static_cast<size_t>(IDL_PathPart(own) - own));
  result += std::string("\\") + kUninstallResultFile;
  const std::string written = result + ".new";
  if (T_Stream file{std::fopen(written.c_str(), "w")}) {
    std::fprintf(file.get(), "%d\n", RunExitCode());
    file.Close();
    MoveFileExA(written.c_str(), result.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  const DWORD start = GetTickCount();
  for (const std::string& item : g_after_starter) {
    const bool folder = (GetFileAttributesA(item.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool removed;
    while (!(removed = folder ? RemoveDirectoryA(item.c_str()) != 0 : DeleteFileA(item.c_str()) != 0) &&
           GetTickCount() - start < kStarterEndMilliseconds) {
      Sleep(100);
    }
    if (removed) {
      ProtocolPrint("", "Removed %#s\n", item.c_str());
    } else if (MoveFileExA(item.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
      ProtocolPrintWarn("", "In use, removed at the next restart: %#s\n", item.c_str());
    } else {
      IDL_SetIoErrFromLastError();
      ProtocolPrintError("", "Cannot remove %#s: %s\n", item.c_str(), IDL_IoErrText());
    }
  }
  g_after_starter.clear();
}

bool DeferKeyRemoval(const char* key) {
  if (!IsRemovalIncomplete()) return false;
  if (!IsRestartNeeded() || IsRemovalFailed()) {
    ProtocolPrintWarn("", "Kept HKLM\\%s: the product is not removed completely\n", key);
    return true;
  }
  // Named by the key, so that two keys of one product get two entries.
  const std::string command = std::string("reg.exe delete \"HKLM\\") + key + "\" /f";
  if (!IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, kRunOnceKey, key, command.c_str())) {
    ProtocolPrintError("", "Kept HKLM\\%s: cannot leave it for the next restart\n", key);
    return true;
  }
  ProtocolPrintWarn("", "Removed at the next restart: HKLM\\%s\n", key);
  return true;
}

}  // namespace setup_ns
