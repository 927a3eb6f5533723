#include "setup/undo_records.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/args.h"
#include "base/dirlist.h"
#include "base/doserror.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/version.h"
#include "setup/admin_folder.h"
#include "setup/product_key.h"
#include "setup/record_scope.h"
#include "setup/run_journal.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kVersionFileName[] = "ops.txt";
constexpr char kKeptFileName[] = "file";
constexpr char kVersionTemplate[] =
    "OVER/N/K,OREV/N/K,OREL/N/K,NVER/N/K,NREV/N/K,NREL/N/K,FILE/K,REST/F";



bool Exists(const char* path) { return IDL_GetAttributes(path) != -1; }

// The undo folder lies in the install folder, which its user may be able to
// write: it is made for administrators alone. The kept files are trusted
// only by their digest in the product key, which holds where a system keeps
// no file access lists.
bool MakeUndoRoot(SetupApplication& app) {
  const std::string root = GetUndoFolder(app);
  if (root.empty()) return false;
  if (Exists(root.c_str())) return true;
  const T_String install_folder = GetVariableAnsi(kVarDstEnterAppPath);
  if (!Exists(install_folder.c_str())) MakeFolderTree(install_folder.c_str());
  NoteFolderMake(root.c_str());
  return CreateAdminOnlyFolder(root.c_str());
}

// Owners of a cryptographic provider and of a hash object.
struct CryptoProvider {
  CryptoProvider() = default;
  CryptoProvider(const CryptoProvider&) = delete;
  CryptoProvider& operator=(const CryptoProvider&) = delete;
  ~CryptoProvider() {
    if (handle != 0) CryptReleaseContext(handle, 0);
  }
  HCRYPTPROV handle = 0;
};
struct CryptoHash {
  CryptoHash() = default;
  CryptoHash(const CryptoHash&) = delete;
  CryptoHash& operator=(const CryptoHash&) = delete;
  ~CryptoHash() {
    if (handle != 0) CryptDestroyHash(handle);
  }
  HCRYPTHASH handle = 0;
};

// The SHA-256 of the open file from its start, in hexadecimal; empty when
// it cannot be read.
std::string FileDigest(HANDLE file) {
  CryptoProvider provider;
  if (!CryptAcquireContextA(&provider.handle, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return {};
  CryptoHash hash;
  if (!CryptCreateHash(provider.handle, CALG_SHA_256, 0, 0, &hash.handle)) return {};
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return {};
  std::vector<BYTE> block(65536);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) return {};
    if (read == 0) break;
    if (!CryptHashData(hash.handle, block.data(), read, 0)) return {};
  }
  BYTE digest[32];
  DWORD size = sizeof(digest);
  if (!CryptGetHashParam(hash.handle, HP_HASHVAL, digest, &size, 0) || size != sizeof(digest)) return {};
  std::string text;
  char pair[3];
  for (BYTE byte : digest) {
    snprintf(pair, sizeof(pair), "%02x", byte);
    text += pair;
  }
  return text;
}

// The kept file, opened so that nobody can change, replace or remove it
// while it is read, checked and copied.
T_FileHandle OpenKeptFile(const std::string& path) {
  return T_FileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The digest the product's "undo" list holds for the path ("<path>|<digest>"
// entries; '|' is no character of a file name); empty when the list does
// not name the path.
std::string RecordedDigest(const std::string& list, const std::string& path) {
  const std::wstring wanted = NormaliseFilePath(path.c_str());
  if (wanted.empty()) return {};
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(at, end - at);
    at = end + 1;
    const size_t bar = entry.rfind('|');
    if (bar == std::string::npos) continue;
    const std::wstring recorded = NormaliseFilePath(entry.substr(0, bar).c_str());
    if (recorded.size() == wanted.size() &&
        CompareStringOrdinal(recorded.c_str(), static_cast<int>(recorded.size()), wanted.c_str(),
                             static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
      return entry.substr(bar + 1);
  }
  return {};
}

}  // namespace

namespace {

// The file that stood where the last MakeFolderTree needed a folder.
std::string& FileInTheWay() {
  static std::string path;
  return path;
}

bool IsFile(const std::string& path) {
  const int32_t attributes = IDL_GetAttributes(path.c_str());
  return attributes != -1 && (attributes & IDL_ATTR_DIRECTORY) == 0;
}

}  // namespace

bool MakeFolderTree(const char* path) {
  FileInTheWay().clear();
  if (path == nullptr || *path == '\0') return false;
  NoteFolderMake(path);
  const std::string text = path;
  std::string in_the_way;
  // The first folder that could not be made since the last one that is
  // there: every folder below it then fails as missing, which is not why.
  uint32_t cause = 0;
  // Each prefix up to a separator, then the whole path; a drive ("C:") or
  // a share's first parts simply fail or exist and are passed over.
  for (size_t at = text.find_first_of("\\/", 1); at != std::string::npos; at = text.find_first_of("\\/", at + 1)) {
    const std::string part = text.substr(0, at);
    if (part.empty() || part.back() == ':') continue;
    if (!Exists(part.c_str())) {
      if (IDL_MakeDir(part.c_str()) >= 0) {
        cause = 0;
      } else if (cause == 0) {
        cause = IDL_LastWin32Error();
      }
    } else {
      cause = 0;
      if (in_the_way.empty() && IsFile(part)) in_the_way = part;
    }
  }
  const int32_t made = IDL_MakeDir(path);
  const int32_t attributes = IDL_GetAttributes(path);
  if (made >= 0 && attributes != -1 && (attributes & IDL_ATTR_DIRECTORY) != 0) return true;
  // A file where a folder must be: the system tells of a missing path (a
  // file among the parents) or of one that exists (the file itself), and
  // neither names the file that is in the way.
  if (in_the_way.empty() && IsFile(text)) in_the_way = text;
  if (!in_the_way.empty()) {
    FileInTheWay() = in_the_way;
    IDL_SetIoErr(ERROR_DIRECTORY);
  } else if (cause != 0) {
    IDL_SetIoErr(cause);
  }
  return false;
}

std::string FolderErrorText() {
  if (IDL_LastWin32Error() == ERROR_DIRECTORY && !FileInTheWay().empty())
    return "a file is in the way: \"" + FileInTheWay() + "\"";
  return IDL_IoErrText();
}

std::string GetUndoFolder(SetupApplication&) {
  const T_String root = GetVariableAnsi(kVarDstEnterAppPath);
  if (*root.c_str() == '\0') return {};
  return JoinPath(root.c_str(), "uii");
}

std::string UndoRecordFolder(SetupApplication& app, const char* path) {
  if (path == nullptr || *path == '\0') return {};
  const std::string root = GetUndoFolder(app);
  if (root.empty()) return {};
  std::string name = path;
  for (char& c : name) {
    if (c == ':' || c == '\\' || c == '/') c = '-';
  }
  return JoinPath(root, name.c_str());
}

bool ReadVersionFile(const char* path, VersionRecord* record) {
  if (path == nullptr || *path == '\0') return false;
  int64_t slots[8] = {};
  T_ArgsResult* args = ArgsParseFile(path, kVersionTemplate, slots, sizeof(slots));
  if (args == nullptr) return false;
  int32_t* fields[6] = {&record->old_version, &record->old_revision, &record->old_build,
                        &record->new_version, &record->new_revision, &record->new_build};
  for (int i = 0; i < 6; ++i) {
    if (slots[i] != 0) *fields[i] = static_cast<int32_t>(*reinterpret_cast<const int64_t*>(slots[i]));
  }
  if (slots[6] != 0) record->file = reinterpret_cast<const char*>(slots[6]);
  ArgsFree(args);
  return true;
}

bool WriteVersionFile(SetupApplication& app, const char* path, const VersionRecord& record) {
  const std::string folder = UndoRecordFolder(app, path);
  if (folder.empty()) return false;
  if (!MakeFolderTree(folder.c_str())) {
    ProtocolPrintError("", "Cannot create dir %#s: %s\n", folder.c_str(), FolderErrorText().c_str());
    return false;
  }
  const std::string version_file = JoinPath(folder, kVersionFileName);
  const NotedFileWrite noted(version_file);
  T_String text;
  text.Format("OVER=%d OREV=%d OREL=%d\nNVER=%d NREV=%d NREL=%d\nFILE=%#s\n", record.old_version,
              record.old_revision, record.old_build, record.new_version, record.new_revision, record.new_build,
              path);
  if (!IDL_WriteWholeFile(version_file.c_str(), text.c_str(), strlen(text.c_str()))) {
    ProtocolPrintError("", "Cannot create file %#s\n", version_file.c_str());
    return false;
  }
  return true;
}

bool KeepUndoRecord(SetupApplication& app, const char* new_file, const char* path) {
  if (new_file == nullptr || *new_file == '\0' || path == nullptr || *path == '\0' || !Exists(path)) return false;
  const std::string folder = UndoRecordFolder(app, path);
  if (folder.empty()) return false;
  T_Version incoming{};
  T_Version present{};
  if (!IDL_ReadVersion(new_file, &incoming) || !IDL_ReadVersion(path, &present)) return false;

  VersionRecord record;
  if (ReadVersionFile(JoinPath(folder, kVersionFileName).c_str(), &record)) {
    if (record.new_version == present.version && record.new_revision == present.revision &&
        record.new_build == present.build) {
      record.new_version = incoming.version;
      record.new_revision = incoming.revision;
      record.new_build = incoming.build;
      ProtocolPrint("", "Update UndoRecord: %#S\n from: %d,%d,%d\n to  : %d,%d,%d\n", path, present.version,
                    present.revision, present.build, incoming.version, incoming.revision, incoming.build);
      WriteVersionFile(app, path, record);
    } else {
      ProtocolPrint("", "Ignore UndoRecord: %#S\n file: %d,%d,%d\n last: %d,%d,%d\n", path, present.version,
                    present.revision, present.build, record.new_version, record.new_revision, record.new_build);
    }
    return true;
  }

  record.old_version = present.version;
  record.old_revision = present.revision;
  record.old_build = present.build;
  record.new_version = incoming.version;
  record.new_revision = incoming.revision;
  record.new_build = incoming.build;
  if (!MakeUndoRoot(app)) return false;
  if (!MakeFolderTree(folder.c_str())) {
    ProtocolPrintError("", "MkDir %#S: %s", folder.c_str(), FolderErrorText().c_str());
    return false;
  }
  const std::string kept = JoinPath(folder, kKeptFileName);
  bool copied;
  {
    const NotedFileWrite noted(kept);
    copied = IDL_CopyFile(path, kept.c_str(), 0) >= 0;
  }
  if (!copied) {
    ProtocolPrintError("", "Copy %#S -> %#S: %s", path, kept.c_str(), IDL_IoErrText());
    return false;
  }
  ProtocolPrint("", "New UndoRecord: %#S\n Old: %d,%d,%d\n New: %d,%d,%d\n", path, record.old_version,
                record.old_revision, record.old_build, record.new_version, record.new_revision, record.new_build);
  WriteVersionFile(app, path, record);
  // The product key, which only administrators write, names what the
  // uninstall may restore onto, and with what.
  const T_FileHandle kept_file = OpenKeptFile(kept);
  const std::string digest = kept_file.valid() ? FileDigest(kept_file.get()) : std::string();
  if (!digest.empty()) AddUninstall(app, kRecordUndo, (std::string(path) + "|" + digest).c_str());
  return true;
}

bool RestoreFile(SetupApplication&, const char* kept_file, const VersionRecord& record) {
  if (VariableNumber(kVarDoModify) == 0) {
    ProtocolPrint("", "Skip Restore file %#s\n", record.file.c_str());
    return true;
  }
  ProtocolPrint("", "Restore file %#s\n", record.file.c_str());
  if (IDL_CopyFile(kept_file, record.file.c_str(), IDL_COPY_MAKE_WRITABLE) < 0) {
    ProtocolPrintError("", "Copy %#S -> %#S: %s", kept_file, record.file.c_str(), IDL_IoErrText());
  }
  return true;
}

bool RestoreKeptVersions(SetupApplication& app) {
  const std::string root = GetUndoFolder(app);
  if (root.empty()) return false;
  // An install that kept nothing has no records to read, whatever the
  // folder holds.
  const T_String replaced = ReadUninstallRecords(app, kRecordUndo);
  if (*replaced.c_str() == '\0') return true;
  ListingPtr<T_DirList> listing(T_DirList::Create());
  if (!listing) return true;
  listing->AddDir(root.c_str(), DIRLIST_DIRS);
  T_EntryInfo info{};
  info.size = sizeof(info);
  for (T_DirEntry* entry = listing->Next(nullptr, &info); entry != nullptr; entry = listing->Next(entry, &info)) {
    if (info.kind != 1) continue;
    const std::string folder = JoinPath(root, info.name);
    VersionRecord record;
    if (!ReadVersionFile(JoinPath(folder, kVersionFileName).c_str(), &record)) continue;
    // Only onto a path this install replaced, from the folder made for it,
    // the very file it kept.
    const std::string kept = JoinPath(folder, kKeptFileName);
    const std::string digest = RecordedDigest(replaced.c_str(), record.file);
    const T_FileHandle kept_file = OpenKeptFile(kept);
    if (digest.empty() || IDL_StrCmpNoCase(UndoRecordFolder(app, record.file.c_str()).c_str(), folder.c_str()) != 0 ||
        !kept_file.valid() || FileDigest(kept_file.get()) != digest) {
      RefuseRecord(kRecordUndo, record.file.c_str());
      continue;
    }
    RestoreFile(app, kept.c_str(), record);
  }
  return true;
}

}  // namespace setup_ns
