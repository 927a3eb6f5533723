// The job list: everything the setup changes on the machine is a job of one
// named, priority-ordered list.
//
// Building the list changes nothing, so the list can be shown, edited by the
// plug-in page, listed in a dry run and then run front to back. A job can
// describe itself (its title), say how much work it is (its weight) and run.
// A title that begins with '@' keeps the job out of the wizard's list. A name
// that holds '%' is a family name: the first '%' becomes "{N}" with N from
// one process-wide counter, so that a family can be removed at once.
//
// The list is one process-wide table of the setup's one thread, not a member
// of SetupApplication; the `app` that AddJob, RemoveJobByName and GetJob
// take is not used (application.h).
#ifndef SETUP_JOBS_H_
#define SETUP_JOBS_H_

#include <cstdint>

#include "base/objectholder.h"
#include "base/string.h"
#include "gui/gui_interface.h"
#include "setup/application.h"

namespace setup_ns {

// What a running job reports to, and asks, its display. Operations in a
// fixed order.
class JobProgress {
 public:
  JobProgress() = default;
  JobProgress(const JobProgress&) = delete;
  JobProgress& operator=(const JobProgress&) = delete;

  virtual ~JobProgress() = default;
  // The current job's own progress, 0 to 1.
  virtual void Fraction(double fraction) = 0;
  // The current job is at item `index` of `count`.
  virtual void Step(int32_t index, int32_t count) = 0;
  // A job starts: the weight done so far, the total weight, its weight.
  virtual void Begin(int32_t done, int32_t total, int32_t weight) = 0;
  virtual bool AbortRequested() = 0;
  virtual void Reserved5() {}
  // A status line.
  virtual void ShowText(const T_String& text) = 0;
};

// The progress that shows nothing and never asks to abort.
class SilentProgress final : public JobProgress {
 public:
  void Fraction(double) override {}
  void Step(int32_t, int32_t) override {}
  void Begin(int32_t, int32_t, int32_t) override {}
  bool AbortRequested() override { return false; }
  void ShowText(const T_String&) override {}
};

// A job. Operations in a fixed order: destroy, Title, Run, Weight.
class SetupJob : public intui_gui::IDC_DefaultPoolObject {
 public:
  SetupJob() = default;
  SetupJob(const SetupJob&) = delete;
  SetupJob& operator=(const SetupJob&) = delete;

  virtual ~SetupJob() = default;
  // The display text; the default leaves `out` alone.
  virtual void Title(T_String* out);
  // False stops the processing.
  virtual bool Run(JobProgress& progress);
  // The job's share of the progress bar.
  virtual int32_t Weight();

  // Destroys the job and gives its memory back to the default pool.
  void Dispose() { delete this; }
};

using SetupJobHolder = T_ObjectHolder<SetupJob>;

// Takes the job out of the holder and puts it in the list: before the first
// entry of a lower priority (descending priority, equal priorities in the
// order of adding). A family name gets its number; another non-empty name
// first replaces (destroys) the first entry of exactly that name. An empty
// holder adds nothing.
void AddJob(SetupApplication& app, const char* name, int32_t priority, SetupJobHolder job);
// AddJob when the holder holds a job, else RemoveJobByName when a name is
// given.
void AddOrRemoveJob(SetupApplication& app, const char* name, int32_t priority, SetupJobHolder job);
// A plain name destroys the first entry of exactly that name; a family name
// ("adobe-%") every entry of the family ("adobe-{1}", "adobe-{7}", ...).
void RemoveJobByName(SetupApplication& app, const char* name);
int32_t CountJobs();
// The job at a 0-based position; null out of range.
SetupJob* GetJob(SetupApplication& app, int32_t index);
// The entry's name at a position (as stored, family numbers included);
// null out of range.
const char* GetJobName(int32_t index);
int32_t GetJobPriority(int32_t index);
// Destroys every entry and the list.
void FreeJobList();

// Runs `function` (may be null) with the application. A job marked to skip
// dry runs only logs its run text there ("DRY: ..."); another one logs it
// and runs (the function then checks the dry run itself).
using JobFunction = bool (*)(SetupApplication& app);
SetupJobHolder NewCallbackJob(SetupApplication& app, const char* title, const char* run_text, JobFunction function,
                              int32_t weight, bool skip_in_dry_run);
// A job that only writes its run text.
SetupJobHolder NewInfoJob(SetupApplication& app, const char* title, const char* run_text);

// Writes a string value (key made when missing) under a root selector of
// the registry library. A failed write is logged with the registry's error
// text; the job still answers true (the processing goes on).
SetupJobHolder NewSetRegistryJob(SetupApplication& app, const char* title, int32_t root, const char* key,
                                 const char* value_name, const char* value, uint32_t flags);

// Registry flags of a remove job.
constexpr uint32_t kRemoveCurrentUser = 0x1000;  // else the machine
constexpr uint32_t kRemoveKeys = 0x0001;         // else values

// Deletes the files and folders of a ';'-separated list (folders with the
// file pattern, "" = all). Weighs the number of items, or the given weight
// when the list has at most one item and the weight is above 0. Empty
// holder for an empty list.
SetupJobHolder NewRemoveFilesJob(SetupApplication& app, const char* title, const char* paths, int32_t weight,
                                 const char* pattern);
// The same for one path that is never split at ';' (a folder whose name
// holds one).
SetupJobHolder NewRemovePathJob(SetupApplication& app, const char* title, const char* path, int32_t weight,
                                const char* pattern);
// Deletes registry keys (with their sub-keys) or values of a ';'-separated
// list, in the user's or the machine's hive by the flags above.
SetupJobHolder NewRemoveRegistryJob(SetupApplication& app, const char* title, const char* paths,
                                    uint32_t registry_flags);

// A status line: text variable `text_id` formatted with a path of the
// system code page.
void ShowPathText(JobProgress& progress, int32_t text_id, const char* path);

// Item `index` (0-based) of a ';'-separated list; empty past the end.
T_String ListItem(const char* list, int32_t index);

}  // namespace setup_ns

#endif  // SETUP_JOBS_H_
