// Deployment: the selected host records (hosts.h) become jobs of the job
// list. Each record's plug-in gets a copy job named by its destination; some
// hosts get extra jobs (presets, description files, icons, the removal of an
// older plug-in, a registry tweak and a service registration) under their
// kind's family prefix, so that deselecting a host takes all of them out.
#ifndef SETUP_HOST_JOBS_H_
#define SETUP_HOST_JOBS_H_

#include <cstdint>

#include "setup/application.h"
#include "setup/hosts.h"
#include "setup/jobs.h"

namespace setup_ns {

// Priorities of host jobs.
constexpr int32_t kHostJobPriority = 50;
constexpr int32_t kOldFileRemovalPriority = 40;

// The copy flags of a host plug-in: recorded, by date, kept for undo; a
// folder source adds the tree bit.
constexpr uint32_t kHostCopyFlags = 0x4014;

// The jobs of every selected record, in table order (a job of the same
// name is replaced).
void AddHostJobsOf(SetupApplication& app);
// Takes out every record's prefixed jobs and the job named by its
// destination, selected or not.
void RemoveHostJobsOf(SetupApplication& app);

// The copy job of record `index`; empty out of range.
SetupJobHolder MakeHostCopyJob(SetupApplication& app, int32_t index);
// Copies one file lying beside the plug-in: the relative source's file
// name, from the folder of the record's source into the folder of its
// destination, added under the prefix.
void CopyBesidePlugin(SetupApplication& app, const HostRecord& record, const char* title, const char* relative_source,
                      uint32_t flags, const char* prefix);
// Adds the removal of the file under the prefix when it exists.
void RemoveOldFile(SetupApplication& app, const char* path, const char* prefix);

// The Liquid 3D server's video-memory reserve in MB for the total local
// video memory (8 when the query failed).
int32_t LiquidGpuReserve(bool known, uint64_t local_total);
// The callback of the Liquid job: writes the reserve as "MLimiterMB"
// (logs only in a dry run). Always true.
bool ReserveLiquidGpuMemory(SetupApplication& app);
// Where the reserve reads the video memory; the default asks DirectDraw 7.
using VideoMemoryQuery = bool (*)(uint64_t* local_total);
void SetVideoMemoryQuery(VideoMemoryQuery query);

}  // namespace setup_ns

#endif  // SETUP_HOST_JOBS_H_
