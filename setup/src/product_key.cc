/*
 * Keeps the product's key below HKEY_LOCAL_MACHINE, with the install path in it and the uninstall
 * lists in a subkey. MakeProductKeyPath builds the key from the product name and path version, and
 * the functions that touch the registry start from it, so a refused name stops them all. During
 * installation AddUninstall appends entries to one list per kind. At uninstall the AddRemove and
 * AddUnregister functions read these lists and hand them to removal jobs, which must be queued
 * while the key still exists.
 */
#include "setup/product_key.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/protocol.h"
#include "base/registry.h"
#include "setup/jobs.h"
#include "setup/pending_removal.h"
#include "setup/registration.h"
#include "setup/registry_text.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kMakerKey[] = "SOFTWARE\\Korval";
constexpr char kRecordsKey[] = "uninstall-path";
constexpr size_t kInstallPathSize = 2048;


// An empty part or one with a backslash would change the depth of the key. With an empty version,
// for example, writing and removing would hit the key above the product's own version.
bool UsableKeyPart(const char* part) { return *part != '\0' && strchr(part, '\\') == nullptr; }

// The entry stands in the list as a whole entry at its first occurrence.
bool IsRecorded(const std::string& list, const char* entry) {
  const size_t at = list.find(entry);
  if (at == std::string::npos) return false;
  const size_t end = at + strlen(entry);
  // Both ends must be a separator or the end of the list. In "C:\a\b" the entry "C:\a" is followed
  // by a backslash and so does not count as recorded.
  return (at == 0 || list[at - 1] == ';') && (end == list.size() || list[end] == ';');
}

// Files that wait for the next restart keep the product findable until then.
bool RemoveWithJob(SetupApplication& app) {
  T_String key;
  // When the removal is put off the key stays for now; with a refused path or nothing to wait for,
  // RemoveSoftwareItem runs at once.
  if (MakeProductKeyPath(app, &key) && DeferKeyRemoval(string_text_or_empty(key))) return true;
  return RemoveSoftwareItem(app);
}
bool WriteWithJob(SetupApplication& app) { return WriteSoftwareItem(app); }

}  // namespace

// With the name "Mirelanta" and the version "1.0" the key is "SOFTWARE\Korval\Mirelanta\1.0". On
// refusal path is left as it was, so callers must check the result before using it.
bool MakeProductKeyPath(SetupApplication&, T_String* path) {
  const T_String name = GetVariableAnsi(kVarProductName);
  const T_String version = GetVariableAnsi(kVarPathVersion);
  if (!UsableKeyPart(string_text_or_empty(name)) || !UsableKeyPart(string_text_or_empty(version))) {
    ProtocolPrintError("", "Refused product key: name %#s, path version %#s\n", string_text_or_empty(name), string_text_or_empty(version));
    return false;
  }
  *path = T_String(kMakerKey, kCodePageSystem);
  path->AddPart(string_text_or_empty(name));
  path->AddPart(string_text_or_empty(version));
  return true;
}

bool UninstallKeyPath(SetupApplication& app, T_String* path) {
  if (!MakeProductKeyPath(app, path)) return false;
  path->AddPart(kRecordsKey);
  return true;
}

// The key has to exist before the value can be written. Each failing step is logged and answers
// false, which lets the job see the failure.
bool WriteSoftwareItem(SetupApplication& app) {
  T_String key;
  if (!MakeProductKeyPath(app, &key)) return false;
  if (!IDL_RegisteryMakeDir(REGROOT_LOCAL_MACHINE, string_text_or_empty(key))) {
    ProtocolPrintError("", "IDL_RegisteryMakeDir %s: %s\n", string_text_or_empty(key), RegistryErrorText().c_str());
    return false;
  }
  const T_String folder = GetVariableAnsi(kVarDstEnterAppPath);
  if (!IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, string_text_or_empty(key), "path", string_text_or_empty(folder))) {
    ProtocolPrintError("", "IDL_RegisteryWriteDirectString %s\\path: %s\n", string_text_or_empty(key), RegistryErrorText().c_str());
    return false;
  }
  return true;
}

bool ReadInstallPath(SetupApplication& app, T_String* folder) {
  T_String key;
  if (!MakeProductKeyPath(app, &key)) return false;
  // An empty stored path is treated like a missing one, and folder is written only on success.
  char path[kInstallPathSize];
  if (!IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, string_text_or_empty(key), "path", path, sizeof(path)) || path[0] == '\0')
    return false;
  *folder = T_String(path, kCodePageSystem);
  return true;
}

// Answers true even when the path is refused or nothing could be removed, so a leftover key does
// not fail the uninstall.
bool RemoveSoftwareItem(SetupApplication& app) {
  T_String key;
  if (MakeProductKeyPath(app, &key)) IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, string_text_or_empty(key), 1);
  return true;
}

// Each kind is one registry value holding its entries joined with ";". Adding "c" to "a;b" writes
// "a;b;c". An entry that is already there answers true without a write; an empty entry or one
// holding a ";" answers false.
bool AddUninstall(SetupApplication& app, const char* kind, const char* entry) {
  T_String key;
  if (!UninstallKeyPath(app, &key)) return false;
  if (entry == nullptr || *entry == '\0') return false;
  if (strchr(entry, ';') != nullptr) {
    // The lists are split at ';' at uninstall: such an entry would come back
    // as pieces, of which the first may be a folder outside the product.
    ProtocolPrintWarn("", "AddUninstall '%s': %#s holds a \";\" and is not recorded\n", kind, entry);
    return false;
  }
  // The subkey is made with the first record, so a product without records has none.
  if (IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, string_text_or_empty(key), nullptr) == 0 &&
      !IDL_RegisteryMakeDir(REGROOT_LOCAL_MACHINE, string_text_or_empty(key))) {
    ProtocolPrintError("", "IDL_RegisteryMakeDir %s: %s\n", string_text_or_empty(key), RegistryErrorText().c_str());
    return false;
  }
  std::string list;
  ReadWholeString(REGROOT_LOCAL_MACHINE, string_text_or_empty(key), kind, &list);
  if (IsRecorded(list, entry)) return true;
  // The separator goes between entries only; a leading one would read as an empty first entry.
  if (!list.empty()) list += ';';
  list += entry;
  if (!IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, string_text_or_empty(key), kind, list.c_str())) {
    ProtocolPrintError("", "IDL_RegisteryWriteDirectString %s\\%s: %s\n", string_text_or_empty(key), kind,
                       RegistryErrorText().c_str());
    return false;
  }
  return true;
}

// A null text means that there is no list or no valid key; the callers below test for it with
// string_isnull.
T_String ReadUninstallRecords(SetupApplication& app, const char* kind) {
  T_String key;
  std::string list;
  if (!UninstallKeyPath(app, &key) || !ReadWholeString(REGROOT_LOCAL_MACHINE, string_text_or_empty(key), kind, &list))
    return T_String();
  return T_String(list.c_str(), kCodePageSystem);
}

void AddMakeSoftwareItemJob(SetupApplication& app, const char* title) {
  AddJob(app, "", 2, NewCallbackJob(app, title, "Registry_MakeSoftwareItem", WriteWithJob, 1, true));
}

void AddRemSoftwareItemJob(SetupApplication& app, const char* title) {
  AddJob(app, "", 1, NewCallbackJob(app, title, "Registry_RemSoftwareItem", RemoveWithJob, 1, true));
}

namespace {

// The given title and the list, one entry per line.
std::string ShownTitle(const char* title, const T_String& list) {
  std::string shown = std::string(title != nullptr ? title : "") + string_text_or_empty(list);
  // The search starts behind the title, so a ";" in the title itself stays. The title "Remove: "
  // with the list "a;b" shows "a" and "b" on separate lines.
  for (size_t at = shown.find(';', strlen(title != nullptr ? title : "")); at != std::string::npos;
       at = shown.find(';', at))
    shown[at] = '\n';
  return shown;
}

}  // namespace

// The list is read while queueing and handed over as text, so entries recorded afterwards are not
// part of the job. Without records no job appears.
void AddRemoveCopyRecordsJob(SetupApplication& app, const char* title) {
  const T_String list = ReadUninstallRecords(app, kRecordCopy);
  if (string_isnull(list)) return;
  AddJob(app, "", 99, NewRemoveFilesJob(app, ShownTitle(title, list).c_str(), string_text_or_empty(list), 1, nullptr));
}

void AddRemoveRegistryRecordsJob(SetupApplication& app, const char* title, const char* kind, uint32_t flags) {
  const T_String list = ReadUninstallRecords(app, kind);
  if (string_isnull(list)) return;
  AddJob(app, "", 100, NewRemoveRegistryJob(app, ShownTitle(title, list).c_str(), string_text_or_empty(list), flags));
}

void AddUnregisterRecordsJob(SetupApplication& app, const char* title) {
  const T_String list = ReadUninstallRecords(app, kRecordRegisterService);
  if (string_isnull(list)) return;
  AddJob(app, "", 100, NewUnregisterServerJob(app, ShownTitle(title, list).c_str(), string_text_or_empty(list)));
}

}  // namespace setup_ns
