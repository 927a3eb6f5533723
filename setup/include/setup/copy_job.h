// The copy job: puts the product's files on the machine (a folder tree with
// a pattern, one file, or only a destination folder) and records what it made
// so that the uninstaller can take it away again.
//
// The per-file rule decides whether an existing file is replaced: by the
// maker's "$VER:" versions, by modification time, or never.
#ifndef SETUP_COPY_JOB_H_
#define SETUP_COPY_JOB_H_

#include <cstddef>
#include <cstdint>

#include "setup/application.h"
#include "setup/jobs.h"

namespace setup_ns {

// Flag bits of a copy job.
enum CopyFlags : uint32_t {
  kCopyTree = 0x0001,          // the source is a folder walked into the destination folder
  kCopyVersionCheck = 0x0002,  // compare "$VER:" versions
  kCopyRecord = 0x0004,        // record every copied file (and a created top folder)
  kCopyNeverOverwrite = 0x0008,
  kCopyDateCheck = 0x0010,     // compare modification times (also the version check's fallback)
  kCopyRecordFirst = 0x0020,   // record only the first copied item
  kCopyReplaceOnly = 0x0040,   // copy only over an existing file
  kCopyKeepUndo = 0x4000,      // keep the replaced file when undo records are on
};

class CopyJob;

SetupJobHolder NewCopyJob(SetupApplication& app, const char* title, const char* source, const char* destination,
                          uint32_t flags, const char* pattern, int32_t weight);
// The per-file rule; `job` must come from NewCopyJob.
bool CopyFileWithVersionCheck(SetupJob& job, const char* source, const char* destination);

// The longest paths that the copy jobs of the list make below the install
// folder (variable 19, whatever reference a job's destination takes to it),
// relative to it, counted in the UTF-16 units the system counts: every
// folder of a copied tree (the copy makes each), every file its pattern
// takes from the source as it stands, a single file copied there. 0 where
// no job makes one.
struct InstallDepth {
  size_t file = 0;
  size_t folder = 0;
};
InstallDepth MeasureInstallDepth(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_COPY_JOB_H_
