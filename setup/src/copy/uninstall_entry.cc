/*
 * Writes, looks up and removes the product's entry under the machine-wide Uninstall key of
 * Windows, and offers the writing and the removal as jobs. Each of these steps first has the key
 * built from a variable, and a refused name ends it there: writing fails, the lookup answers no,
 * and removal still reports success. Values go through one writer object, which notes each write
 * beforehand and remembers whether a required one failed.
 */
#include "setup/uninstall_entry.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "base/format.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "base/timeutil.h"
#include "setup/jobs.h"
#include "setup/pending_removal.h"
#include "setup/registry_text.h"
#include "setup/run_journal.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kSeconds1601To1970 = 11644473600LL;


// Writes the entry's values, each failure logged; counts the failures of
// the values that the entry cannot do without.
class EntryWriter {
 public:
  // Only the pointer is kept, so the key text must outlive the writer and stay unchanged.
  explicit EntryWriter(const char* key) : key_(key) {}

  // The write is noted before it is tried, so the note exists even when the write then fails.
  void Text(const char* name, const char* text, bool required = false) {
    NoteRegistryWrite(REGROOT_LOCAL_MACHINE, key_, name);
    Check(IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key_, name, text), name, required);
  }
  // Numbers are never required: a failure is logged but does not change RequiredWritten.
  void Number(const char* name, int32_t value) {
    NoteRegistryWrite(REGROOT_LOCAL_MACHINE, key_, name);
    Check(IDL_RegisteryWriteDirectNumber(REGROOT_LOCAL_MACHINE, key_, name, value), name, false);
  }
  bool RequiredWritten() const { return required_failures_ == 0; }

 private:
  void Check(int32_t written, const char* name, bool required) {
    if (written) return;
    ProtocolPrintError("", "IDL_RegisteryWriteDirectString %s\\%s: %s\n", key_, name, RegistryErrorText().c_str());
    if (required) ++required_failures_;
  }

  const char* key_;
  int required_failures_ = 0;
};

struct VersionParts {
  int major = 0, minor = 0, build = 0, revision = 0;
};

// Parts that are not reached stay 0, because sscanf stops at the first mismatch: "2.5" gives 2, 5,
// 0, 0. Null reads like an empty text and gives four zeros.
VersionParts ParseVersion(const char* text) {
  VersionParts parts;
  sscanf(text != nullptr ? text : "", "%d.%d.%d.%d", &parts.major, &parts.minor, &parts.build, &parts.revision);
  return parts;
}

bool WriteWithJob(SetupApplication& app) { return WriteUninstallEntry(app); }
// Files that wait for the next restart keep the entry until then: the user
// still finds the product where it can be uninstalled.
bool RemoveWithJob(SetupApplication& app) {
  // A deferred removal counts as success and leaves the key in place. A refused name skips the
  // deferral and ends in RemoveUninstallEntry, which returns true without touching the registry.
  T_String key;
  if (UninstallEntryKey(&key) && DeferKeyRemoval(key.c_str())) return true;
  return RemoveUninstallEntry(app);
}

}  // namespace

// The name must be one key directly below the root. An empty name could leave the shared root
// itself as the key, which RemoveUninstallEntry would then delete, and a backslash would reach
// into a deeper key. On refusal *key stays untouched.
bool UninstallEntryKey(T_String* key) {
  const T_String name = GetVariableAnsi(kVarRegProductName);
  if (*name.c_str() == '\0' || strchr(name.c_str(), '\\') != nullptr) {
    ProtocolPrintError("", "Refused uninstall entry %#s\n", name.c_str());
    return false;
  }
  *key = T_String(kUninstallRoot, kCodePageSystem);
  key->AddPart(name.c_str());
  return true;
}

// One byte for each part, major highest: "3.2.1" gives 0x03020100. This holds for parts from 0 to
// 255.
uint32_t PackedVersion(const char* version) {
  const VersionParts parts = ParseVersion(version);
  uint32_t packed = static_cast<uint32_t>(parts.major);
  packed = (packed << 8) | static_cast<uint32_t>(parts.minor);
  packed = (packed << 8) | static_cast<uint32_t>(parts.build);
  packed = (packed << 8) | static_cast<uint32_t>(parts.revision);
  return packed;
}

// False means a refused name, a key that could not be created, or a failed DisplayName or
// UninstallString. Other failed values only show in the protocol.
bool WriteUninstallEntry(SetupApplication&) {
  T_String key;
  if (!UninstallEntryKey(&key)) return false;
  KeepKeyFromPendingRemoval(key.c_str());
  NoteRegistryWrite(REGROOT_LOCAL_MACHINE, key.c_str(), nullptr, true);
  if (!IDL_RegisteryMakeDir(REGROOT_LOCAL_MACHINE, key.c_str())) {
    ProtocolPrintError("", "IDL_RegisteryMakeDir %s: %s\n", key.c_str(), RegistryErrorText().c_str());
    return false;
  }
  const T_String program = GetVariableAnsi(kVarUninstallerPath);
  const T_String version = GetVariableAnsi(kVarProductVersion);
  const VersionParts parts = ParseVersion(version.c_str());
  // Shared by all the formatted values below, so each must be written before the next one is
  // formatted.
  char text[2048 + 64];

  EntryWriter entry(key.c_str());
  entry.Text("DisplayName", GetVariableAnsi(kVarSysProductName).c_str(), true);
  FormatStringN(text, sizeof(text), "%#s %s", program.c_str(), GetVariableAnsi(kVarUninstallOption).c_str());
  entry.Text("UninstallString", text, true);
  entry.Text("UninstallPath", program.c_str());
  entry.Text("DisplayIcon", program.c_str());
  entry.Text("InstallLocation", GetVariableAnsi(kVarDstAppPath).c_str());
  entry.Text("Publisher", "Korval GmbH");
  entry.Text("Contact", GetVariableAnsi(kVarSupportMail).c_str());
  entry.Text("HelpLink", GetVariableAnsi(kVarHomePage).c_str());
  entry.Text("DisplayVersion", version.c_str());
  entry.Number("VersionMajor", parts.major);
  entry.Number("VersionMinor", parts.minor);
  entry.Number("Version", static_cast<int32_t>(PackedVersion(version.c_str())));
  // A new GUID on each write, so ProductCode does not stay the same when the entry is written
  // again.
  GUID guid = {};
  CoCreateGuid(&guid);
  FormatStringN(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  entry.Text("ProductCode", text);
  FormatStringN(text, sizeof(text), "%Ld", IDL_LocalTimeSeconds() + kSeconds1601To1970);
  entry.Text("ProductID", text);
  SYSTEMTIME today;
  GetLocalTime(&today);
  // Year, month and day without separators: 5 March 2024 becomes 20240305.
  FormatStringN(text, sizeof(text), "%04d%02d%02d", today.wYear, today.wMonth, today.wDay);
  entry.Text("InstallDate", text);
  if (VariableText(kVarServicePackPage) != nullptr)
    entry.Text("URLUpdateInfo", GetVariableAnsi(kVarServicePackPage).c_str());
  return entry.RequiredWritten();
}

// The result of the registry call is ignored, so an entry that is already gone does not fail the
// uninstall.
bool RemoveUninstallEntry(SetupApplication&) {
  T_String key;
  if (UninstallEntryKey(&key)) IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, key.c_str(), 1);
  return true;
}

// Asks for a value and not just the key, so a key left without its DisplayName does not count as
// an entry.
bool HasUninstallEntry(SetupApplication&) {
  T_String key;
  return UninstallEntryKey(&key) && IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, key.c_str(), "DisplayName") != 0;
}

void AddAppInstallJob(SetupApplication& app, const char* title) {
  AddJob(app, "", 1, NewCallbackJob(app, title, "Registry_AddAppInstall", WriteWithJob, 1, true));
}

// Runs RemoveWithJob and not RemoveUninstallEntry directly, so that the entry can outlast files
// waiting for a restart.
void AddRemAppInstallJob(SetupApplication& app, const char* title) {
  AddJob(app, "", 0, NewCallbackJob(app, title, "Registry_RemAppInstall", RemoveWithJob, 1, true));
}

}  // namespace setup_ns
