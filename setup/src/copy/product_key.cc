#include "setup/product_key.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/protocol.h"
#include "base/registry.h"
#include "setup/jobs.h"
#include "setup/pending_removal.h"
#include "setup/record_scope.h"
#include "setup/registration.h"
#include "setup/registry_text.h"
#include "setup/run_journal.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kMakerKey[] = "SOFTWARE\\Korval";
constexpr char kRecordsKey[] = "uninstall-path";
constexpr size_t kInstallPathSize = 2048;


bool UsableKeyPart(const char* part) { return *part != '\0' && strchr(part, '\\') == nullptr; }

// The entry stands in the list as a whole entry at its first occurrence.
bool IsRecorded(const std::string& list, const char* entry) {
  const size_t at = list.find(entry);
  if (at == std::string::npos) return false;
  const size_t end = at + strlen(entry);
  return (at == 0 || list[at - 1] == ';') && (end == list.size() || list[end] == ';');
}

bool WriteRecords(const T_String& key, const char* kind, const std::string& list) {
  NoteRegistryWrite(REGROOT_LOCAL_MACHINE, key.c_str(), kind);
  if (!IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), kind, list.c_str())) {
    ProtocolPrintError("", "IDL_RegisteryWriteDirectString %s\\%s: %s\n", key.c_str(), kind,
                       RegistryErrorText().c_str());
    return false;
  }
  return true;
}

// A list held by a record batch: read once, written when enough entries
// wait and when the batch ends.
struct BatchedList {
  T_String key;
  std::string kind;
  std::string list;
  // The list's entries, for the usual answer "not recorded yet" without a
  // search through a list that grows with every file.
  std::unordered_set<std::string> entries;
  size_t unsaved = 0;
};

// Entries a batch keeps before it writes: what a crash in the middle of a
// copy can cost the uninstall at most, per list.
constexpr size_t kBatchedEntries = 64;

// The batch of the running copy; the jobs run one after another on one
// thread.
struct RecordBatchState {
  int depth = 0;
  std::vector<std::unique_ptr<BatchedList>> lists;
};
RecordBatchState g_batch;

void AddEntries(BatchedList* batched, const std::string& list) {
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(';', start), list.size());
    batched->entries.insert(list.substr(start, end - start));
    start = end + 1;
  }
}

// The batch's list of that key and kind, read when the batch meets it first.
BatchedList* BatchedListOf(const T_String& key, const char* kind) {
  for (const auto& batched : g_batch.lists) {
    if (batched->kind == kind && IDL_StrCmpNoCase(batched->key.c_str(), key.c_str()) == 0) return batched.get();
  }
  auto batched = std::make_unique<BatchedList>();
  batched->key = key;
  batched->kind = kind;
  ReadWholeString(REGROOT_LOCAL_MACHINE, key.c_str(), kind, &batched->list);
  AddEntries(batched.get(), batched->list);
  g_batch.lists.push_back(std::move(batched));
  return g_batch.lists.back().get();
}

bool KeyMadeInBatch(const T_String& key) {
  for (const auto& batched : g_batch.lists) {
    if (IDL_StrCmpNoCase(batched->key.c_str(), key.c_str()) == 0) return true;
  }
  return false;
}

bool FlushBatch() {
  bool written = true;
  for (const auto& batched : g_batch.lists) {
    if (batched->unsaved == 0) continue;
    batched->unsaved = 0;
    written = WriteRecords(batched->key, batched->kind.c_str(), batched->list) && written;
  }
  return written;
}

// Appends the entry to the kind's list under the record key unless it
// stands there already as a whole entry; false (an error line) when the
// list cannot be written.
bool AppendRecord(const T_String& key, const char* kind, const char* entry) {
  if (g_batch.depth > 0) {
    BatchedList* batched = BatchedListOf(key, kind);
    if (batched->entries.count(entry) != 0 && IsRecorded(batched->list, entry)) return true;
    if (!batched->list.empty()) batched->list += ';';
    batched->list += entry;
    batched->entries.insert(entry);
    if (++batched->unsaved < kBatchedEntries) return true;
    batched->unsaved = 0;
    return WriteRecords(key, kind, batched->list);
  }
  std::string list;
  ReadWholeString(REGROOT_LOCAL_MACHINE, key.c_str(), kind, &list);
  if (IsRecorded(list, entry)) return true;
  if (!list.empty()) list += ';';
  list += entry;
  return WriteRecords(key, kind, list);
}

// Files that wait for the next restart keep the product findable until then.
bool RemoveWithJob(SetupApplication& app) {
  T_String key;
  if (MakeProductKeyPath(app, &key) && DeferKeyRemoval(key.c_str())) return true;
  return RemoveSoftwareItem(app);
}
bool WriteWithJob(SetupApplication& app) { return WriteSoftwareItem(app); }

}  // namespace

bool MakeProductKeyPath(SetupApplication&, T_String* path) {
  const T_String name = GetVariableAnsi(kVarProductName);
  const T_String version = GetVariableAnsi(kVarPathVersion);
  if (!UsableKeyPart(name.c_str()) || !UsableKeyPart(version.c_str())) {
    ProtocolPrintError("", "Refused product key: name %#s, path version %#s\n", name.c_str(), version.c_str());
    return false;
  }
  *path = T_String(kMakerKey, kCodePageSystem);
  path->AddPart(name.c_str());
  path->AddPart(version.c_str());
  return true;
}

bool UninstallKeyPath(SetupApplication& app, T_String* path) {
  if (!MakeProductKeyPath(app, path)) return false;
  path->AddPart(kRecordsKey);
  return true;
}

bool WriteSoftwareItem(SetupApplication& app) {
  T_String key;
  if (!MakeProductKeyPath(app, &key)) return false;
  KeepKeyFromPendingRemoval(key.c_str());
  NoteRegistryWrite(REGROOT_LOCAL_MACHINE, key.c_str(), "path");
  if (!IDL_RegisteryMakeDir(REGROOT_LOCAL_MACHINE, key.c_str())) {
    ProtocolPrintError("", "IDL_RegisteryMakeDir %s: %s\n", key.c_str(), RegistryErrorText().c_str());
    return false;
  }
  const T_String folder = GetVariableAnsi(kVarDstEnterAppPath);
  if (!IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), "path", folder.c_str())) {
    ProtocolPrintError("", "IDL_RegisteryWriteDirectString %s\\path: %s\n", key.c_str(), RegistryErrorText().c_str());
    return false;
  }
  return true;
}

bool ReadInstallPath(SetupApplication& app, T_String* folder) {
  T_String key;
  if (!MakeProductKeyPath(app, &key)) return false;
  char path[kInstallPathSize];
  if (!IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, key.c_str(), "path", path, sizeof(path)) || path[0] == '\0')
    return false;
  *folder = T_String(path, kCodePageSystem);
  return true;
}

bool RemoveSoftwareItem(SetupApplication& app) {
  T_String key;
  if (MakeProductKeyPath(app, &key)) IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, key.c_str(), 1);
  return true;
}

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
  NoteRegistryWrite(REGROOT_LOCAL_MACHINE, key.c_str(), nullptr, true);
  const bool made = g_batch.depth > 0 && KeyMadeInBatch(key);
  if (!made && IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, key.c_str(), nullptr) == 0 &&
      !IDL_RegisteryMakeDir(REGROOT_LOCAL_MACHINE, key.c_str())) {
    ProtocolPrintError("", "IDL_RegisteryMakeDir %s: %s\n", key.c_str(), RegistryErrorText().c_str());
    return false;
  }
  if (!AppendRecord(key, kind, entry)) return false;
  // The folder a file was put in (or a library registered from) is a place
  // the install deployed to; an entry an earlier setup recorded gets it too.
  if (strcmp(kind, kRecordCopy) == 0 || strcmp(kind, kRecordRegisterService) == 0) {
    const std::string place = PlaceOfEntry(entry);
    if (!place.empty()) return AppendRecord(key, kRecordCopyPlace, place.c_str());
  }
  return true;
}

UninstallRecordBatch::UninstallRecordBatch() { ++g_batch.depth; }

UninstallRecordBatch::~UninstallRecordBatch() {
  FlushBatch();
  if (--g_batch.depth == 0) g_batch.lists.clear();
}

T_String ReadUninstallRecords(SetupApplication& app, const char* kind) {
  // What a batch keeps is part of the lists already.
  FlushBatch();
  T_String key;
  std::string list;
  if (!UninstallKeyPath(app, &key) || !ReadWholeString(REGROOT_LOCAL_MACHINE, key.c_str(), kind, &list))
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
  std::string shown = std::string(title != nullptr ? title : "") + list.c_str();
  for (size_t at = shown.find(';', strlen(title != nullptr ? title : "")); at != std::string::npos;
       at = shown.find(';', at))
    shown[at] = '\n';
  return shown;
}

}  // namespace

namespace {

RecordScope ScopeOfInstalledProduct(SetupApplication& app) {
  T_String folder;
  if (!ReadInstallPath(app, &folder)) folder = T_String("", kCodePageSystem);
  return InstalledScope(app, folder.c_str());
}

// The kind's list with what lies outside the installed product refused.
// Unset when the kind has no records.
T_String ConfinedRecords(SetupApplication& app, const char* kind) {
  const T_String list = ReadUninstallRecords(app, kind);
  if (string_isnull(list)) return list;
  const std::string confined = ConfineRecordList(ScopeOfInstalledProduct(app), kind, list.c_str());
  return T_String(confined.c_str(), kCodePageSystem);
}

// The progress of one of `count` removals run in turn as one job.
class ItemProgress final : public JobProgress {
 public:
  ItemProgress(JobProgress& outer, size_t index, size_t count)
      : outer_(outer), index_(static_cast<double>(index)), count_(static_cast<double>(count)) {}
  void Fraction(double fraction) override { outer_.Fraction((index_ + fraction) / count_); }
  void Step(int32_t index, int32_t count) override {
    if (count > 0) Fraction(static_cast<double>(index) / count);
  }
  void Begin(int32_t, int32_t, int32_t) override {}
  bool AbortRequested() override { return outer_.AbortRequested(); }
  void ShowText(const T_String& text) override { outer_.ShowText(text); }

 private:
  JobProgress& outer_;
  double index_;
  double count_;
};

// An uninstall's removal of files and folders, whose paths are found as it
// runs, with the protocol every run collected spared. Each path is removed
// whole as one unsplit path: a folder holding the protocol gives way to
// what it holds, whatever its names.
class SparingRemoveJob final : public SetupJob {
 public:
  using Paths = std::function<std::vector<std::string>()>;
  SparingRemoveJob(SetupApplication& app, SetupJobHolder shown, Paths paths)
      : app_(app), shown_(std::move(shown)), paths_(std::move(paths)) {}

  void Title(T_String* out) override { shown_->Title(out); }
  int32_t Weight() override { return shown_->Weight(); }
  bool Run(JobProgress& progress) override {
    const std::vector<std::string> paths = SpareCollectedProtocol(paths_());
    for (size_t i = 0; i < paths.size(); ++i) {
      ItemProgress item(progress, i, paths.size());
      SetupJobHolder job = NewRemovePathJob(app_, "", paths[i].c_str(), 1, nullptr);
      if (job && !job->Run(item)) return false;
    }
    return true;
  }

 private:
  SetupApplication& app_;
  SetupJobHolder shown_;
  Paths paths_;
};

}  // namespace

void AddRemoveCopyRecordsJob(SetupApplication& app, const char* title) {
  const T_String list = ConfinedRecords(app, kRecordCopy);
  if (*list.c_str() == '\0') return;
  // Each record is checked again as the job runs: a link planted below a
  // place while the wizard waited would carry an entry out of it.
  const std::string records = list.c_str();
  AddJob(app, "", 99,
         SetupJobHolder(new SparingRemoveJob(
             app, NewRemoveFilesJob(app, ShownTitle(title, list).c_str(), records.c_str(), 1, nullptr),
             [records, scope = ScopeOfInstalledProduct(app)] {
               return SplitList(ConfineRecordList(scope, kRecordCopy, records.c_str()).c_str());
             })));
}

SetupJobHolder NewInstallFolderRemoveJob(SetupApplication& app, const char* title) {
  SetupJobHolder shown = NewRemovePathJob(app, title, "%k19", 10, nullptr);
  if (!shown) return shown;
  return SetupJobHolder(new SparingRemoveJob(app, std::move(shown), [] {
    return std::vector<std::string>{ExpandAnsi("%k19").c_str()};
  }));
}

void AddRemoveRegistryRecordsJob(SetupApplication& app, const char* title, const char* kind, uint32_t flags) {
  const T_String list = ConfinedRecords(app, kind);
  if (string_isnull(list)) return;
  AddJob(app, "", 100, NewRemoveRegistryJob(app, ShownTitle(title, list).c_str(), list.c_str(), flags));
}

void AddUnregisterRecordsJob(SetupApplication& app, const char* title) {
  const T_String list = ConfinedRecords(app, kRecordRegisterService);
  if (string_isnull(list)) return;
  AddJob(app, "", 100, NewUnregisterServerJob(app, ShownTitle(title, list).c_str(), list.c_str()));
}

}  // namespace setup_ns
