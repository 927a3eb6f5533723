#include "setup/pending_removal.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/doserror.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/pattern.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/arguments.h"
#include "setup/folder_copy.h"
#include "setup/run_journal.h"
#include "setup/run_outcome.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// The system's list of renames and deletions at the next restart: pairs of
// texts, the path ("\\??\\" before it) and the new name, empty for a deletion.
constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingValue[] = "PendingFileRenameOperations";
constexpr wchar_t kPendingValueWide[] = L"PendingFileRenameOperations";
// How long the installed uninstaller may take to end once it has its result.
constexpr DWORD kStarterEndMilliseconds = 30000;

struct Leftovers {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // deepest first
  // Folders whose entries could not be read: what they hold is not known to
  // be in use, and they cannot go at a restart either.
  std::vector<std::string> unlisted;
  bool empty() const { return files.empty() && folders.empty(); }
};

// The installed uninstaller and its folders, which go once it has ended.
std::vector<std::string> g_after_starter;
// What this run left for the next restart: a folder that holds one of them
// cannot go before it, however long the uninstaller's end is awaited.
std::vector<std::string> g_left_for_restart;

void Collect(const std::string& path, const char* pattern, bool top, Leftovers* left) {
  const DWORD attributes = AttributesAnyLength(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const bool whole = pattern == nullptr || *pattern == '\0';
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (top || whole || IDL_MatchPatternList(pattern, IDL_FilePart(path.c_str()), 0)) left->files.push_back(path);
    return;
  }
  // A junction leads out of the product: only the link itself goes.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      !ForEachEntryOf(path, [&](const std::string& entry) { Collect(entry, pattern, false, left); })) {
    left->unlisted.push_back(path);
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

// The path itself or a folder it lies in (the starter's file or folders,
// a folder above what waits for the restart).
bool Holds(const std::string& item, const std::string& path) {
  if (path.empty() || item.size() > path.size()) return false;
  if (item.size() == path.size()) return SamePath(item, path);
  return path[item.size()] == '\\' && SamePath(item, path.substr(0, item.size()));
}

// A file that another program holds open (or runs from) cannot go before it
// ends; one that fails for any other reason is not "in use". Tried once
// more: the answer tells which.
bool HeldByAProgram(const std::string& file) {
  if (DeleteFileAnyLength(file)) {
    SetLastError(ERROR_SUCCESS);
    return false;
  }
  const DWORD why = GetLastError();
  return why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION || why == ERROR_ACCESS_DENIED ||
         why == ERROR_USER_MAPPED_FILE;
}

// The folder could not be read, or holds one that could not.
bool HoldsUnlisted(const Leftovers& left, const std::string& folder) {
  return std::any_of(left.unlisted.begin(), left.unlisted.end(),
                     [&](const std::string& unlisted) { return Holds(folder, unlisted); });
}

bool HoldsLeftForRestart(const std::string& folder) {
  return std::any_of(g_left_for_restart.begin(), g_left_for_restart.end(),
                     [&](const std::string& left) { return left.size() > folder.size() && Holds(folder, left); });
}

// Removes what can go of the leftovers and keeps the rest.
void RemoveEach(Leftovers* left) {
  std::vector<std::string> files;
  for (const std::string& file : left->files)
    if (!DeleteFileAnyLength(file)) files.push_back(file);
  std::vector<std::string> folders;
  for (const std::string& folder : left->folders)
    if (!RemoveFolderAnyLength(folder)) folders.push_back(folder);
  left->files.swap(files);
  left->folders.swap(folders);
}

struct PendingOperation {
  std::wstring path;
  std::wstring target;
};

struct PendingList {
  bool read = false;
  std::vector<PendingOperation> operations;
};

PendingList& ThePendingList() {
  static PendingList list;
  return list;
}

std::wstring WideOf(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

std::wstring NormalWide(std::wstring path) {
  if (path.compare(0, 4, L"\\??\\") == 0) path.erase(0, 4);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

void ReadPendingList(PendingList* list) {
  list->read = true;
  list->operations.clear();
  RegistryKey key(IDL_RegisteryOpenRead(REGROOT_LOCAL_MACHINE, kSessionManagerKey));
  DWORD type = 0;
  DWORD size = 0;
  if (!key || RegQueryValueExW(key.get(), kPendingValueWide, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ || size < sizeof(wchar_t)) {
    return;
  }
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key.get(), kPendingValueWide, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS) {
    return;
  }
  const size_t end = size / sizeof(wchar_t);
  // Pairs: an empty path ends the list; an empty target is a deletion.
  for (size_t at = 0; at < end && data[at] != L'\0';) {
    PendingOperation operation;
    operation.path = &data[at];
    at += operation.path.size() + 1;
    if (at < end) {
      operation.target = &data[at];
      at += operation.target.size() + 1;
    }
    list->operations.push_back(std::move(operation));
  }
}

bool WritePendingList(const PendingList& list) {
  NoteRegistryWrite(REGROOT_LOCAL_MACHINE, kSessionManagerKey, kPendingValue);
  RegistryKey key(IDL_RegisteryOpenWrite(REGROOT_LOCAL_MACHINE, kSessionManagerKey));
  if (!key) return false;
  if (list.operations.empty()) return RegDeleteValueW(key.get(), kPendingValueWide) == ERROR_SUCCESS;
  std::wstring data;
  for (const PendingOperation& operation : list.operations) {
    data += operation.path;
    data += L'\0';
    data += operation.target;
    data += L'\0';
  }
  data += L'\0';
  return RegSetValueExW(key.get(), kPendingValueWide, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

void ReadPendingRemovals() { ReadPendingList(&ThePendingList()); }

void KeepFromPendingRemoval(const char* path) {
  PendingList& list = ThePendingList();
  if (!list.read) ReadPendingList(&list);
  if (list.operations.empty() || path == nullptr || *path == '\0') return;
  // The path and every folder above it.
  std::vector<std::wstring> kept;
  for (std::wstring at = NormalWide(WideOf(path)); !at.empty();) {
    kept.push_back(at);
    const size_t cut = at.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut < 3) break;
    at.resize(cut);
  }
  bool dropped = false;
  for (auto operation = list.operations.begin(); operation != list.operations.end();) {
    const std::wstring pending = NormalWide(operation->path);
    const bool named = operation->target.empty() &&
                       std::any_of(kept.begin(), kept.end(),
                                   [&](const std::wstring& item) { return _wcsicmp(item.c_str(), pending.c_str()) == 0; });
    if (!named) {
      ++operation;
      continue;
    }
    char shown[2048] = "";
    WideCharToMultiByte(CP_ACP, 0, pending.c_str(), -1, shown, sizeof(shown), nullptr, nullptr);
    ProtocolPrint("", "Kept from the removal at the next restart: %#s\n", shown);
    operation = list.operations.erase(operation);
    dropped = true;
  }
  if (dropped && !WritePendingList(list)) {
    IDL_SetIoErrFromLastError();
    ProtocolPrintError("", "Cannot change the removals at the next restart: %s\n", IDL_IoErrText());
  }
}

void KeepKeyFromPendingRemoval(const char* key) {
  if (key == nullptr || *key == '\0') return;
  for (std::string at = key; !at.empty();) {
    if (IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, kRunOnceKey, at.c_str()) != 0) {
      NoteRegistryWrite(REGROOT_LOCAL_MACHINE, kRunOnceKey, at.c_str());
      if (IDL_RegisteryRemoveValue(REGROOT_LOCAL_MACHINE, kRunOnceKey, at.c_str())) {
        ProtocolPrint("", "Kept from the removal at the next restart: HKLM\\%s\n", at.c_str());
      } else {
        ProtocolPrintError("", "Cannot keep HKLM\\%s from the removal at the next restart\n", at.c_str());
      }
    }
    const size_t cut = at.find_last_of('\\');
    if (cut == std::string::npos) break;
    at.resize(cut);
  }
}

bool FinishRemoval(SetupApplication& app, const char* path, const char* pattern, const std::function<void()>& retry) {
  const std::string starter = StarterImage();
  Leftovers left;
  for (;;) {
    left = Leftovers();
    Collect(path, pattern, true, &left);
    RemoveEach(&left);
    size_t first = 0;
    while (first < left.files.size() && Holds(left.files[first], starter)) ++first;
    if (first == left.files.size() || Switches().silent) break;
    const DWORD why = DeleteFileAnyLength(left.files[first]) ? ERROR_SUCCESS : GetLastError();
    if (why != ERROR_SUCCESS && !AskRetryFileInUse(app, left.files[first].c_str(), static_cast<int32_t>(why))) break;
    retry();
  }
  bool all_left = true;
  for (const std::vector<std::string>* list : {&left.files, &left.folders}) {
    for (const std::string& item : *list) {
      if (Holds(item, starter)) {
        ProtocolPrint("", "Removed once the uninstaller has ended: %#s\n", item.c_str());
        g_after_starter.push_back(item);
      } else if (HoldsUnlisted(left, item)) {
        // Not in use: what it holds is unknown, and a restart would not
        // remove it either.
        ProtocolPrintError("", "Cannot remove %#s: a folder there could not be read\n", item.c_str());
        NoteRemovalFailed();
        all_left = false;
      } else if (list == &left.files && !HeldByAProgram(item)) {
        IDL_SetIoErrFromLastError();
        if (ExistsAnyLength(item)) {
          ProtocolPrintError("", "Cannot remove %#s: %s\n", item.c_str(), IDL_IoErrText());
          NoteRemovalFailed();
          all_left = false;
        }
      } else if (RemoveAtRestartAnyLength(item)) {
        ProtocolPrintWarn("", "In use, removed at the next restart: %#s\n", item.c_str());
        g_left_for_restart.push_back(item);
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
  if (g_after_starter.empty()) {
    g_left_for_restart.clear();
    return;
  }
  // The result first: the installed uninstaller ends once it has it.
  char own[2048] = "";
  GetModuleFileNameA(nullptr, own, sizeof(own));
  std::string result = own;
  result.resize(static_cast<size_t>(IDL_PathPart(own) - own));
  result += std::string("\\") + kUninstallResultFile;
  const std::string code = std::to_string(RunExitCode()) + "\r\n";
  IDL_WriteWholeFile(result.c_str(), code.data(), code.size());
  const DWORD start = GetTickCount();
  for (const std::string& item : g_after_starter) {
    const bool folder = (AttributesAnyLength(item) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The starter's end frees its file and folders, but not a folder that
    // still holds what waits for the restart: that goes with the restart.
    const bool awaited = !folder || !HoldsLeftForRestart(item);
    bool removed;
    while (!(removed = folder ? RemoveFolderAnyLength(item) : DeleteFileAnyLength(item)) && awaited &&
           GetTickCount() - start < kStarterEndMilliseconds) {
      Sleep(100);
    }
    if (removed) {
      ProtocolPrint("", "Removed %#s\n", item.c_str());
    } else if (RemoveAtRestartAnyLength(item)) {
      ProtocolPrintWarn("", "In use, removed at the next restart: %#s\n", item.c_str());
    } else {
      IDL_SetIoErrFromLastError();
      ProtocolPrintError("", "Cannot remove %#s: %s\n", item.c_str(), IDL_IoErrText());
    }
  }
  g_after_starter.clear();
  g_left_for_restart.clear();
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
