/*
 * Works out which video editors the setup can serve and keeps one shared table of plug-in targets
 * for them. The availability tests look in the source folder for the plug-in files of the
 * switched-on hosts and store their answers in g_flags. ScanHosts then runs the scan of each
 * flagged host, and the records made through NewHostRecord land in g_table. TableHostList presents
 * that table and passes job requests on. The order matters: switches are read first, the tests run
 * next and MakeHostList comes last, because a host whose flag is unset is passed over.
 */
#include "setup/hosts.h"

#include <cstring>
#include <new>

#include "base/env.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "setup/arguments.h"
#include "setup/host_jobs.h"
#include "setup/host_scans.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

struct HostTable {
  // The array never moves, so a record pointer stays valid until FreeHostTable. Indexes below
  // count are the listed targets.
  HostRecord records[kHostTableSize];
  int32_t count = 0;
};

HostTable* g_table = nullptr;
HostScanFlags g_flags;
int32_t g_scan_root = REGROOT_LOCAL_MACHINE;

// Indexed by host kind, so the order must follow the kind numbers. Kinds 1, 4 and 7 have no
// prefix, and HostJobPrefix answers null for them just as it does for a kind out of range.
const char* const kJobPrefixes[kHostKindCount] = {"adobe-%",        nullptr,         "OFX-%",        "pin-liquid-%",
                                                  nullptr,          "avid-studio-%", "edius-%",      nullptr,
                                                  "aftereffects-%", "moviemaker-%",  "MagixDelux-%", "dsp-%"};


// The source folder's path of a relative source, in the system code page
// for the file system.
std::string SourcePathAnsi(const char* relative) {
  return JoinPath(GetVariableAnsi(kVarSrcAppPath).c_str(), relative);
}

// A folder counts as well as a file: the OFX bundle and the Edius presets are tested as folders.
bool SourceExists(const char* relative) { return IDL_FileExists(SourcePathAnsi(relative).c_str()); }

const char* StateText(bool available) { return available ? "available" : "not exists"; }

// "<tag>: "<full path>" available" (or "not exists", as a warning).
void WriteAvailability(const char* tag, const std::string& shown, bool available) {
  if (available) {
    ProtocolPrint("", "%s: %#s %s\n", tag, shown.c_str(), StateText(available));
  } else {
    ProtocolPrintWarn("", "%s: %#s %s\n", tag, shown.c_str(), StateText(available));
  }
}

// One file tested, its line naming the full path.
bool TestOneFile(const char* tag, const char* relative) {
  const bool available = SourceExists(relative);
  WriteAvailability(tag, SourcePathAnsi(relative), available);
  return available;
}

// Holds no records itself. Lists made one after another show the same table and so the same
// selections, and the application passed in must outlive the list.
class TableHostList final : public HostList {
 public:
  explicit TableHostList(SetupApplication& app) : app_(app) {}

  int32_t Count() override { return HostCount(); }
  void Title(int32_t index, T_String* out) override {
    if (const HostRecord* record = HostRecordAt(index)) *out = T_String(record->title.c_str(), kCodePageUtf8);
  }
  // Prefers the folder meant for display and otherwise cuts the file name off the destination.
  // Without a record the output is left as it was.
  void Folder(int32_t index, T_String* out) override {
    const HostRecord* record = HostRecordAt(index);
    if (record == nullptr) return;
    if (!record->display_folder.empty()) {
      *out = T_String(record->display_folder.c_str(), kCodePageUtf8);
      return;
    }
    *out = T_String(HostPathFolder(record->destination).c_str(), kCodePageUtf8);
  }
  bool IsAvailable(int32_t index) override {
    const HostRecord* record = HostRecordAt(index);
    return record != nullptr && record->available != 0;
  }
  bool IsSelected(int32_t index) override {
    const HostRecord* record = HostRecordAt(index);
    return record != nullptr && record->selected != 0;
  }
  void SetSelected(int32_t index, bool selected) override {
    if (HostRecord* record = HostRecordAt(index)) record->selected = selected ? 1 : 0;
  }
  void RemoveHostJobs() override { RemoveHostJobsOf(app_); }
  void AddHostJobs() override { AddHostJobsOf(app_); }

 private:
  SetupApplication& app_;
};

const char* RootName(int32_t root) {
  switch (root) {
    case REGROOT_CLASSES_ROOT:
      return "HKEY_CLASSES_ROOT";
    case REGROOT_CURRENT_USER:
      return "HKEY_CURRENT_USER";
    case REGROOT_LOCAL_MACHINE:
      return "HKEY_LOCAL_MACHINE";
    default:
      return "???";
  }
}

}  // namespace

const char* HostJobPrefix(int32_t kind) { return kind >= 0 && kind < kHostKindCount ? kJobPrefixes[kind] : nullptr; }

bool CreateHostTable() {
  if (g_table == nullptr) g_table = new (std::nothrow) HostTable();
  return g_table != nullptr;
}

// Every pointer got from HostRecordAt or NewHostRecord dangles after this. The reset to null makes
// HostCount answer 0 and lets CreateHostTable start afresh.
void FreeHostTable() {
  delete g_table;
  g_table = nullptr;
}

int32_t HostCount() { return g_table != nullptr ? g_table->count : 0; }

// Checks against the array size and not the count, so the uncounted slot behind the last listed
// record can be reached too.
HostRecord* HostRecordAt(int32_t index) {
  if (g_table == nullptr || index < 0 || index >= kHostTableSize) return nullptr;
  return &g_table->records[index];
}

// Gives null only without a table. Once the count has reached its limit it stays there, and each
// further call wipes and hands out the same uncounted slot, so scans can go on writing without a
// check for a full table.
HostRecord* NewHostRecord(int32_t kind) {
  if (g_table == nullptr) return nullptr;
  HostRecord* record = &g_table->records[g_table->count];
  *record = HostRecord();
  record->kind = kind;
  record->available = 1;
  record->selected = 1;
  if (g_table->count < kHostTableCountLimit) ++g_table->count;
  return record;
}

// Compares without regard to case, as Windows paths do, and looks at counted records only.
bool IsDestinationListed(const char* path) {
  if (path == nullptr || g_table == nullptr) return false;
  for (int32_t i = 0; i < g_table->count; ++i) {
    if (IDL_StrCmpNoCase(g_table->records[i].destination.c_str(), path) == 0) return true;
  }
  return false;
}

HostScanFlags& ScanFlags() { return g_flags; }
void ResetScanFlags() { g_flags = HostScanFlags(); }

std::string HostSource(const char* relative) { return JoinPath(GetVariable(kVarSrcAppPath).c_str(), relative); }

// Cuts at the last backslash, slash or colon and drops that character: "C:\a\b.dll" gives "C:\a",
// "C:b.dll" gives "C", and a bare name gives an empty text.
std::string HostPathFolder(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Both files are tested before the results are joined, so each gets its flag and its protocol line
// even when the first is there.
bool TestPremiereAvailable() {
  g_flags.premiere_filter = TestOneFile("ADOBE-Plugin", "vf-korval-mirelanta.prm");
  g_flags.premiere_transition = TestOneFile("ADOBE-Plugin", "fx-korval-mirelanta.prm");
  return g_flags.premiere_filter || g_flags.premiere_transition;
}

bool TestAfterEffectsAvailable() {
  // The tag's spelling is what existing protocols are searched for.
  return TestOneFile("AffterEffects-Plugin", ".ae\\korval-mirelanta.aex");
}

bool TestCorelAvailable() {
  g_flags.corel_vfx = SourceExists(".corel\\mirelant.vfx");
  WriteAvailability("Corel-Plugin", ".corel\\mirelant.vfx", g_flags.corel_vfx);
  g_flags.corel_vft = SourceExists(".corel\\KorvalMirelanta20Corel4.vft");
  WriteAvailability("Corel-Plugin", ".corel\\KorvalMirelanta20Corel4.vft", g_flags.corel_vft);
  return g_flags.corel_vfx || g_flags.corel_vft;
}

// The first path found ends the search. The protocol line names the .edius6 file whichever path
// decided, so "available" there can rest on .edius\tpd alone.
bool TestEdiusAvailable() {
  const bool available = SourceExists(".edius6\\korval-mirelanta.tpi") ||
                         SourceExists(".edius65\\korval-mirelanta.tpi") ||
                         SourceExists(".edius7\\korval-mirelanta.tpi") || SourceExists(".edius\\tpd");
  WriteAvailability("Edius-Plugin", ".edius6\\korval-mirelanta.tpi", available);
  return available;
}

bool TestOfxAvailable() { return TestOneFile("Ofx-Plugin", ".ofx\\Mirelanta.ofx.bundle"); }

bool TestStudioAvailable() { return TestOneFile("RTFxV2-Plugin", ".pinnacle\\korval-mirelanta2.fex"); }

// Both files are required. The line names the first one missing, or the second file when both are
// there.
bool TestPinnacleEditionAvailable() {
  const char* tested = ".pinnacle\\mirelanta-filter.xml";
  bool available = SourceExists(tested);
  if (available) {
    tested = ".pinnacle\\korval-mirelanta.fex";
    available = SourceExists(tested);
  }
  WriteAvailability("Pinnacle-Edition-Plugin", SourcePathAnsi(tested), available);
  return available;
}

bool TestMediaComposerAvailable() {
  const bool available = SourceExists(".avid\\korval-mirelanta.avx");
  WriteAvailability("Avid MediaComposer", ".avid\\korval-mirelanta.avx", available);
  return available;
}

bool TestMovieMakerAvailable() { return TestOneFile("MovieMaker-Plugin", "korval-mirelanta-mm3.dll"); }

// The sets are tried in order and the first DLL found fixes all three paths, so the effect and
// transition files come from the same set as the DLL. With no DLL the paths in g_flags stay
// unchanged and the line names the last DLL tried.
bool TestMagixAvailable() {
  struct MagixSet {
    const char* dll;
    const char* effect;
    const char* transition;
  };
  static constexpr MagixSet kSets[] = {
      {".magixdelux\\korval-mirelanta.dll", ".magixdelux\\korval-mirelanta-SingleFx.vsx",
       ".magixdelux\\korval-mirelanta-transition.vxx"},
      {".magix\\korval-mirelanta_x64.dll", ".magix\\korval-mirelanta-SingleFx.vsx",
       ".magix\\korval-mirelanta-transition.vxx"},
  };
  const char* tested = "";
  for (const MagixSet& set : kSets) {
    tested = set.dll;
    if (SourceExists(set.dll)) {
      g_flags.magix_dll = set.dll;
      g_flags.magix_effect = set.effect;
      g_flags.magix_transition = set.transition;
      WriteAvailability("MagixDelux-Plugin", SourcePathAnsi(tested), true);
      return true;
    }
  }
  WriteAvailability("MagixDelux-Plugin", SourcePathAnsi(tested), false);
  return false;
}

// Only the DLL decides the answer; the XML file is noted in its own flag.
bool TestCyberLinkAvailable() {
  const bool available = SourceExists(".cyberlink\\KorvalMirelanta20.dll");
  g_flags.cyberlink_xml = SourceExists(".cyberlink\\KorvalMirelanta20_ENU.xml");
  WriteAvailability("PowerDirector-Plugin", ".cyberlink\\KorvalMirelanta20.dll", available);
  return available;
}

// A switched-off host's flag is not cleared here but keeps its earlier value, so a second run with
// other switches needs ResetScanFlags first.
void RunHostAvailabilityTests() {
  const SetupSwitches& on = Switches();
  if (on.premiere) g_flags.premiere = TestPremiereAvailable();
  if (on.after_effects) g_flags.after_effects = TestAfterEffectsAvailable();
  if (on.corel) g_flags.corel = TestCorelAvailable();
  if (on.edius) g_flags.edius = TestEdiusAvailable();
  if (on.ofx_hosts) g_flags.ofx = TestOfxAvailable();
  if (on.pinnacle_studio) g_flags.studio = TestStudioAvailable();
  if (on.pinnacle_edition) g_flags.pinnacle_edition = TestPinnacleEditionAvailable();
  if (on.avid_xpress) g_flags.media_composer = TestMediaComposerAvailable();
  if (on.movie_maker) g_flags.movie_maker = TestMovieMakerAvailable();
  if (on.magix) g_flags.magix = TestMagixAvailable();
  if (on.cyberlink) g_flags.cyberlink = TestCyberLinkAvailable();
}

// A table that already holds records is not scanned again, which keeps the user's selections. The
// order of kScans is the order of the hosts' records in the table.
void ScanHosts() {
  if (!CreateHostTable()) return;
  if (HostCount() > 0) return;
  struct Scan {
    bool HostScanFlags::*flag;
    const char* heading;
    void (*scan)();
  };
  static constexpr Scan kScans[] = {
      {&HostScanFlags::premiere, "\nScan Adobe\n", ScanPremiere},
      {&HostScanFlags::after_effects, "\nScan AfterEffects\n", ScanAfterEffects},
      {&HostScanFlags::corel, "\nScan Corel\n", ScanCorel},
      {&HostScanFlags::edius, "\nScan EDIUS\n", ScanEdius},
      {&HostScanFlags::ofx, "\nScan OFX\n", ScanOfx},
      {&HostScanFlags::pinnacle_edition, "\nScan PinEdition\n", ScanPinnacleEdition},
      {&HostScanFlags::studio, "\nScan AvidStudio\n", ScanStudioRtfxV2},
      {&HostScanFlags::media_composer, "\nScan MediaComposer\n", ScanMediaComposer},
      {&HostScanFlags::movie_maker, "\nScan MovieMaker\n", ScanMovieMaker},
      {&HostScanFlags::magix, "\nScan MagixDelux\n", ScanMagix},
      {&HostScanFlags::cyberlink, "\nScan PowerDirector\n", ScanCyberLink},
  };
  for (const Scan& scan : kScans) {
    if (!(g_flags.*scan.flag)) continue;
    ProtocolPrintInit("", "%s", scan.heading);
    scan.scan();
  }
}

// Calls back for each match until the callback answers kScanEndListing or kScanEndHost. The last
// answer is returned, so the caller can tell those two apart; with no match or no listing it is
// kScanGoOn.
int32_t ScanRegistryForHost(const HostScanEntry& entry, HostScanCallback callback, int32_t id) {
  ProtocolPrintInit("", "+++++++++ Begin Scan Registry [id=%d] ++++++++++++\n%s:%s\\%s\n\n", id, RootName(entry.root),
                    entry.base, entry.pattern);
  // Set before the first callback, so that a callback can ask CurrentScanRoot for the root being
  // listed.
  g_scan_root = entry.root;
  const T_RegListRequest request{entry.root, entry.base, entry.kind, entry.pattern};
  ListingPtr<T_RegList> list(IDL_RegisteryListMatch(&request, 1));
  int32_t answer = kScanGoOn;
  if (list) {
    int32_t counter = 0;
    for (T_RegEntry* found = list->Next(nullptr, nullptr); found != nullptr; found = list->Next(found, nullptr)) {
      char path[REG_PATH_BUFFER + 1];
      // A path that can't be read is shown as empty text, and the callback still gets the entry.
      if (!list->EntryPath(found, path, sizeof(path))) path[0] = '\0';
      ProtocolPrint("", "%d: %#s\n", ++counter, path);
      answer = callback(*list, *found, id);
      if (answer == kScanEndListing || answer == kScanEndHost) break;
    }
  }
  ProtocolPrint("", "---------- end ------------\n");
  return answer;
}

int32_t CurrentScanRoot() { return g_scan_root; }

// Gives an empty holder when the list can't be allocated, and then nothing is scanned. If only the
// table can't be allocated, the list exists and counts 0.
HostListHolder MakeHostList(SetupApplication& app) {
  HostListHolder list(new (std::nothrow) TableHostList(app));
  if (list) ScanHosts();
  return list;
}

}  // namespace setup_ns
