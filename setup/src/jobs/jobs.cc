/*
 * Keeps the setup's jobs in one process-wide list, highest priority first, and builds ready-made
 * jobs that log a text, call a function, write a registry string or remove files and registry
 * entries. AddJob files a job by name and priority; the index getters then hand out entries in
 * list order until a removal or FreeJobList deletes them. The ready-made jobs store their texts
 * unexpanded and resolve variables, and the dry-run switch, when they run. Failed registry writes
 * and removals are logged and do not fail the job, so among these jobs only a callback can answer
 * false.
 */
#include "setup/jobs.h"

#include <cstring>
#include <string>

#include "base/doserror.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/pattern.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/pending_removal.h"
#include "setup/run_journal.h"
#include "setup/variables.h"

namespace setup_ns {

// The defaults make a job that does nothing and succeeds: *out stays as the caller passed it, and
// the weight of 0 adds nothing to the total.
void SetupJob::Title(T_String*) {}
bool SetupJob::Run(JobProgress&) { return true; }
int32_t SetupJob::Weight() { return 0; }

namespace {

struct JobEntry : intui_gui::IDC_DefaultPoolObject {
  JobEntry* previous = nullptr;
  JobEntry* next = nullptr;
  std::string name;
  SetupJobHolder job;
  int32_t priority = 0;
};

struct JobList : intui_gui::IDC_DefaultPoolObject {
  JobEntry* first = nullptr;
  JobEntry* last = nullptr;
  int32_t count = 0;
};

// Null until the first AddJob and again after FreeJobList. The getters take null as an empty list,
// but Unlink and InsertBefore need it set.
JobList* g_list = nullptr;
// Numbers the family names of every family, for the whole process.
int32_t g_family_counter = 0;

// At either end the list's own pointer moves instead of a neighbour's, so taking out the sole
// entry leaves first and last null. The entry is deleted here, so read its next before the call.
void Unlink(JobEntry* entry) {
  (entry->previous ? entry->previous->next : g_list->first) = entry->next;
  (entry->next ? entry->next->previous : g_list->last) = entry->previous;
  --g_list->count;
  delete entry;
}

// A null `before` means the tail. The entry's own links come first, because the neighbours are
// then reached through entry->previous.
void InsertBefore(JobEntry* entry, JobEntry* before) {
  entry->next = before;
  entry->previous = before ? before->previous : g_list->last;
  (entry->previous ? entry->previous->next : g_list->first) = entry;
  (before ? before->previous : g_list->last) = entry;
  ++g_list->count;
}

JobEntry* EntryAt(int32_t index) {
  if (g_list == nullptr || index < 0 || index >= g_list->count) return nullptr;
  JobEntry* entry = g_list->first;
  while (index-- > 0) entry = entry->next;
  return entry;
}

// "adobe-%" with its '%' replaced by `replacement`.
std::string ReplaceFirstPercent(const char* name, const std::string& replacement) {
  // `name` must hold a '%', which both callers check. Without one, find gives npos, at + 1 wraps
  // to 0 and the name would come out twice, around the replacement.
  std::string text = name;
  const size_t at = text.find('%');
  return text.substr(0, at) + replacement + text.substr(at + 1);
}

bool IsDryRun() { return VariableNumber(kVarDoModify) == 0; }


bool IsSet(const std::string& text) { return !text.empty(); }

// Copies its texts but keeps a reference to the application, which must outlive the job.
class CallbackJob final : public SetupJob {
 public:
  CallbackJob(const char* title, const char* run_text, JobFunction function, int32_t weight, bool skip_in_dry_run,
              SetupApplication& app)
      : app_(app),
        title_(title ? title : ""),
        run_text_(run_text ? run_text : ""),
        function_(function),
        weight_(weight),
        skip_in_dry_run_(skip_in_dry_run) {}

  void Title(T_String* out) override { *out = ExpandVariables(title_.c_str()); }
  int32_t Weight() override { return weight_; }
  bool Run(JobProgress&) override {
    const bool dry = IsDryRun();
    if (IsSet(run_text_)) {
      const T_String text = ExpandVariables(run_text_.c_str());
      ProtocolPrint("", dry ? "DRY: %s\n" : "%s\n", text.c_str());
    }
    // With skip_in_dry_run_ false the function is called in a dry run too and has to hold back its
    // own changes. Its answer becomes the job's.
    if (dry && skip_in_dry_run_) return true;
    return function_ != nullptr ? function_(app_) : true;
  }

 private:
  SetupApplication& app_;
  std::string title_;
  std::string run_text_;
  JobFunction function_;
  int32_t weight_;
  bool skip_in_dry_run_;
};

class SetRegistryJob final : public SetupJob {
 public:
  SetRegistryJob(const char* title, int32_t root, const char* key, const char* value_name, const char* value)
      : title_(title ? title : ""),
        root_(root),
        key_(key ? key : ""),
        value_name_(value_name ? value_name : ""),
        value_(value ? value : "") {}

  void Title(T_String* out) override { *out = ExpandVariables(title_.c_str()); }
  bool Run(JobProgress&) override;

 private:
  std::string title_;
  int32_t root_;
  std::string key_;
  std::string value_name_;
  std::string value_;
};

bool SetRegistryJob::Run(JobProgress&) {
  const T_String key = ExpandAnsi(key_.c_str());
  const T_String name = ExpandAnsi(value_name_.c_str());
  const T_String value = ExpandAnsi(value_.c_str());
  if (IsDryRun()) {
    ProtocolPrint("", "DRY: Set Registry: \"%s\\%s\"  <=  %#s\n", key.c_str(), name.c_str(), value.c_str());
    return true;
  }
  const char* value_name = *name.c_str() != '\0' ? name.c_str() : nullptr;
  // Noted before the write, so the note is there even if the write then fails. A dry run has
  // returned by now and leaves no note.
  NoteRegistryWrite(root_, key.c_str(), value_name);
  if (!IDL_RegisteryWriteDirectString(root_, key.c_str(), value_name, value.c_str())) {
    char reason[128];
    IDL_RegisteryErrorText(reason, sizeof(reason));
    ProtocolPrintError("", "Set Registry: \"%s\\%s\" failed: %s\n", key.c_str(), name.c_str(), reason);
  }
  return true;
}

enum RemoveKind { kRemoveFiles = 0, kRemoveRegistry = 1 };

class RemoveJob final : public SetupJob {
 public:
  RemoveJob(SetupApplication& app, RemoveKind kind, uint32_t registry_flags, const char* title, const char* paths,
            bool one_path, int32_t weight, const char* pattern)
      : app_(app),
        kind_(kind),
        registry_flags_(registry_flags),
        title_(title ? title : ""),
        paths_(paths ? paths : ""),
        one_path_(one_path),
        pattern_(pattern ? pattern : "") {
    // Done in the body because ItemCount needs paths_ and one_path_ set. The given weight counts
    // only for a list of at most one item: three paths with weight 7 weigh 3, one path with weight
    // 5 weighs 5, and one with weight 0 weighs 1. Run does not refresh it if variables change
    // later.
    const int32_t items = ItemCount();
    weight_ = items <= 1 && weight > 0 ? weight : items;
  }

  void Title(T_String* out) override;
  bool Run(JobProgress& progress) override;
  int32_t Weight() override { return weight_; }

 private:
  int32_t ItemCount() const;
  T_String Item(const T_String& expanded, int32_t index) const;
  void RemoveFileItem(JobProgress& progress, const char* path);
  void RemoveRegistryItem(JobProgress& progress, const char* path);

  SetupApplication& app_;
  RemoveKind kind_;
  uint32_t registry_flags_;
  std::string title_;
  std::string paths_;
  bool one_path_;
  std::string pattern_;
  int32_t weight_ = 0;
};

int32_t RemoveJob::ItemCount() const {
  const T_String expanded = ExpandAnsi(paths_.c_str());
  // An empty item ends the count just as it ends the loop in Run: "a;b;" gives 2, "a;;b" gives 1.
  int32_t count = 0;
  while (*Item(expanded, count).c_str() != '\0') ++count;
  return count;
}

T_String RemoveJob::Item(const T_String& expanded, int32_t index) const {
  // With one_path_ the whole text is item 0, even if it holds ';', and the empty item 1 ends the
  // callers' loops.
  if (!one_path_) return ListItem(expanded.c_str(), index);
  return T_String(index == 0 ? expanded.c_str() : "", kCodePageSystem);
}

void RemoveJob::Title(T_String* out) {
  *out = ExpandVariables(title_.c_str());
  if (IsSet(paths_)) {
    out->Append("\n\t");
    out->AppendString(ExpandVariables(paths_.c_str()));
  }
  if (IsSet(pattern_)) {
    out->Append("/");
    out->AppendString(ExpandVariables(pattern_.c_str()));
  }
}

bool RemoveJob::Run(JobProgress& progress) {
  const T_String expanded = ExpandAnsi(paths_.c_str());
  const int32_t count = ItemCount();
  for (int32_t index = 0;; ++index) {
    const T_String item = Item(expanded, index);
    if (*item.c_str() == '\0') break;
    // Reported before the removal, so three items show 0/3, 1/3 and 2/3.
    progress.Step(index, count);
    if (kind_ == kRemoveFiles) {
      RemoveFileItem(progress, item.c_str());
    } else {
      RemoveRegistryItem(progress, item.c_str());
    }
  }
  return true;
}

void RemoveJob::RemoveFileItem(JobProgress& progress, const char* path) {
  // A recorded path deeper than the narrow calls reach is still there.
  const DWORD attributes = AttributesAnyLength(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    ProtocolPrintWarn("", "%#s is not exists\n", path);
    return;
  }
  // Only the protocol shows "*" for an empty pattern; IDL_Delete gets null.
  const char* shown_pattern = IsSet(pattern_) ? pattern_.c_str() : "*";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    ShowPathText(progress, kVarTextDeleteDirectory, path);
    const char* pattern = IsSet(pattern_) ? pattern_.c_str() : nullptr;
    // The same callable makes the first try and is handed to FinishRemoval, so the delete
    // arguments stay the same. It holds bare pointers: path belongs to Run's current item and must
    // not be used after it.
    const auto remove = [path, pattern] { return IDL_Delete(path, 1, 1, 1, nullptr, pattern, nullptr) >= 0; };
    if (IsDryRun()) {
      ProtocolPrint("", "DRY: removedir_rekrusive %#s [%s]\n", path, shown_pattern);
    } else if (!remove()) {
      ProtocolPrintWarn("", "removedir_rekrusive %#s [%s]: %s\n", path, shown_pattern, IDL_IoErrText());
      FinishRemoval(app_, path, pattern, remove);
    }
    return;
  }
  ShowPathText(progress, kVarTextDeleteFile, path);
  // The pattern plays no part for a path that is itself a file: with "*.txt", a listed "a.dat" is
  // deleted all the same.
  const auto remove = [path] { return IDL_Delete(path, 0, 1, 0, nullptr, nullptr, nullptr) >= 0; };
  if (IsDryRun()) {
    ProtocolPrint("", "DRY: remove %#s\n", path);
  } else if (!remove()) {
    ProtocolPrintWarn("", "remove %#s: %s\n", path, IDL_IoErrText());
    FinishRemoval(app_, path, nullptr, remove);
  }
}

void RemoveJob::RemoveRegistryItem(JobProgress& progress, const char* path) {
  const int32_t root = (registry_flags_ & kRemoveCurrentUser) ? REGROOT_CURRENT_USER : REGROOT_LOCAL_MACHINE;
  char reason[128];
  if (registry_flags_ & kRemoveKeys) {
    ShowPathText(progress, kVarTextDeleteRegDir, path);
    if (IsDryRun()) {
      ProtocolPrint("", "DRY: IDL_RegisteryRemoveDir %#s\n", path);
    } else if (!IDL_RegisteryRemoveDir(root, path, 1)) {
      IDL_RegisteryErrorText(reason, sizeof(reason));
      ProtocolPrintWarn("", "IDL_RegisteryRemoveDir %#s: %s\n", path, reason);
    }
    return;
  }
  ShowPathText(progress, kVarTextDeleteRegKey, path);
  // Without kRemoveKeys the last part of the path names a value and the rest its key, so
  // "Software\App\other" means the value "other". IDL_PathPart has to point into path itself,
  // since the difference of the pointers is the key's length.
  std::string key = path;
  const std::string name = IDL_FilePart(path);
  key.resize(static_cast<size_t>(IDL_PathPart(path) - path));
  if (IsDryRun()) {
    ProtocolPrint("", "DRY: IDL_RegisteryRemoveValue %#s\n", path);
  } else if (!IDL_RegisteryRemoveValue(root, key.c_str(), name.c_str())) {
    IDL_RegisteryErrorText(reason, sizeof(reason));
    ProtocolPrintWarn("", "IDL_RegisteryRemoveValue %#s: %s\n", path, reason);
  }
}

template <class Job, class... Args>
SetupJobHolder MakeJob(Args&&... args) {
  return SetupJobHolder(new Job(static_cast<Args&&>(args)...));
}

}  // namespace

void ShowPathText(JobProgress& progress, int32_t text_id, const char* path) {
  T_String utf8;
  utf8.AssignConverted(path, kCodePageSystem, kCodePageUtf8);
  progress.ShowText(FormatVariableText(text_id, utf8.c_str()));
}

// For "a;b;c" and index 1 the loop steps past the first ';' and the copy stops before the second,
// giving "b". A null list, an index past the end and an empty item all give "", so a caller cannot
// tell them apart.
T_String ListItem(const char* list, int32_t index) {
  const char* at = list != nullptr ? list : "";
  for (; index > 0 && at != nullptr; --index) {
    at = strchr(at, ';');
    if (at != nullptr) ++at;
  }
  if (at == nullptr) return T_String("", kCodePageSystem);
  const char* end = strchr(at, ';');
  const std::string item = end != nullptr ? std::string(at, static_cast<size_t>(end - at)) : std::string(at);
  return T_String(item.c_str(), kCodePageSystem);
}

// An empty holder is ignored, so the result of a factory that made no job can be passed straight
// in.
void AddJob(SetupApplication&, const char* name, int32_t priority, SetupJobHolder job) {
  if (!job) return;
  if (g_list == nullptr) g_list = new JobList();
  if (g_list == nullptr) return;
  auto* entry = new JobEntry();
  if (entry == nullptr) return;
  const char* given = name != nullptr ? name : "";
  if (strchr(given, '%') != nullptr) {
    // All families share the counter: "a-%", "b-%" and "a-%" in turn can become a-{1}, b-{2} and
    // a-{3}. Such a name replaces no earlier job.
    entry->name = ReplaceFirstPercent(given, "{" + std::to_string(++g_family_counter) + "}");
  } else {
    // Copied before the old entry is unlinked, because `given` may point into that very entry if
    // it came from GetJobName.
    entry->name = given;
    if (*given != '\0') {
      for (JobEntry* old = g_list->first; old != nullptr; old = old->next) {
        if (old->name == given) {
          Unlink(old);
          break;
        }
      }
    }
  }
  entry->job = std::move(job);
  entry->priority = priority;
  // Equal priorities are passed too, so they keep the order in which they were added: a 0 added to
  // 5, 0, -1 lands before the -1. A replacement is placed by its own priority, not where the old
  // job stood.
  JobEntry* before = g_list->first;
  while (before != nullptr && before->priority >= priority) before = before->next;
  InsertBefore(entry, before);
}

// An empty holder means the job is no longer wanted. A remove factory given empty paths returns
// one, which then takes out the job added earlier under that name.
void AddOrRemoveJob(SetupApplication& app, const char* name, int32_t priority, SetupJobHolder job) {
  if (job) {
    AddJob(app, name, priority, std::move(job));
  } else if (name != nullptr && *name != '\0') {
    RemoveJobByName(app, name);
  }
}

void RemoveJobByName(SetupApplication&, const char* name) {
  if (g_list == nullptr || name == nullptr || *name == '\0') return;
  if (strchr(name, '%') == nullptr) {
    for (JobEntry* entry = g_list->first; entry != nullptr; entry = entry->next) {
      if (entry->name == name) {
        Unlink(entry);
        return;
      }
    }
    return;
  }
  // "a-%" becomes the pattern "a-{[0-9]*}" for the numbered names AddJob gave out, so a whole
  // family goes at once; the branch above takes one exact name.
  const std::string family = ReplaceFirstPercent(name, "{[0-9]*}");
  for (JobEntry* entry = g_list->first; entry != nullptr;) {
    JobEntry* next = entry->next;
    if (IDL_MatchPatternList(family.c_str(), entry->name.c_str(), kPatternWholeText)) Unlink(entry);
    entry = next;
  }
}

int32_t CountJobs() { return g_list != nullptr ? g_list->count : 0; }

// The list keeps the job. The pointer must not be used once the entry is removed or replaced.
SetupJob* GetJob(SetupApplication&, int32_t index) {
  JobEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->job.Get() : nullptr;
}

const char* GetJobName(int32_t index) {
  JobEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->name.c_str() : nullptr;
}

// An index out of range gives 0, which can also be a real priority, so compare the index with
// CountJobs first.
int32_t GetJobPriority(int32_t index) {
  JobEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->priority : 0;
}

// The family counter is not set back, so later family members get new numbers.
void FreeJobList() {
  if (g_list == nullptr) return;
  while (g_list->first != nullptr) Unlink(g_list->first);
  delete g_list;
  g_list = nullptr;
}

SetupJobHolder NewCallbackJob(SetupApplication& app, const char* title, const char* run_text, JobFunction function,
                              int32_t weight, bool skip_in_dry_run) {
  return MakeJob<CallbackJob>(title, run_text, function, weight, skip_in_dry_run, app);
}

SetupJobHolder NewInfoJob(SetupApplication& app, const char* title, const char* run_text) {
  return NewCallbackJob(app, title, run_text, nullptr, 0, true);
}

SetupJobHolder NewSetRegistryJob(SetupApplication&, const char* title, int32_t root, const char* key,
                                 const char* value_name, const char* value, uint32_t) {
  return MakeJob<SetRegistryJob>(title, root, key, value_name, value);
}

SetupJobHolder NewRemoveFilesJob(SetupApplication& app, const char* title, const char* paths, int32_t weight,
                                 const char* pattern) {
  // The check sees the unexpanded text. A variable that expands to nothing still makes a job,
  // whose Run finds no item and succeeds.
  if (paths == nullptr || *paths == '\0') return {};
  return MakeJob<RemoveJob>(app, kRemoveFiles, 0u, title, paths, false, weight, pattern);
}

SetupJobHolder NewRemovePathJob(SetupApplication& app, const char* title, const char* path, int32_t weight,
                                const char* pattern) {
  if (path == nullptr || *path == '\0') return {};
  return MakeJob<RemoveJob>(app, kRemoveFiles, 0u, title, path, true, weight, pattern);
}

SetupJobHolder NewRemoveRegistryJob(SetupApplication& app, const char* title, const char* paths,
                                    uint32_t registry_flags) {
  if (paths == nullptr || *paths == '\0') return {};
  // The weight of 1 only tells when the list expands to nothing; otherwise the number of items
  // gives the same or a higher weight.
  return MakeJob<RemoveJob>(app, kRemoveRegistry, registry_flags, title, paths, false, 1, nullptr);
}

}  // namespace setup_ns
