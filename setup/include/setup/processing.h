// Running the job list, and listing it for the wizard and the protocol.
//
// One pass from front to back serves the processing page and the silent
// run alike; in a dry run the jobs only write what they would do.
#ifndef SETUP_PROCESSING_H_
#define SETUP_PROCESSING_H_

#include "base/string.h"
#include "setup/application.h"
#include "setup/jobs.h"

namespace setup_ns {

// Runs the whole list: true when every job succeeded and no abort was
// asked. A job that fails ends the pass ("jobs abort"); an abort is asked
// only between jobs ("User abort - jobs").
bool ProcessJobs(SetupApplication& app, JobProgress& progress);

// The numbered titles: the page list without empty titles and titles that
// begin with '@' (numbered anew), the protocol list with every non-empty
// title under its position. Both UTF-8; a dry run begins both with
// "###### DRY ######".
void ListJobs(SetupApplication& app, T_String* page_list, T_String* protocol_list);
// Writes the protocol list.
void LogJobList(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_PROCESSING_H_
