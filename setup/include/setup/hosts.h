// The host editors: which of them the medium carries a plug-in for, where
// each installed editor takes that plug-in, and the list through which the
// plug-in page and the silent run see the places found.
//
// Detection runs in two stages. The availability tests look into the source
// folder (variable 18) for each enabled host's plug-in files; their results
// are the scan flags. `ScanHosts` then runs, once per setup, the scan of each
// flagged host (host_scans.h), which makes one `HostRecord` per place a
// plug-in file is to be copied to. Every step writes its account into the
// protocol.
#ifndef SETUP_HOSTS_H_
#define SETUP_HOSTS_H_

#include <cstdint>
#include <string>

#include "base/objectholder.h"
#include "base/reglist.h"
#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

enum HostKind : int32_t {
  kHostPremiere = 0,
  kHostCorel = 1,
  kHostOfx = 2,
  kHostPinnacleEdition = 3,  // Pinnacle Edition / Avid Liquid (RTFx)
  kHostUnused = 4,           // made by no scan
  kHostStudioRtfxV2 = 5,     // Pinnacle Studio / Avid Studio
  kHostEdius = 6,
  kHostMediaComposer = 7,
  kHostAfterEffects = 8,
  kHostMovieMaker = 9,
  kHostMagix = 10,
  kHostCyberLink = 11,
  kHostKindCount = 12,
};

// The job-name prefix of the kind's extra jobs ("adobe-%"); null for the
// kinds without one.
const char* HostJobPrefix(int32_t kind);

// One place to which a plug-in file (or the OFX bundle folder) is copied.
// Texts are UTF-8.
struct HostRecord {
  int32_t kind = 0;
  std::string title;           // the plug-in page's line
  std::string job_title;       // the copy job's title; may hold "%k" variables
  std::string display_folder;  // set by no scan
  std::string source;          // expanded variable 18 + the host's relative path
  std::string destination;     // also the copy job's name; compared without case
  std::string spare;
  std::string host_folder;  // After Effects presets, the Studio folder, Movie Maker's "Shared\AddOnTFX"
  int32_t version = 0;      // the Edius major version
  uint8_t available = 0;
  uint8_t selected = 0;
};

// The process's table: 256 records, at most 255 of them counted.
constexpr int32_t kHostTableSize = 256;
constexpr int32_t kHostTableCountLimit = 255;

// Makes the table (every record empty, count 0) when there is none; false
// when memory is exhausted.
bool CreateHostTable();
// Frees the table; nothing when there is none.
void FreeHostTable();
int32_t HostCount();
// The record at a position below 256; null out of range or without a table.
HostRecord* HostRecordAt(int32_t index);
// The record at position count, emptied, with kind, available 1 and
// selected 1; count rises to at most 255, so once 255 are in use every new
// record is the uncounted 256th. Null without a table.
HostRecord* NewHostRecord(int32_t kind);
// True when some counted record's destination equals the path without
// regard to case; a null path is never listed.
bool IsDestinationListed(const char* path);

// What the availability tests found in the source folder: one scan flag per
// host, and the files of the hosts that carry more than one.
struct HostScanFlags {
  bool premiere = false;
  bool premiere_filter = false;      // "vf-korval-mirelanta.prm"
  bool premiere_transition = false;  // "fx-korval-mirelanta.prm"
  bool after_effects = false;
  bool corel = false;
  bool corel_vfx = false;  // ".corel\mirelant.vfx"
  bool corel_vft = false;  // ".corel\KorvalMirelanta20Corel4.vft"
  bool edius = false;
  bool ofx = false;
  bool studio = false;
  bool pinnacle_edition = false;
  bool media_composer = false;
  bool movie_maker = false;
  bool magix = false;
  // The chosen Magix set (paths relative to the source folder).
  const char* magix_dll = "";
  const char* magix_effect = "";
  const char* magix_transition = "";
  bool cyberlink = false;
  bool cyberlink_xml = false;  // ".cyberlink\KorvalMirelanta20_ENU.xml"
};
HostScanFlags& ScanFlags();
// Back to nothing found (a new run, a test).
void ResetScanFlags();

// The availability tests: true when the host's plug-in files stand in the
// source folder; each writes its protocol line.
bool TestPremiereAvailable();
bool TestAfterEffectsAvailable();
bool TestCorelAvailable();
bool TestEdiusAvailable();
bool TestOfxAvailable();
bool TestStudioAvailable();
bool TestPinnacleEditionAvailable();
bool TestMediaComposerAvailable();
bool TestMovieMakerAvailable();
bool TestMagixAvailable();
bool TestCyberLinkAvailable();
// The install flow's host step: the test of every host whose switch is set,
// in the fixed order, each result stored as the host's scan flag.
void RunHostAvailabilityTests();

// The source folder's path of a relative source: expanded variable 18 and
// the relative path, UTF-8.
std::string HostSource(const char* relative);

// The part of a path before the last "\", "/" or ":" (empty when there is
// none); JoinPath (base/paths.h) puts paths back together.
std::string HostPathFolder(const std::string& path);

// Runs the scan of every flagged host once per setup (a table with records
// is kept); makes the table when there is none.
void ScanHosts();

// A constant pattern of a registry scan.
struct HostScanEntry {
  int32_t root;      // 0 classes root, 1 current user, 2 local machine
  const char* base;  // the key below the root where the listing starts
  int32_t kind;      // what the last component selects: 1 sub-keys, 2 string values
  const char* pattern;
};

// A scan callback's answers.
enum HostScanAnswer : int32_t {
  kScanEndListing = 1,
  kScanGoOn = 2,
  kScanEndHost = 3,
};
using HostScanCallback = int32_t (*)(T_RegList& list, const T_RegEntry& entry, int32_t id);

// Lists the entries that match the pattern below the base key, sorted by
// key path and name without regard to case, and calls the callback for each
// until it answers 1 or 3. The last answer, or 2 when the listing ran out
// or could not be made.
int32_t ScanRegistryForHost(const HostScanEntry& entry, HostScanCallback callback, int32_t id);
// The root of the registry scan that runs (or ran last).
int32_t CurrentScanRoot();

// The plug-in page's and the silent run's view of the table. Operations in
// a fixed order; the base's defaults are an empty list.
class HostList {
 public:
  HostList() = default;
  HostList(const HostList&) = delete;
  HostList& operator=(const HostList&) = delete;

  virtual ~HostList() = default;
  // Destroys the object; the table stays.
  virtual void Dispose() { delete this; }
  virtual int32_t Count() { return 0; }
  virtual void Title(int32_t, T_String*) {}
  // The display folder, else the destination's folder.
  virtual void Folder(int32_t, T_String*) {}
  virtual bool IsAvailable(int32_t) { return false; }
  virtual bool IsSelected(int32_t) { return false; }
  virtual void SetSelected(int32_t, bool) {}
  // Takes every record's jobs out of the job list (host_jobs.h).
  virtual void RemoveHostJobs() {}
  // Adds the jobs of every selected record (host_jobs.h).
  virtual void AddHostJobs() {}
};

using HostListHolder = T_ObjectHolder<HostList>;

// A new list over the table, after ScanHosts; empty when memory is
// exhausted.
HostListHolder MakeHostList(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_HOSTS_H_
