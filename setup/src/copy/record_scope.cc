#include "setup/record_scope.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "base/handles.h"
#include "base/protocol.h"
#include "setup/product_key.h"
#include "setup/run_outcome.h"
#include "setup/setup_protocol.h"

namespace setup_ns {
namespace {

int32_t g_refused_records = 0;

// Paths are taken apart in UTF-16: in a double-byte system code page a '\'
// byte may be the second half of a character.
std::wstring Wide(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (length <= 1) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

// Back to the system code page; empty when a character has no exact form
// there (the path acted on must be the one checked).
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  // A UTF-8 system code page holds every character and takes neither the
  // flag nor the question.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL lossy = FALSE;
  BOOL* lossy_out = utf8 ? nullptr : &lossy;
  const int length = WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, lossy_out);
  if (length <= 1 || lossy) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, &narrow[0], length, nullptr, lossy_out);
  narrow.resize(static_cast<size_t>(length - 1));
  return lossy ? std::string() : narrow;
}

bool IsSeparator(wchar_t c, bool slash_too) { return c == L'\\' || (slash_too && c == L'/'); }

// Splits `text` into components; false when a ".." climbs above the start or
// a component fails `plain`.
template <class Plain>
bool Components(const std::wstring& text, bool slash_too, Plain plain, std::vector<std::wstring>* parts) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = at;
    while (end < text.size() && !IsSeparator(text[end], slash_too)) ++end;
    const std::wstring part = text.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (parts->empty()) return false;
      parts->pop_back();
      continue;
    }
    if (!plain(part)) return false;
    parts->push_back(part);
  }
  return true;
}

// A name the file system keeps as it is written: no stream, wildcard or
// control character, and no trailing dot or blank (which the system drops,
// so "x." would name "x").
bool IsPlainFileName(const std::wstring& name) {
  for (wchar_t c : name) {
    if (c < 0x20 || wcschr(L"<>:\"|?*", c) != nullptr) return false;
  }
  return name.back() != L'.' && name.back() != L' ';
}

bool IsPlainKeyName(const std::wstring& name) {
  for (wchar_t c : name) {
    if (c < 0x20) return false;
  }
  return true;
}

std::wstring Join(const std::vector<std::wstring>& parts, size_t count) {
  std::wstring text;
  for (size_t index = 0; index < count; ++index) {
    if (index > 0) text += L'\\';
    text += parts[index];
  }
  return text;
}

// The components of a normalised path below its drive ("C:\" has none).
size_t Depth(const std::wstring& path) {
  size_t depth = 0;
  for (size_t at = 3; at < path.size(); ++at) depth += path[at] == L'\\';
  return path.size() > 3 ? depth + 1 : 0;
}

// The normalised path with its existing part in long names (as the system
// spells them), so that "PROGRA~1" and "Program Files" compare equal.
std::wstring LongForm(const std::wstring& path) {
  std::wstring head = path;
  std::wstring tail;
  for (;;) {
    const DWORD length = GetLongPathNameW(head.c_str(), nullptr, 0);
    if (length != 0) {
      std::wstring resolved(length, L'\0');
      const DWORD written = GetLongPathNameW(head.c_str(), &resolved[0], length);
      if (written != 0 && written < length) {
        resolved.resize(written);
        // "C:\" ends in its separator; the tail begins with one.
        if ((resolved.size() > 3 || !tail.empty()) && resolved.back() == L'\\') resolved.pop_back();
        return resolved + tail;
      }
    }
    const size_t cut = head.find_last_of(L'\\');
    if (cut == std::wstring::npos || head.size() <= 3) return path;
    tail = head.substr(cut) + tail;
    head.resize(cut == 2 ? 3 : cut);
  }
}

bool SameText(const wchar_t* a, const wchar_t* b, size_t length) {
  return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

// `path` is `place` itself (when `or_equal`) or lies below it.
bool IsWithin(const std::wstring& path, const std::wstring& place, bool or_equal) {
  if (path.size() < place.size() || !SameText(path.c_str(), place.c_str(), place.size())) return false;
  if (path.size() == place.size()) return or_equal;
  return place.back() == L'\\' || path[place.size()] == L'\\';
}

// No folder between the place and the entry is a link: one planted there
// would carry the entry out of the place.
bool StaysInPlace(const std::wstring& entry, const std::wstring& place) {
  for (size_t at = entry.find(L'\\', place.size() + 1); at != std::wstring::npos; at = entry.find(L'\\', at + 1)) {
    const DWORD attributes = GetFileAttributesW(entry.substr(0, at).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  }
  return true;
}

// The system's own folders, in long names: no place of a product is one
// of them or holds one.
const std::vector<std::wstring>& SystemFolders() {
  static const std::vector<std::wstring> folders = [] {
    std::vector<std::wstring> found;
    for (int id : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
                   CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_COMMON_APPDATA, CSIDL_PROFILE,
                   CSIDL_APPDATA, CSIDL_LOCAL_APPDATA}) {
      wchar_t path[MAX_PATH] = L"";
      if (SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK || path[0] == L'\0') continue;
      std::wstring folder = LongForm(path);
      if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
      found.push_back(folder);
    }
    return found;
  }();
  return folders;
}

bool HoldsSystemFolder(const std::wstring& place) {
  for (const std::wstring& folder : SystemFolders()) {
    if (IsWithin(folder, place, true)) return true;
  }
  return false;
}

// Adds `path` (normalised) to `out`, or, when it holds `kept`, what it holds
// besides the way to `kept`; `kept` itself is never added.
void AddSparing(const std::wstring& path, const std::wstring& kept, std::vector<std::string>* out) {
  const std::wstring checked = LongForm(path);
  if (!IsWithin(kept, checked, true)) {
    const std::string narrow = Narrow(path);
    if (!narrow.empty()) out->push_back(narrow);
    return;
  }
  if (IsWithin(checked, kept, true)) {
    ProtocolPrint("", "Kept %#s\n", Narrow(path).c_str());
    return;
  }
  WIN32_FIND_DATAW entry;
  T_FindHandle find(FindFirstFileW((path + L"\\*").c_str(), &entry));
  if (!find.valid()) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") AddSparing(path + L"\\" + name, kept, out);
  } while (FindNextFileW(find.get(), &entry));
}

bool IsFileKind(const char* kind) {
  return strcmp(kind, kRecordCopy) == 0 || strcmp(kind, kRecordRegisterService) == 0;
}

}  // namespace

std::wstring NormaliseFilePath(const char* path) {
  const std::wstring text = Wide(path);
  // Only "X:" followed by a separator: "\\server", "\\?\" and "\\.\" paths
  // and drive-relative "X:name" are no place of an installation.
  wchar_t drive = text.empty() ? L'\0' : text[0];
  if (drive >= L'a' && drive <= L'z') drive = static_cast<wchar_t>(drive - L'a' + L'A');
  if (text.size() < 3 || drive < L'A' || drive > L'Z' || text[1] != L':' || !IsSeparator(text[2], true)) return {};
  std::vector<std::wstring> parts;
  if (!Components(text.substr(3), true, IsPlainFileName, &parts)) return {};
  return std::wstring(1, drive) + L":\\" + Join(parts, parts.size());
}

std::wstring NormaliseKeyPath(const char* path) {
  std::vector<std::wstring> parts;
  if (!Components(Wide(path), false, IsPlainKeyName, &parts)) return {};
  return Join(parts, parts.size());
}

bool IsUsableInstallFolder(const char* folder) {
  const std::wstring normal = NormaliseFilePath(folder);
  return !normal.empty() && Depth(normal) >= 1 && !HoldsSystemFolder(LongForm(normal));
}

std::string PlaceOfEntry(const char* entry) {
  const std::wstring normal = NormaliseFilePath(entry);
  const size_t cut = normal.find_last_of(L'\\');
  if (normal.empty() || cut == std::wstring::npos || Depth(normal) < 3) return {};
  return Narrow(normal.substr(0, cut));
}

void RecordScope::AddFolder(const char* folder, int32_t min_depth) {
  const std::wstring normal = NormaliseFilePath(folder);
  if (normal.empty() || Depth(normal) < static_cast<size_t>(min_depth < 1 ? 1 : min_depth) ||
      HoldsSystemFolder(LongForm(normal))) {
    if (folder != nullptr && *folder != '\0') ProtocolPrintWarn("", "Not a place of the product: %#s\n", folder);
    return;
  }
  folders_.push_back(LongForm(normal));
}

void RecordScope::AddKey(bool user, const char* key) {
  const std::wstring normal = NormaliseKeyPath(key);
  // The product's key lies below the maker's: never a hive or a top key.
  if (normal.find(L'\\') == std::wstring::npos) return;
  (user ? user_keys_ : machine_keys_).push_back(normal);
}

std::string RecordScope::ConfineFile(const char* entry) const {
  const std::wstring normal = NormaliseFilePath(entry);
  if (normal.empty()) return {};
  const std::wstring checked = LongForm(normal);
  for (const std::wstring& place : folders_) {
    if (IsWithin(checked, place, false) && StaysInPlace(checked, place)) return Narrow(normal);
  }
  return {};
}

std::string RecordScope::ConfineKey(bool user, const char* entry, bool value) const {
  std::wstring normal = NormaliseKeyPath(entry);
  std::wstring key = normal;
  if (value) {
    const size_t cut = key.find_last_of(L'\\');
    if (cut == std::wstring::npos) return {};
    key.resize(cut);
  }
  if (key.empty()) return {};
  for (const std::wstring& place : user ? user_keys_ : machine_keys_) {
    if (IsWithin(key, place, true)) return Narrow(normal);
  }
  return {};
}

RecordScope InstalledScope(SetupApplication& app, const char* folder) {
  RecordScope scope;
  // The install folder is the user's choice and may lie at the top of a
  // drive; the folders deployed to are others' and lie deeper.
  if (folder != nullptr && *folder != '\0') scope.AddFolder(folder, 1);
  const T_String places = ReadUninstallRecords(app, kRecordCopyPlace);
  for (const std::string& place : SplitList(places.c_str())) scope.AddFolder(place.c_str(), 2);
  T_String key;
  if (MakeProductKeyPath(app, &key)) {
    scope.AddKey(false, key.c_str());
    scope.AddKey(true, key.c_str());
  }
  return scope;
}

std::string ConfineRecordList(const RecordScope& scope, const char* kind, const char* list) {
  const bool files = IsFileKind(kind);
  const bool user = strstr(kind, "-user") != nullptr;
  const bool values = strncmp(kind, "reg-key-", 8) == 0;
  std::string accepted;
  for (const std::string& entry : SplitList(list)) {
    const std::string confined =
        files ? scope.ConfineFile(entry.c_str()) : scope.ConfineKey(user, entry.c_str(), values);
    if (confined.empty()) {
      RefuseRecord(kind, entry.c_str());
      continue;
    }
    if (!accepted.empty()) accepted += ';';
    accepted += confined;
  }
  return accepted;
}

std::vector<std::string> SplitList(const char* list) {
  std::vector<std::string> entries;
  const char* at = list != nullptr ? list : "";
  while (*at != '\0') {
    const char* end = strchr(at, ';');
    const std::string entry = end != nullptr ? std::string(at, static_cast<size_t>(end - at)) : std::string(at);
    if (!entry.empty()) entries.push_back(entry);
    if (end == nullptr) break;
    at = end + 1;
  }
  return entries;
}

std::vector<std::string> SpareCollectedProtocol(const std::vector<std::string>& paths) {
  const std::wstring kept = LongForm(NormaliseFilePath(CollectedProtocolPath().c_str()));
  if (kept.empty()) return paths;
  std::vector<std::string> spared;
  for (const std::string& path : paths) {
    const std::wstring normal = NormaliseFilePath(path.c_str());
    // What cannot hold the protocol (no drive path) goes to the removal as it is.
    if (normal.empty()) {
      spared.push_back(path);
    } else {
      AddSparing(normal, kept, &spared);
    }
  }
  return spared;
}

int32_t RefusedRecordCount() { return g_refused_records; }

void RefuseRecord(const char* kind, const char* entry) {
  ++g_refused_records;
  NoteRecordRefused();
  ProtocolPrintError("", "Uninstall record '%s' refused, it lies outside the product: %#s\n", kind, entry);
}

}  // namespace setup_ns
