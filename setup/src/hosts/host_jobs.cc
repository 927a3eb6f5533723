/*
 * Turns the host records that the scans found into jobs of the setup application, and takes those
 * jobs out again. For a selected record, AddHostJobsOf queues the plug-in copy under its
 * destination as the job name, then the extra jobs of the host's kind under a name prefix.
 * RemoveHostJobsOf looks jobs up by the same two names. Record paths are UTF-8 and may hold
 * variables, so they are expanded to the system code page before the file system is asked.
 */
#include "setup/host_jobs.h"

#include <windows.h>

#include <string>

#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/copy_job.h"
#include "setup/registration.h"
#include "setup/run_journal.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

// Removal finds these jobs through HostJobPrefix, so a prefix changed here has to change there
// too.
constexpr char kStudioPrefix[] = "avid-studio-%";
constexpr char kLiquidPrefix[] = "pin-liquid-%";


bool IsDryRun() { return VariableNumber(kVarDoModify) == 0; }

// Cuts after the last backslash, slash or colon: ".pinnacle\mirelanta.bmp" gives "mirelanta.bmp".
// A path without a separator comes back whole.
std::string NameOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool ExistsUtf8(const std::string& path) { return IDL_FileExists(ExpandAnsi(path.c_str()).c_str()); }

void AddCopy(SetupApplication& app, const char* prefix, const char* title, const std::string& source,
             const std::string& destination, uint32_t flags, const char* pattern) {
  AddJob(app, prefix, kHostJobPriority, NewCopyJob(app, title, source.c_str(), destination.c_str(), flags, pattern, 1));
}

// Missing presets are a warning; the plug-in copy queued before this call is not affected.
void AddAfterEffectsPresets(SetupApplication& app, const HostRecord& record) {
  const std::string source = HostSource(".ae\\presets\\Korval - Mirelanta");
  if (!ExistsUtf8(source)) {
    ProtocolPrintWarn("", "No Presets to copy %s\n", ExpandAnsi(source.c_str()).c_str());
    return;
  }
  AddCopy(app, "aftereffects-%", "@AfterEffects Presets", source,
          JoinPath(record.host_folder, "Korval - Mirelanta"), kCopyTree | kCopyRecord | kCopyDateCheck, "");
}

void AddStudioJobs(SetupApplication& app, const HostRecord& record) {
  CopyBesidePlugin(app, record, "@FilterXml", ".pinnacle\\korval-mirelanta-filter.fxt", 6, kStudioPrefix);
  CopyBesidePlugin(app, record, "@TransitionXml", ".pinnacle\\korval-mirelanta-transition.fxt", 6, kStudioPrefix);
  CopyBesidePlugin(app, record, "@StudioIcon", ".pinnacle\\korval-mirelanta.png", 20, kStudioPrefix);
  // The first plug-in generation lay in "PlugIns\RTFx"; Studio would load both.
  const std::string old_folder = JoinPath(record.host_folder, "PlugIns\\RTFx");
  // RemoveOldFile queues nothing for a file that is not there, so a machine without the old
  // plug-in gets no removal jobs.
  for (const char* name : {"korval-mirelanta.fex", "mirelanta-filter.xml", "mirelanta-transition.xml"})
    RemoveOldFile(app, JoinPath(old_folder, name).c_str(), kStudioPrefix);
}

void AddLiquidJobs(SetupApplication& app, const HostRecord& record) {
  CopyBesidePlugin(app, record, "@FilterXml", ".pinnacle\\mirelanta-filter.xml", 6, kLiquidPrefix);
  CopyBesidePlugin(app, record, "@TransitionXml", ".pinnacle\\mirelanta-transition.xml", 6, kLiquidPrefix);
  CopyBesidePlugin(app, record, "@StudioIcon", ".pinnacle\\mirelanta.bmp", 20, kLiquidPrefix);
  // Runs in a dry run too: it names the reserve it would write.
  AddJob(app, kLiquidPrefix, kHostJobPriority,
         NewCallbackJob(app, "@ReserviveGPUmem4Liquid", "ReserviveGPUmem4Liquid", ReserveLiquidGpuMemory, 1, false));
}

void AddEdiusPresets(SetupApplication& app, const HostRecord& record) {
  // "<source>\.edius7\korval-mirelanta.tpi" -> "<source>\.edius\tpd";
  // "<...>\<PlugInDir>\korval-mirelanta.tpi" -> "<...>\Preset".
  const std::string source = JoinPath(HostPathFolder(HostPathFolder(record.source)), ".edius\\tpd");
  // The inner call drops the file name, the outer one the plug-in folder.
  const std::string destination = JoinPath(HostPathFolder(HostPathFolder(record.destination)), "Preset");
  AddCopy(app, "edius-%", "EDIUS Presets", source, destination, kCopyTree | kCopyRecord | kCopyDateCheck, "");
}

// Both copies read the same source folder and split it by pattern: effects go into the host folder
// itself, presets one folder deeper.
void AddMovieMakerJobs(SetupApplication& app, const HostRecord& record) {
  const std::string presets = HostSource(".mm\\Korval-Mirelanta");
  if (ExistsUtf8(presets)) {
    AddCopy(app, "moviemaker-%", "MovieMaker Effects", presets, record.host_folder,
            kCopyTree | kCopyRecord | kCopyDateCheck, "*.xml;*.dll");
    AddCopy(app, "moviemaker-%", "MovieMaker Presets", presets, JoinPath(record.host_folder, "Korval-Mirelanta"),
            kCopyTree | kCopyDateCheck, "*.mprj");
  } else {
    ProtocolPrintWarn("", "No Presets to copy %s\n", ExpandAnsi(presets.c_str()).c_str());
  }
  // Queued even without presets. The scan sets host_folder to the folder that the plug-in copy
  // writes to, so this is the DLL which that copy puts there.
  AddJob(app, "moviemaker-%", kHostJobPriority,
         NewRegisterServiceJob(app, "@MovieMaker register services",
                               JoinPath(record.host_folder, "korval-mirelanta-mm3.dll").c_str()));
}

void AddMagixJobs(SetupApplication& app, const HostRecord& record) {
  const HostScanFlags& flags = ScanFlags();
  CopyBesidePlugin(app, record, "@FilterIni", flags.magix_effect, 20, "MagixDelux-%");
  CopyBesidePlugin(app, record, "@TransitionIni", flags.magix_transition, 20, "MagixDelux-%");
}

void AddCyberLinkJobs(SetupApplication& app, const HostRecord& record) {
  constexpr char kDescription[] = ".cyberlink\\KorvalMirelanta20_ENU.xml";
  // The description is looked for beside the plug-in source under its bare name, the same place
  // CopyBesidePlugin copies from.
  if (!ExistsUtf8(JoinPath(HostPathFolder(record.source), NameOf(kDescription)))) return;
  CopyBesidePlugin(app, record, "@Xml", kDescription, 22, "dsp-%");
}

void AddExtraJobs(SetupApplication& app, const HostRecord& record) {
  switch (record.kind) {
    case kHostAfterEffects:
      AddAfterEffectsPresets(app, record);
      break;
    case kHostStudioRtfxV2:
      AddStudioJobs(app, record);
      break;
    case kHostPinnacleEdition:
      AddLiquidJobs(app, record);
      break;
    case kHostEdius:
      AddEdiusPresets(app, record);
      break;
    case kHostMovieMaker:
      AddMovieMakerJobs(app, record);
      break;
    case kHostMagix:
      AddMagixJobs(app, record);
      break;
    case kHostCyberLink:
      AddCyberLinkJobs(app, record);
      break;
    // Premiere, Corel, OFX and Media Composer need nothing beyond the plug-in copy.
    default:
      break;
  }
}

// Widens the 32-bit total for VideoMemoryQuery. The return value tells whether the total is known,
// so a caller must not take zero for a measured size.
bool QueryDirectDrawMemory(uint64_t* local_total) {
  uint32_t total = 0;
  const bool known = QueryVideoMemory(&total, nullptr, nullptr, nullptr);
  *local_total = total;
  return known;
}

// Replaceable through SetVideoMemoryQuery, so that the reserve can be worked out from other memory
// sizes.
VideoMemoryQuery g_video_memory_query = QueryDirectDrawMemory;

}  // namespace

void AddHostJobsOf(SetupApplication& app) {
  for (int32_t index = 0; index < HostCount(); ++index) {
    const HostRecord& record = *HostRecordAt(index);
    if (record.selected == 0) continue;
    // A record without a destination has no plug-in copy but still gets its extra jobs.
    if (!record.destination.empty())
      AddJob(app, record.destination.c_str(), kHostJobPriority, MakeHostCopyJob(app, index));
    AddExtraJobs(app, record);
  }
}

// Does not look at the selection: a host deselected after its jobs were added must still lose
// them.
void RemoveHostJobsOf(SetupApplication& app) {
  for (int32_t index = 0; index < HostCount(); ++index) {
    const HostRecord& record = *HostRecordAt(index);
    if (const char* prefix = HostJobPrefix(record.kind)) RemoveJobByName(app, prefix);
    if (!record.destination.empty()) RemoveJobByName(app, record.destination.c_str());
  }
}

SetupJobHolder MakeHostCopyJob(SetupApplication& app, int32_t index) {
  // An index outside the record list gives an empty holder.
  if (index < 0 || index >= HostCount()) return SetupJobHolder();
  const HostRecord& record = *HostRecordAt(index);
  uint32_t flags = kHostCopyFlags;
  const int32_t attributes = IDL_GetAttributes(ExpandAnsi(record.source.c_str()).c_str());
  // -1 means the attributes could not be read and has every bit set, so it must be ruled out
  // before the directory bit is tested. A source that is a folder, as an OFX bundle is, has to be
  // copied as a tree.
  if (attributes != -1 && (attributes & IDL_ATTR_DIRECTORY) != 0) flags |= kCopyTree;
  return NewCopyJob(app, record.job_title.c_str(), record.source.c_str(), record.destination.c_str(), flags, "", 1);
}

// Takes just the file name from relative_source; both folders come from the record. With a plug-in
// source "S\.pinnacle\a.fex", the name ".pinnacle\b.png" is copied from "S\.pinnacle\b.png" to the
// folder of the plug-in's destination.
void CopyBesidePlugin(SetupApplication& app, const HostRecord& record, const char* title, const char* relative_source,
                      uint32_t flags, const char* prefix) {
  const std::string name = NameOf(relative_source);
  AddCopy(app, prefix, title, JoinPath(HostPathFolder(record.source), name),
          JoinPath(HostPathFolder(record.destination), name), flags, "");
}

void RemoveOldFile(SetupApplication& app, const char* path, const char* prefix) {
  if (!ExistsUtf8(path)) return;
  // One unsplit path: a folder name may hold ";".
  AddJob(app, prefix, kOldFileRemovalPriority, NewRemovePathJob(app, "@Remove old file", path, 1, ""));
}

// Three steps by local video memory: 134217728 bytes (128 MiB) give 8, 268435456 (256 MiB) give 32
// and 536870912 (512 MiB) give 64. Exactly 512000000 still gives 32. An unknown size counts as the
// smallest.
int32_t LiquidGpuReserve(bool known, uint64_t local_total) {
  if (!known || local_total < 255000000) return 8;
  return local_total < 512000001 ? 32 : 64;
}

// Returns true even when the registry write fails; the failure is then told in the protocol alone.
bool ReserveLiquidGpuMemory(SetupApplication&) {
  uint64_t total = 0;
  const bool known = g_video_memory_query(&total);
  const int32_t reserve = LiquidGpuReserve(known, total);
  if (IsDryRun()) {
    ProtocolPrint("", "Dry: Reverse (%d) GPU-Mem for Liquid\n", reserve);
    return true;
  }
  NoteRegistryWrite(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Pinnacle Systems\\3DServer", "MLimiterMB");
  if (IDL_RegisteryWriteDirectNumber(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Pinnacle Systems\\3DServer", "MLimiterMB",
                                     reserve)) {
    ProtocolPrint("", "Reverse (%d) GPU-Mem for Liquid\n", reserve);
  } else {
    char reason[128];
    IDL_RegisteryErrorText(reason, sizeof(reason));
    ProtocolPrintError("", "Cannot set registry-variable for reverse GPU-Mem: %s\n", reason);
  }
  return true;
}

// Null brings back the DirectDraw query.
void SetVideoMemoryQuery(VideoMemoryQuery query) {
  g_video_memory_query = query != nullptr ? query : QueryDirectDrawMemory;
}

}  // namespace setup_ns
