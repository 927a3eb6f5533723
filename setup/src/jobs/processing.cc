#include "setup/processing.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/pending_removal.h"
#include "setup/product_key.h"
#include "setup/run_journal.h"
#include "setup/run_outcome.h"
#include "setup/uninstall_entry.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

T_String Utf8Text(const char* text) { return T_String(text, kCodePageUtf8); }

// A pass writes a few lines for every file it copies: the protocol stays
// open for the pass instead of being opened and closed for each line.
class ProtocolHeldOpen {
 public:
  ProtocolHeldOpen() { ProtocolHoldOpen(TheProtocol(), true); }
  ~ProtocolHeldOpen() { ProtocolHoldOpen(TheProtocol(), false); }
  ProtocolHeldOpen(const ProtocolHeldOpen&) = delete;
  ProtocolHeldOpen& operator=(const ProtocolHeldOpen&) = delete;
};

// What lets the user remove what a failed run could not take back: the
// installed uninstaller with its settings, the product key with its records
// and the Add/Remove Programs entry. Those go last, and only once all else
// went.
class Removability {
 public:
  explicit Removability(SetupApplication& app) {
    const std::string folder = ExpandAnsi(VarRef(kVarDstEnterAppPath).c_str()).c_str();
    install_folder_ = FoldedPath(folder);
    files_[0] = FoldedPath(ExpandAnsi(VarRef(kVarUninstallerPath).c_str()).c_str());
    files_[1] = folder.empty() ? std::string() : FoldedPath(JoinPath(folder, "ops.txt"));
    T_String key;
    if (MakeProductKeyPath(app, &key)) keys_[0] = FoldedPath(key.c_str());
    if (UninstallEntryKey(&key)) keys_[1] = FoldedPath(key.c_str());
  }

  bool Holds(const NotedChange& change) const {
    const std::string path = FoldedPath(change.path);
    switch (change.kind) {
      case ChangeKind::kFile:
        return path == files_[0] || path == files_[1];
      case ChangeKind::kFolder:
        return IsAtOrBelow(files_[0], path) || IsAtOrBelow(files_[1], path);
      case ChangeKind::kRegistryKey:
      case ChangeKind::kRegistryValue:
        if (change.root != REGROOT_LOCAL_MACHINE) return false;
        for (const std::string& key : keys_)
          if (IsAtOrBelow(path, key) || IsAtOrBelow(key, path)) return true;
        return false;
      case ChangeKind::kOther:
        return false;
    }
    return false;
  }
  const std::string& install_folder() const { return install_folder_; }

 private:
  std::string install_folder_;
  std::vector<std::string> files_ = std::vector<std::string>(2);
  std::string keys_[2];
};

// A failed run takes back what it made; what cannot go is named and left
// for the uninstaller, which then must be findable.
void TakeBackFailedRun(SetupApplication& app) {
  ProtocolPrintWarn("", "Taking back what this run changed\n");
  const Removability removability(app);
  const auto keep = [&](const NotedChange& change) { return removability.Holds(change); };
  if (TakeBackNotedChanges(keep) == 0 && TakeBackNotedChanges(nullptr) == 0) {
    ProtocolPrint("", "Everything this run changed is taken back\n");
    CloseRunJournal();
    return;
  }
  // The uninstaller removes the install folder whole and what its records
  // name: the rest that stayed is recorded for it.
  const std::string uninstaller = ExpandAnsi(VarRef(kVarUninstallerPath).c_str()).c_str();
  if (GetFileAttributesA(uninstaller.c_str()) == INVALID_FILE_ATTRIBUTES || !WriteSoftwareItem(app) ||
      !WriteUninstallEntry(app)) {
    ProtocolPrintError("", "Not everything could be taken back, and no uninstaller can remove it\n");
    CloseRunJournal();
    return;
  }
  for (const NotedChange& change : NotedChanges()) {
    if ((change.kind != ChangeKind::kFile && change.kind != ChangeKind::kFolder) || removability.Holds(change) ||
        IsAtOrBelow(FoldedPath(change.path), removability.install_folder()))
      continue;
    AddUninstall(app, kRecordCopy, change.path.c_str());
  }
  ProtocolPrintWarn("", "Not everything could be taken back: the installed uninstaller %#s removes the rest\n",
                    uninstaller.c_str());
  CloseRunJournal();
}

}  // namespace

bool ProcessJobs(SetupApplication& app, JobProgress& progress) {
  const ProtocolHeldOpen held;
  const int32_t count = CountJobs();
  ProtocolPrintInit("", "Begin processing #%d jobs\n", count);
  // An uninstall goes as far as it can; any other run that fails takes
  // back what it made.
  const bool journal = VariableNumber(kVarDoModify) != 0 && VariableNumber(kVarInstallMode) != kModeUninstall;
  if (journal) {
    if (!IsRunJournalOpen()) OpenRunJournal();
    ReadPendingRemovals();
  }
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += GetJob(app, i)->Weight();
  int32_t done = 0;
  for (int32_t i = 0; i < count; ++i) {
    SetupJob* job = GetJob(app, i);
    const int32_t weight = job->Weight();
    progress.Begin(done, total, weight);
    T_String title;
    job->Title(&title);
    ProtocolPrintInit("", "Job %d): %s\n", i + 1, title.c_str());
    const bool ran = job->Run(progress);
    // A job that polls the progress (the copy) stops when the user chose to
    // abort, and the abort is sticky: asked again, the progress says so
    // without a question. Such a stop, like an abort between jobs, is the
    // user's end of the run, not a failure; either way what the run changed
    // is taken back.
    const bool aborted = progress.AbortRequested();
    if (!ran || aborted) {
      if (aborted) {
        ProtocolPrintWarn("", "User abort - jobs\n");
      } else {
        ProtocolPrintError("", "jobs abort\n");
      }
      if (journal) TakeBackFailedRun(app);
      SetRunOutcome(aborted ? kExitCancelled : kExitFailed);
      return false;
    }
    done += weight;
  }
  ProtocolPrintInit("", "End processing jobs\n");
  CloseRunJournal();
  SetRunOutcome(kExitDone);
  return true;
}

void ListJobs(SetupApplication& app, T_String* page_list, T_String* protocol_list) {
  const char* head = VariableNumber(kVarDoModify) == 0 ? "###### DRY ######\n" : "";
  *page_list = Utf8Text(head);
  *protocol_list = Utf8Text(head);
  int32_t shown = 0;
  for (int32_t position = 1; position <= CountJobs(); ++position) {
    T_String title;
    GetJob(app, position - 1)->Title(&title);
    const char* text = title.c_str();
    if (*text == '\0') continue;
    if (*text != '@') page_list->AppendFormat("%d) %s\n", ++shown, text);
    protocol_list->AppendFormat("%d) %s\n", position, text);
  }
}

void LogJobList(SetupApplication& app) {
  T_String page_list;
  T_String protocol_list;
  ListJobs(app, &page_list, &protocol_list);
  ProtocolPrintInit("", "List of Jobs:\n%s\n", protocol_list.c_str());
}

}  // namespace setup_ns
