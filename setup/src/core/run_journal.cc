#include "setup/run_journal.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <memory>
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
  // The journal on disk, in the run's folder: every note is written there
  // (and the notes before a change flushed) before the change is made, so
  // that a later run can take back what a run killed on the way changed.
  std::unique_ptr<T_FileHandle> disk;
};

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

// The journal's file in the run's folder, and its first line: a text file
// of one note a line, its fields separated by tabs, each field with '%',
// tabs and line ends written as "%XX". A line without its line end is a
// note whose writing the kill cut: its change never began.
constexpr char kJournalName[] = "journal";
constexpr char kJournalHead[] = "korval-run-journal 1";

std::string Escaped(const std::string& field) {
  std::string out;
  for (const char c : field) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char hex[4];
      snprintf(hex, sizeof(hex), "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && i + 2 < field.size() + 0 && isxdigit(static_cast<unsigned char>(field[i + 1])) &&
        isxdigit(static_cast<unsigned char>(field[i + 2]))) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Writes one note to the journal on disk; `ahead` notes (a change about to
// be made) go through to the disk before the change is.
void WriteNote(Journal& journal, std::initializer_list<std::string> fields, bool ahead) {
  if (!journal.disk) return;
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += '\t';
    line += Escaped(field);
  }
  line += '\n';
  DWORD written = 0;
  const DWORD error = GetLastError();
  if (!WriteFile(journal.disk->get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size() || (ahead && !FlushFileBuffers(journal.disk->get()))) {
    IDL_SetIoErrFromLastError();
    ProtocolPrintError("", "Cannot write the run's journal: %s\n", IDL_IoErrText());
    journal.disk.reset();
  }
  SetLastError(error);
}

std::string Number(uint64_t value) { return std::to_string(value); }

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const BYTE b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::vector<BYTE> FromHex(const std::string& text) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

void WriteFileNote(Journal& journal, const NotedChange& change) {
  if (change.kind == ChangeKind::kFile) {
    // The kept copy by its name in the run's folder: a later run takes the
    // folder over under a name of its own.
    WriteNote(journal, {"file", change.path, change.kept.empty() ? std::string() : IDL_FilePart(change.kept.c_str())},
              true);
  } else {
    WriteNote(journal, {"unkept", change.path}, true);
  }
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

// A copy aside, on the disk before the file it keeps is replaced.
bool CopyFileAnyLength(const std::string& from, const std::string& to) {
  // whole-file: kept copies go to the run's own folder, and a restore to the file's temporary name
  if (!CopyFileW(AnyLengthPath(from).c_str(), AnyLengthPath(to).c_str(), FALSE)) return false;
  const T_FileHandle copy(
      // whole-file: opened to flush what the copy wrote
      CreateFileW(AnyLengthPath(to).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return copy.valid() && FlushFileBuffers(copy.get());
}

// A kept file goes back whole, as every file the setup places: under the
// file's temporary name first, then moved over it in one step.
bool RestoreFileAnyLength(const std::string& kept, const std::string& path) {
  char temp[2048];
  if (!IDL_WholeFileTempPath(path.c_str(), temp, sizeof(temp))) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (!CopyFileAnyLength(kept, temp)) return false;
  if (MoveFileExW(AnyLengthPath(temp).c_str(), AnyLengthPath(path).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  const DWORD error = GetLastError();
  DeleteFileAnyLength(temp);
  SetLastError(error);
  return false;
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

// What a whole-file write killed on the way left beside the file.
void RemoveWholeFileTemp(const std::string& path) {
  char temp[2048];
  if (IDL_WholeFileTempPath(path.c_str(), temp, sizeof(temp)) && ExistsAnyLength(temp)) {
    SetAttributesAnyLength(temp, FILE_ATTRIBUTE_NORMAL);
    DeleteFileAnyLength(temp);
  }
}

TakeBackResult TakeBackFile(const NotedChange& change) {
  RemoveWholeFileTemp(change.path);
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
  return ResultOf(RestoreFileAnyLength(change.kept, change.path));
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
  WriteNote(journal, {"folder", folder}, true);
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
  WriteFileNote(journal, change);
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
  WriteFileNote(journal, change);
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
  // Not flushed: a state lost with the machine's power leaves the file
  // counted as this run left it, which it most likely is.
  WriteNote(journal,
            {"left", change.path, Number(change.left.exists ? 1 : 0), Number(static_cast<uint64_t>(change.left.size.QuadPart)),
             Number(static_cast<uint64_t>(change.left.written.QuadPart)),
             Number(static_cast<uint64_t>(change.left.changed.QuadPart))},
            false);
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
  journal.kept_folder = MakeKeptFolder();
  if (journal.kept_folder.empty()) {
    ProtocolPrintWarn("", "No journal of this run: a run killed on the way cannot be taken back\n");
    return;
  }
  const std::string path = JoinPath(journal.kept_folder, kJournalName);
  // whole-file: the journal is a log of the run's own folder; a cut last line is a note never made
  auto disk = std::make_unique<T_FileHandle>(CreateFileW(AnyLengthPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!disk->valid()) {
    IDL_SetIoErrFromLastError();
    ProtocolPrintWarn("", "No journal of this run %#s: %s\n", path.c_str(), IDL_IoErrText());
    return;
  }
  journal.disk = std::move(disk);
  WriteNote(journal, {kJournalHead}, true);
}

void CloseRunJournal() {
  Journal& journal = TheJournal();
  // The journal goes first: a run killed after it kept its changes, and
  // what it kept aside is only left over.
  if (journal.disk) {
    journal.disk.reset();
    DeleteFileAnyLength(JoinPath(journal.kept_folder, kJournalName));
  }
  if (!journal.kept_folder.empty()) RemoveTree(journal.kept_folder);
  journal = Journal();
}

bool IsRunJournalOpen() { return TheJournal().open; }

const std::string& RunJournalFolder() { return TheJournal().kept_folder; }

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
    WriteNote(journal, {"key", Number(static_cast<uint32_t>(root)), part}, true);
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
  WriteNote(journal,
            {"value", Number(static_cast<uint32_t>(root)), path, value_name, Number(change.had_value ? 1 : 0),
             Number(change.old_type), Hex(change.old_data)},
            true);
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

void NoteServerRegistration(const std::string& path, std::function<bool()> take_back) {
  Journal& journal = TheJournal();
  if (!journal.open) return;
  NotedChange change;
  change.kind = ChangeKind::kOther;
  change.shown = "registered server " + path;
  change.server = path;
  change.take_back = std::move(take_back);
  WriteNote(journal, {"server", path}, true);
  journal.changes.push_back(std::move(change));
}

namespace {

int TakeBackChanges(std::vector<NotedChange>& changes, const std::function<bool(const NotedChange&)>& keep) {
  int failures = 0;
  std::vector<NotedChange> left;
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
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
  changes.swap(left);
  return failures;
}

}  // namespace

int TakeBackNotedChanges(const std::function<bool(const NotedChange&)>& keep) {
  Journal& journal = TheJournal();
  const int failures = TakeBackChanges(journal.changes, keep);
  journal.files.clear();
  for (size_t i = 0; i < journal.changes.size(); ++i) {
    const NotedChange& change = journal.changes[i];
    const bool file = change.kind == ChangeKind::kFile || change.kind == ChangeKind::kOther;
    if (file && !change.path.empty()) journal.files.emplace(Lower(change.path), i);
  }
  return failures;
}

const std::vector<NotedChange>& NotedChanges() { return TheJournal().changes; }

namespace {

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find('\t', start);
    fields.push_back(Unescaped(line.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

uint64_t ToNumber(const std::string& text) { return strtoull(text.c_str(), nullptr, 10); }

// The changes a journal on disk names, in their order; false when it is no
// journal of this kind. A note the kill cut (no line end) and one not
// understood are left out: neither change began.
bool ReadJournal(const std::string& folder, const std::function<bool(const std::string&)>& unregister_server,
                 std::vector<NotedChange>* changes) {
  const std::string path = JoinPath(folder, kJournalName);
  const T_FileHandle file(CreateFileW(AnyLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  std::string text;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), block, sizeof(block), &got, nullptr) && got > 0) text.append(block, got);
  std::unordered_map<std::string, size_t> files;
  bool headed = false;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::vector<std::string> fields = SplitFields(text.substr(start, end - start));
    if (!headed) {
      if (fields[0] != kJournalHead) return false;
      headed = true;
      continue;
    }
    const std::string& kind = fields[0];
    NotedChange change;
    if (kind == "file" && fields.size() == 3) {
      change.kind = ChangeKind::kFile;
      change.shown = change.path = fields[1];
      if (!fields[2].empty()) change.kept = JoinPath(folder, fields[2]);
      files[Lower(change.path)] = changes->size();
    } else if (kind == "left" && fields.size() == 6) {
      const auto noted = files.find(Lower(fields[1]));
      if (noted == files.end()) continue;
      NotedChange& file_change = (*changes)[noted->second];
      file_change.left_noted = true;
      file_change.left.exists = ToNumber(fields[2]) != 0;
      file_change.left.size.QuadPart = static_cast<LONGLONG>(ToNumber(fields[3]));
      file_change.left.written.QuadPart = static_cast<LONGLONG>(ToNumber(fields[4]));
      file_change.left.changed.QuadPart = static_cast<LONGLONG>(ToNumber(fields[5]));
      continue;
    } else if (kind == "folder" && fields.size() == 2) {
      change.kind = ChangeKind::kFolder;
      change.shown = change.path = fields[1];
    } else if (kind == "key" && fields.size() == 3) {
      change.kind = ChangeKind::kRegistryKey;
      change.root = static_cast<int32_t>(ToNumber(fields[1]));
      change.path = fields[2];
      change.shown = RegistryShown(change.root, change.path);
    } else if (kind == "value" && fields.size() == 7) {
      change.kind = ChangeKind::kRegistryValue;
      change.root = static_cast<int32_t>(ToNumber(fields[1]));
      change.path = fields[2];
      change.value_name = fields[3];
      change.shown = RegistryShown(change.root, change.path) + "|" + change.value_name;
      change.had_value = ToNumber(fields[4]) != 0;
      change.old_type = static_cast<DWORD>(ToNumber(fields[5]));
      change.old_data = FromHex(fields[6]);
    } else if (kind == "server" && fields.size() == 2) {
      change.kind = ChangeKind::kOther;
      change.server = fields[1];
      change.shown = "registered server " + change.server;
      const std::string server = change.server;
      change.take_back = [unregister_server, server] { return !unregister_server || unregister_server(server); };
    } else if (kind == "unkept" && fields.size() == 2) {
      // Replaced with no copy kept: nothing can bring the old file back.
      ProtocolPrintError("", "Cannot take back %#s: no copy of it was kept\n", fields[1].c_str());
      continue;
    } else {
      continue;
    }
    changes->push_back(std::move(change));
  }
  return headed;
}

// Takes over the folder of an ended run under a name of this run's own, so
// that no other setup takes it back at the same time and a run killed while
// it takes back leaves the folder to the next. Empty when another was first.
std::string ClaimFolder(const std::string& folder) {
  const std::string claimed = MakeKeptFolder();
  if (claimed.empty()) return std::string();
  RemoveFolderAnyLength(claimed);
  if (MoveFileExW(AnyLengthPath(folder).c_str(), AnyLengthPath(claimed).c_str(), 0)) return claimed;
  return std::string();
}

}  // namespace

void RecoverEndedRuns(const std::function<bool(const std::string&)>& unregister_server) {
  const std::string temp = TempFolder();
  if (temp.empty()) return;
  const size_t prefix = strlen(kKeptFolderPrefix);
  std::vector<std::string> ended;
  ForEachEntryOf(temp.substr(0, temp.size() - 1), [&](const std::string& path) {
    const char* name = IDL_FilePart(path.c_str());
    const DWORD attributes = AttributesAnyLength(path);
    if (IDL_StrNCmpNoCase(name, kKeptFolderPrefix, prefix) != 0 || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || KeptFolderOwnerRuns(name + prefix))
      return;
    ended.push_back(path);
  });
  // The newest run's changes go back first: they may lie over an older
  // one's.
  const auto started = [prefix](const std::string& path) {
    unsigned long id = 0;
    unsigned long long created = 0;
    return sscanf(IDL_FilePart(path.c_str()) + prefix, "%lu-%llx", &id, &created) == 2 ? created : 0ULL;
  };
  std::stable_sort(ended.begin(), ended.end(),
                   [&](const std::string& a, const std::string& b) { return started(a) > started(b); });
  for (const std::string& path : ended) {
    const std::string folder = ClaimFolder(path);
    if (folder.empty()) continue;
    std::vector<NotedChange> changes;
    if (ReadJournal(folder, unregister_server, &changes)) {
      ProtocolPrintWarn("", "Taking back what an ended run changed: %#s\n", path.c_str());
      if (TakeBackChanges(changes, nullptr) != 0) {
        // What could not go stays noted for the next run.
        ProtocolPrintError("", "Not everything an ended run changed could be taken back: the next run tries again\n");
        continue;
      }
      ProtocolPrint("", "Everything an ended run changed is taken back\n");
    }
    DeleteFileAnyLength(JoinPath(folder, kJournalName));
    if (RemoveTree(folder)) {
      ProtocolPrint("", "Removed the kept copies of an ended run: %#s\n", path.c_str());
    } else {
      IDL_SetIoErrFromLastError();
      ProtocolPrintError("", "Cannot remove the kept copies of an ended run %#s: %s\n", path.c_str(), IDL_IoErrText());
    }
  }
}

}  // namespace setup_ns
