#include "setup/processing.h"

#include "base/protocol.h"
#include "setup/run_outcome.h"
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

}  // namespace

bool ProcessJobs(SetupApplication& app, JobProgress& progress) {
  const ProtocolHeldOpen held;
  const int32_t count = CountJobs();
  ProtocolPrintInit("", "Begin processing #%d jobs\n", count);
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
    if (!job->Run(progress)) {
      ProtocolPrintError("", "jobs abort\n");
      SetRunOutcome(kExitFailed);
      return false;
    }
    if (progress.AbortRequested()) {
      ProtocolPrintWarn("", "User abort - jobs\n");
      SetRunOutcome(kExitCancelled);
      return false;
    }
    done += weight;
  }
  ProtocolPrintInit("", "End processing jobs\n");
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
