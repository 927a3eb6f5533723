#include "setup/run_journal.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/doserror.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "base/string.h"
#include "setup/admin_folder.h"

namespace setup_ns {
namespace {

struct Journal {
  bool open = false;
  std::vector<NotedChange> changes;
  // Lower-case folders, keys and values already noted.
  std::unordered_set<std::string> noted;
  // The noted files by lower-case path, to their place in `changes`: a file
  // written twice keeps the copy of what was there before the run, and its
  // state after the last write.
  std::unordered_map<std::string, size_t> files;
  // The topmost keys the run made: what lies below them goes with them and
  // needs no note of its own.
  std::vector<std::string> made_keys;
  std::string kept_folder;
  int kept_count = 0;
};

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

std::string Lower(std::string text) { return FoldedPath(std::move(text)); }

std::string Normal(const char* path) {
  std::string text = path != nullptr ? path : "";
  for (char& c : text)
    if (c == '/') c = '\\';
  while (text.size() > 3 && text.back() == '\\') text.pop_back();
  return text;
}

bool AtOrBelow(const std::string& path, const std::string& top) { return IsAtOrBelow(path, top); }

bool Covered(const std::vector<std::string>& tops, const std::string& lower) {
  return std::any_of(tops.begin(), tops.end(), [&](const std::string& top) { return AtOrBelow(lower, top); });
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

bool Exists(const std::string& path) { return ExistsAnyLength(path); }

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], length, nullptr, nullptr);
  narrow.resize(strlen(narrow.c_str()));
  return narrow;
}

bool CopyFileAnyLength(const std::string& from, const std::string& to) {
  return CopyFileW(AnyLengthPath(from).c_str(), AnyLengthPath(to).c_str(), FALSE) != 0;
}

std::string RegistryShown(int32_t root, const std::string& key) { return std::string(RegistryRootName(root)) + "\\" + key; }

// What a take-back found: the change undone, nothing of it on the machine
// (the write or the making never happened), the place now another's (a
// file written since, a folder holding what others put there), or the
// change still there.
enum class TakeBackResult { kTakenBack, kUntouched, kOthers, kFailed };

TakeBackResult ResultOf(bool taken_back) { return taken_back ? TakeBackResult::kTakenBack : TakeBackResult::kFailed; }

// A made folder goes whole, read-only files included; a link inside it goes
// as a link, never what it leads to.
bool RemoveTree(const std::string& path) {
  const DWORD attributes = AttributesAnyLength(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributesAnyLength(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DeleteFileAnyLength(path);
  bool removed = true;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    ForEachEntryOf(path, [&](const std::string& entry) { removed = RemoveTree(entry) && removed; });
  return RemoveFolderAnyLength(path) && removed;
}

T_FileHandle OpenToCompare(const std::string& path) {
  // Shared every way: a program holding the file open for its own reading
  // (as one holds its libraries) lets it be read beside it.
  return T_FileHandle(CreateFileW(AnyLengthPath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The file holds the kept copy's bytes: the write that was to replace it
// never happened (the file was held open or could not be written). One that
// cannot be read is not known to be the same.
bool SameAsKept(const std::string& path, const std::string& kept) {
  const T_FileHandle file = OpenToCompare(path);
  const T_FileHandle copy = OpenToCompare(kept);
  LARGE_INTEGER file_size;
  LARGE_INTEGER copy_size;
  if (!file.valid() || !copy.valid() || !GetFileSizeEx(file.get(), &file_size) ||
      !GetFileSizeEx(copy.get(), &copy_size) || file_size.QuadPart != copy_size.QuadPart)
    return false;
  constexpr DWORD kBlock = 65536;
  std::vector<char> file_bytes(kBlock);
  std::vector<char> copy_bytes(kBlock);
  for (;;) {
    DWORD file_got = 0;
    DWORD copy_got = 0;
    if (!ReadFile(file.get(), file_bytes.data(), kBlock, &file_got, nullptr) ||
        !ReadFile(copy.get(), copy_bytes.data(), kBlock, &copy_got, nullptr) || file_got != copy_got ||
        memcmp(file_bytes.data(), copy_bytes.data(), file_got) != 0)
      return false;
    if (file_got == 0) return true;
  }
}

// The file is as this run's last write left it. A note without a state
// after the write (a write that never came to its end) counts as left so.
bool StillAsLeft(const NotedChange& change) {
  return !change.left_noted || FileStateOf(change.path.c_str()) == change.left;
}

TakeBackResult TakeBackFile(const NotedChange& change) {
  const DWORD attributes = AttributesAnyLength(change.path);
  if (change.kept.empty()) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return TakeBackResult::kUntouched;
    if (!StillAsLeft(change)) return TakeBackResult::kOthers;
    if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributesAnyLength(change.path, FILE_ATTRIBUTE_NORMAL);
    return ResultOf(DeleteFileAnyLength(change.path));
  }
  if (SameAsKept(change.path, change.kept)) return TakeBackResult::kUntouched;
  if (!StillAsLeft(change)) return TakeBackResult::kOthers;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetAttributesAnyLength(change.path, FILE_ATTRIBUTE_NORMAL);
  return ResultOf(CopyFileAnyLength(change.kept, change.path));
}

// A made folder goes once it is empty: what this run put in it went
// before it (newer changes first), and what is still there is another's,
// or this run's that could not go.
TakeBackResult TakeBackFolder(const NotedChange& change) {
  const DWORD attributes = AttributesAnyLength(change.path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return TakeBackResult::kUntouched;
  if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributesAnyLength(change.path, attributes & ~FILE_ATTRIBUTE_READONLY);
  if (RemoveFolderAnyLength(change.path)) return TakeBackResult::kTakenBack;
  return GetLastError() == ERROR_DIR_NOT_EMPTY ? TakeBackResult::kOthers : TakeBackResult::kFailed;
}

TakeBackResult TakeBackKey(const NotedChange& change) {
  char path[REG_PATH_BUFFER];
  snprintf(path, sizeof(path), "%s", change.path.c_str());
  if (IDL_RegisteryValueType(change.root, change.path.c_str(), nullptr) == 0) return TakeBackResult::kUntouched;
  return ResultOf(IDL_RegisteryDeleteTree(change.root, path) != 0);
}

bool TakeBackValue(const NotedChange& change) {
  RegistryKey key(IDL_RegisteryOpenWrite(change.root, change.path.c_str()));
  if (!key) return !change.had_value;
  const std::wstring wide = Wide(change.value_name);
  const wchar_t* name = change.value_name.empty() ? nullptr : wide.c_str();
  LONG result;
  if (change.had_value) {
    result = RegSetValueExW(key.get(), name, 0, change.old_type, change.old_data.data(),
                            static_cast<DWORD>(change.old_data.size()));
  } else {
    result = RegDeleteValueW(key.get(), name);
    if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
  }
  SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

TakeBackResult TakeBack(const NotedChange& change) {
  switch (change.kind) {
    case ChangeKind::kFile:
      return TakeBackFile(change);
    case ChangeKind::kFolder:
      return TakeBackFolder(change);
    case ChangeKind::kRegistryKey:
      return TakeBackKey(change);
    case ChangeKind::kRegistryValue:
      return ResultOf(TakeBackValue(change));
    case ChangeKind::kOther:
      return ResultOf(!change.take_back || change.take_back());
  }
  return TakeBackResult::kFailed;
}

void NoteMadeFolder(Journal& journal, const std::string& folder) {
  if (!journal.noted.insert(Lower(folder)).second) return;
  NotedChange change;
  change.kind = ChangeKind::kFolder;
  change.shown = folder;
  change.path = folder;
  journal.changes.push_back(std::move(change));
}

// The folders of kept copies lie in the user's temporary folder, named
// "korval-replaced-<process id>-<its creation time>-<serial>": a run killed
// before its end leaves its folder, and a later run tells by the name
// whether the owner still runs. The process id alone would not do: the
// system gives it to another process once the owner has ended.
constexpr char kKeptFolderPrefix[] = "korval-replaced-";

std::string TempFolder() {
  char temp[MAX_PATH + 1] = "";
  GetTempPathA(sizeof(temp), temp);
  return temp;
}

// The creation time of a process, in the system's 100 ns units.
bool CreationTime(HANDLE process, uint64_t* created) {
  FILETIME times[4];
  if (!GetProcessTimes(process, &times[0], &times[1], &times[2], &times[3])) return false;
  *created = (static_cast<uint64_t>(times[0].dwHighDateTime) << 32) | times[0].dwLowDateTime;
  return true;
}

// A new folder of this run's own: nobody else may swap a kept file before
// it goes back. Empty when none can be made.
std::string MakeKeptFolder() {
  uint64_t created = 0;
  if (!CreationTime(GetCurrentProcess(), &created)) return std::string();
  char name[64];
  for (int serial = 0; serial < 100; ++serial) {
    snprintf(name, sizeof(name), "%s%lu-%016llx-%d", kKeptFolderPrefix, GetCurrentProcessId(),
             static_cast<unsigned long long>(created), serial);
    const std::string folder = TempFolder() + name;
    if (CreateAdminOnlyFolder(folder.c_str())) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return std::string();
}

// Whether the run that named a kept folder (its name after the prefix)
// still runs: a process of that id made at that time. A name without an id
// and a time names no owner, and one of an earlier version ("<id>-<start
// tick>") no process made at that time; a process that refuses to be asked
// counts as running.
bool KeptFolderOwnerRuns(const char* stamp) {
  unsigned long id = 0;
  unsigned long long created = 0;
  int length = 0;
  if (sscanf(stamp, "%lu-%llx%n", &id, &created, &length) != 2 || (stamp[length] != '-' && stamp[length] != '\0'))
    return false;
  const T_Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  // An ended process whose object another handle still keeps.
  if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return false;
  uint64_t actual = 0;
  return !CreationTime(process.get(), &actual) || actual == created;
}

void NoteNewFile(Journal& journal, const std::string& file, const std::string& lower) {
  NotedChange change;
  change.kind = ChangeKind::kFile;
  change.shown = file;
  change.path = file;
  journal.files.emplace(lower, journal.changes.size());
  journal.changes.push_back(std::move(change));
}

// Before a file is written: made new or replaced (its old bytes copied
// aside first).
void NoteFileWrite(const char* path) {
  Journal& journal = TheJournal();
  if (!journal.open || path == nullptr || *path == '\0') return;
  const std::string file = Normal(path);
  const std::string lower = Lower(file);
  if (journal.files.count(lower) != 0) return;
  const DWORD attributes = AttributesAnyLength(file);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const char* name = IDL_FilePart(file.c_str());
    if (name != file.c_str()) NoteFolderMake(file.substr(0, static_cast<size_t>(name - file.c_str())).c_str());
    NoteNewFile(journal, file, lower);
    return;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
  NotedChange change;
  change.kind = ChangeKind::kFile;
  change.shown = file;
  change.path = file;
  if (journal.kept_folder.empty()) journal.kept_folder = MakeKeptFolder();
  const std::string kept = journal.kept_folder.empty()
                               ? std::string()
                               : JoinPath(journal.kept_folder, std::to_string(++journal.kept_count));
  if (!kept.empty() && CopyFileAnyLength(file, kept)) {
    change.kept = kept;
  } else {
    IDL_SetIoErrFromLastError();
    ProtocolPrintError("", "Cannot keep %#s to take it back: %s\n", file.c_str(), IDL_IoErrText());
    // Noted all the same: a failed run then names it as not taken back.
    change.kind = ChangeKind::kOther;
    change.take_back = [] { return false; };
  }
  journal.files.emplace(lower, journal.changes.size());
  journal.changes.push_back(std::move(change));
}

// After a file was written: the state it was left in.
void NoteFileLeft(const char* path) {
  Journal& journal = TheJournal();
  if (!journal.open || path == nullptr || *path == '\0') return;
  const auto noted = journal.files.find(Lower(Normal(path)));
  if (noted == journal.files.end()) return;
  NotedChange& change = journal.changes[noted->second];
  change.left = FileStateOf(change.path.c_str());
  change.left_noted = true;
}

}  // namespace

bool ForEachEntryOf(const std::string& folder, const std::function<void(const std::string&)>& visit) {
  WIN32_FIND_DATAW entry;
  std::wstring pattern = AnyLengthPath(folder);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  T_FindHandle find(FindFirstFileW((pattern + L"*").c_str(), &entry));
  if (!find.valid()) {
    // An empty folder of a drive's root has no entry at all.
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") visit(JoinPath(folder, Narrow(name)));
  } while (FindNextFileW(find.get(), &entry));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

std::wstring AnyLengthPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty() || wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
  // The "\\?\" form is taken as it stands: "..", "." and "/" are resolved
  // first.
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
  if (written == 0 || written >= length) return wide;
  full.resize(written);
  if (full.compare(0, 2, L"\\\\") == 0) {
    // A share, "\\server\share\...", or a device path kept as it is.
    if (full.compare(0, 4, L"\\\\.\\") == 0) return full;
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

DWORD AttributesAnyLength(const std::string& path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(AnyLengthPath(path).c_str());
}

bool ExistsAnyLength(const std::string& path) { return AttributesAnyLength(path) != INVALID_FILE_ATTRIBUTES; }

bool SetAttributesAnyLength(const std::string& path, DWORD attributes) {
  return SetFileAttributesW(AnyLengthPath(path).c_str(), attributes) != 0;
}

bool DeleteFileAnyLength(const std::string& path) { return DeleteFileW(AnyLengthPath(path).c_str()) != 0; }

bool RemoveFolderAnyLength(const std::string& path) { return RemoveDirectoryW(AnyLengthPath(path).c_str()) != 0; }

bool RemoveAtRestartAnyLength(const std::string& path) {
  return MoveFileExW(AnyLengthPath(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

std::string FoldedPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return path;
}

bool IsAtOrBelow(const std::string& inner, const std::string& outer) {
  return !outer.empty() && inner.size() >= outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         (inner.size() == outer.size() || inner[outer.size()] == '\\' || outer.back() == '\\');
}

const char* RegistryRootName(int32_t root) {
  switch (root) {
    case REGROOT_CLASSES_ROOT:
      return "HKCR";
    case REGROOT_CURRENT_USER:
      return "HKCU";
    case REGROOT_LOCAL_MACHINE:
      return "HKLM";
    default:
      return "HKU";
  }
}

void OpenRunJournal() {
  CloseRunJournal();
  Journal& journal = TheJournal();
  journal.open = true;
}

void CloseRunJournal() {
  Journal& journal = TheJournal();
  if (!journal.kept_folder.empty()) RemoveTree(journal.kept_folder);
  journal = Journal();
}

bool IsRunJournalOpen() { return TheJournal().open; }

void NoteFolderMake(const char* path) {
  Journal& journal = TheJournal();
  if (!journal.open || path == nullptr || *path == '\0') return;
  // The folders not there yet, from the deepest up to the first one that
  // is; each is noted, the topmost first.
  std::vector<std::string> missing;
  for (std::string part = Normal(path); !part.empty() && part.back() != ':' && part != "\\" && !Exists(part);) {
    missing.push_back(part);
    const size_t at = part.find_last_of('\\');
    if (at == std::string::npos || at == 0) break;
    part.resize(at);
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) NoteMadeFolder(journal, *folder);
}

FileState FileStateOf(const char* path) {
  FileState state;
  // Attributes only: no program holding the file open refuses that.
  const T_FileHandle file(CreateFileW(AnyLengthPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  FILE_BASIC_INFO basic;
  if (!file.valid() || !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof(basic)) ||
      !GetFileSizeEx(file.get(), &state.size))
    return FileState();
  state.exists = true;
  state.written = basic.LastWriteTime;
  state.changed = basic.ChangeTime;
  return state;
}

NotedFileWrite::NotedFileWrite(const char* path) : path_(path != nullptr ? path : "") {
  NoteFileWrite(path_.c_str());
}

NotedFileWrite::~NotedFileWrite() {
  // The caller reports a failed write by the system's error: it stays.
  const DWORD error = GetLastError();
  NoteFileLeft(path_.c_str());
  SetLastError(error);
}

void NoteFileMade(const char* path) {
  Journal& journal = TheJournal();
  if (!journal.open || path == nullptr || *path == '\0') return;
  const std::string file = Normal(path);
  const std::string lower = Lower(file);
  if (journal.files.count(lower) == 0) NoteNewFile(journal, file, lower);
  NoteFileLeft(file.c_str());
}

void NoteRegistryWrite(int32_t root, const char* key, const char* name, bool key_only) {
  Journal& journal = TheJournal();
  if (!journal.open || key == nullptr || *key == '\0') return;
  const std::string path = key;
  const std::string lower_key = std::to_string(root) + ":" + Lower(path);
  if (Covered(journal.made_keys, lower_key)) return;
  // The topmost key that is not there yet.
  for (size_t at = 0; at != std::string::npos;) {
    at = path.find('\\', at + 1);
    const std::string part = path.substr(0, at);
    if (IDL_RegisteryValueType(root, part.c_str(), nullptr) != 0) continue;
    NotedChange change;
    change.kind = ChangeKind::kRegistryKey;
    change.shown = RegistryShown(root, part);
    change.path = part;
    change.root = root;
    journal.made_keys.push_back(std::to_string(root) + ":" + Lower(part));
    journal.changes.push_back(std::move(change));
    return;
  }
  if (key_only) return;
  const std::string value_name = name != nullptr ? name : "";
  if (!journal.noted.insert(lower_key + "|" + Lower(value_name)).second) return;
  NotedChange change;
  change.kind = ChangeKind::kRegistryValue;
  change.shown = RegistryShown(root, path) + "|" + value_name;
  change.path = path;
  change.root = root;
  change.value_name = value_name;
  // Read and written back wide: the bytes of a text stay as they were.
  RegistryKey open(IDL_RegisteryOpenRead(root, key));
  DWORD size = 0;
  const std::wstring wide = Wide(value_name);
  const wchar_t* query = value_name.empty() ? nullptr : wide.c_str();
  if (open && RegQueryValueExW(open.get(), query, nullptr, &change.old_type, nullptr, &size) == ERROR_SUCCESS) {
    change.old_data.resize(size);
    change.had_value = RegQueryValueExW(open.get(), query, nullptr, &change.old_type, change.old_data.data(),
                                        &size) == ERROR_SUCCESS;
    change.old_data.resize(size);
  }
  journal.changes.push_back(std::move(change));
}

void NoteOtherChange(const std::string& shown, std::function<bool()> take_back) {
  Journal& journal = TheJournal();
  if (!journal.open) return;
  NotedChange change;
  change.kind = ChangeKind::kOther;
  change.shown = shown;
  change.take_back = std::move(take_back);
  journal.changes.push_back(std::move(change));
}

int TakeBackNotedChanges(const std::function<bool(const NotedChange&)>& keep) {
  Journal& journal = TheJournal();
  int failures = 0;
  std::vector<NotedChange> left;
  for (auto change = journal.changes.rbegin(); change != journal.changes.rend(); ++change) {
    if (keep && keep(*change)) {
      left.push_back(std::move(*change));
      continue;
    }
    TakeBackResult result = TakeBack(*change);
    // A made folder that still holds this run's own (what failed, or what
    // was kept to go later) is not done yet.
    if (result == TakeBackResult::kOthers && change->kind == ChangeKind::kFolder) {
      const std::string folder = Lower(change->path);
      if (std::any_of(left.begin(), left.end(),
                      [&](const NotedChange& stays) { return AtOrBelow(Lower(stays.path), folder); })) {
        SetLastError(ERROR_DIR_NOT_EMPTY);
        result = TakeBackResult::kFailed;
      }
    }
    // What never came about is not named: the protocol tells only what
    // this run did change.
    if (result == TakeBackResult::kUntouched) continue;
    if (result == TakeBackResult::kTakenBack) {
      ProtocolPrint("", "Taken back: %#s\n", change->shown.c_str());
      continue;
    }
    if (result == TakeBackResult::kOthers) {
      ProtocolPrintWarn("", change->kind == ChangeKind::kFolder
                                ? "Left %#s: it holds what others put there\n"
                                : "Left %#s: written by another since this run wrote it\n",
                        change->shown.c_str());
      continue;
    }
    IDL_SetIoErrFromLastError();
    ProtocolPrintError("", "Cannot take back %#s: %s\n", change->shown.c_str(), IDL_IoErrText());
    ++failures;
    left.push_back(std::move(*change));
  }
  std::reverse(left.begin(), left.end());
  journal.changes.swap(left);
  journal.files.clear();
  for (size_t i = 0; i < journal.changes.size(); ++i) {
    const NotedChange& change = journal.changes[i];
    const bool file = change.kind == ChangeKind::kFile || change.kind == ChangeKind::kOther;
    if (file && !change.path.empty()) journal.files.emplace(Lower(change.path), i);
  }
  return failures;
}

const std::vector<NotedChange>& NotedChanges() { return TheJournal().changes; }

void RemoveKeptCopiesOfEndedRuns() {
  const std::string temp = TempFolder();
  if (temp.empty()) return;
  const size_t prefix = strlen(kKeptFolderPrefix);
  ForEachEntryOf(temp.substr(0, temp.size() - 1), [&](const std::string& path) {
    const char* name = IDL_FilePart(path.c_str());
    const DWORD attributes = AttributesAnyLength(path);
    if (IDL_StrNCmpNoCase(name, kKeptFolderPrefix, prefix) != 0 || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || KeptFolderOwnerRuns(name + prefix))
      return;
    if (RemoveTree(path)) {
      ProtocolPrint("", "Removed the kept copies of an ended run: %#s\n", path.c_str());
    } else {
      IDL_SetIoErrFromLastError();
      ProtocolPrintError("", "Cannot remove the kept copies of an ended run %#s: %s\n", path.c_str(), IDL_IoErrText());
    }
  });
}

}  // namespace setup_ns
