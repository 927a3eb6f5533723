// Registry values and folders are read in the system code page; records
// keep their texts as UTF-8 like every job text.
#include "setup/host_scans.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/env.h"
#include "base/number_text.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "base/string.h"
#include "setup/arguments.h"
#include "setup/hosts.h"
#include "setup/requesters.h"
#include "setup/run_journal.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

// Job texts that titles use.
constexpr int32_t kTextEditionTitle = 207;
// Read through RawVariable, so variable references in it stay unexpanded in the job title.
constexpr int32_t kTextEditionJob = 208;
constexpr int32_t kTextStudioJob = 210;

constexpr int32_t kEntryPathLimit = 256;  // the After Effects scan's path buffer


// The CyberLink scan asks this before it makes a folder.
bool IsDryRun() { return VariableNumber(kVarDoModify) == 0; }

// Registry and folder texts pass through here before they are stored in a record or mixed into a
// UTF-8 title.
std::string Utf8Of(const std::string& ansi) {
  T_String text;
  text.AssignConverted(ansi.c_str(), kCodePageSystem, kCodePageUtf8);
  return text.c_str();
}

// Takes a path in the system code page as it stands, without expanding variables. Pass it values
// fresh from the registry, not the UTF-8 texts of a record.
bool Exists(const std::string& path) { return IDL_FileExists(path.c_str()); }

// Compares no more than the length of head, so "Studio 15" begins with "studio".
bool BeginsWithNoCase(const char* text, const char* head) { return IDL_StrNCmpNoCase(text, head, strlen(head)) == 0; }

// Component `from_end` (1 = the last) of a path, at most `max_chars`
// characters; empty when it is missing or longer.
std::string ComponentFromEnd(const char* path, int from_end, size_t max_chars = REG_PATH_BUFFER - 1) {
  // One more than max_chars, for the terminating null.
  std::string buffer(max_chars + 1, '\0');
  if (IDL_PathComponents(path, from_end, 1, &buffer[0], buffer.size(), -1) == 0) return std::string();
  // The buffer was filled with nulls to its full size; without this cut the string would keep them
  // and size() would be wrong for callers that test it.
  buffer.resize(strlen(buffer.c_str()));
  return buffer;
}

// An empty result means that the path could not be had.
std::string EntryPath(T_RegList& list, const T_RegEntry& entry) {
  char path[REG_PATH_BUFFER + 1];
  if (!list.EntryPath(&entry, path, sizeof(path))) return std::string();
  return path;
}

void WriteRegistryError() {
  char reason[128];
  IDL_RegisteryErrorText(reason, sizeof(reason));
  ProtocolPrintWarn("", "%s\n", reason);
}

// The entry's string value; the registry's error text when it cannot be
// read.
bool ReadEntry(T_RegList& list, const T_RegEntry& entry, std::string* value) {
  char buffer[REG_PATH_BUFFER + 1];
  if (!list.ReadString(&entry, buffer, sizeof(buffer))) {
    WriteRegistryError();
    return false;
  }
  *value = buffer;
  return true;
}

// A string value of a key in the current scan's root; empty when missing.
bool ReadKeyValue(const char* key, const char* name, std::string* value) {
  // Writes nothing to the protocol on failure, unlike ReadEntry: the callers word their own
  // message about the missing value.
  char buffer[REG_PATH_BUFFER + 1];
  if (!IDL_RegisteryReadString(CurrentScanRoot(), key, name, buffer, sizeof(buffer))) return false;
  *value = buffer;
  return true;
}

bool FolderThere(const std::string& folder) {
  if (Exists(folder)) return true;
  ProtocolPrintWarn("", " Not exists %s\n", folder.c_str());
  return false;
}

// What a scan knows about a plug-in target before it becomes a record. The scans fill it by
// position, and most fields are strings, so a changed field order would compile and put texts in
// the wrong places. The two system code page fields are converted by AddTarget; converting them
// earlier would do it twice.
struct NewTarget {
  int32_t kind;
  std::string title;        // UTF-8
  std::string job_title;    // UTF-8
  std::string source;       // UTF-8
  std::string destination;  // system code page
  std::string host_folder;  // system code page
};

// What to do with a destination that is already listed: skip it, skip it and name it in the
// protocol, or add a second record.
enum class Duplicates { kSkip, kSkipNamed, kKeep };

// A record for the target unless its destination is listed already. The
// record's line lets a silent or dry run's protocol tell what was found.
HostRecord* AddTarget(const NewTarget& target, Duplicates duplicates = Duplicates::kSkip) {
  // Converted first because the list is compared in the form that records keep, which is UTF-8.
  const std::string destination = Utf8Of(target.destination);
  if (duplicates != Duplicates::kKeep && IsDestinationListed(destination.c_str())) {
    if (duplicates == Duplicates::kSkipNamed) {
      ProtocolPrint("", "    skip - already in job-list: %s\n", target.destination.c_str());
    } else {
      ProtocolPrint("", "    skip - already in job-list\n");
    }
    // Null stands for a skipped duplicate as well as for a record that could not be made, so
    // callers that set more fields must test for it.
    return nullptr;
  }
  HostRecord* record = NewHostRecord(target.kind);
  if (record == nullptr) return nullptr;
  record->title = target.title;
  record->job_title = target.job_title;
  record->source = target.source;
  record->destination = destination;
  record->host_folder = Utf8Of(target.host_folder);
  ProtocolPrint("", "    Target \"%s\": %s\n", record->title.c_str(), target.destination.c_str());
  return record;
}

// The format must take exactly one string.
std::string Formatted(const char* format, const std::string& argument) {
  T_String text;
  text.Format(format, argument.c_str());
  return text.c_str();
}

// The text as stored, without expansion. VariableText may return null, which must not reach
// std::string, so it becomes an empty text.
std::string RawVariable(int32_t id) {
  const char* text = VariableText(id);
  return text != nullptr ? text : "";
}

// ---------------------------------------------------------------------------
// Premiere

int32_t PremiereEntry(T_RegList& list, const T_RegEntry& entry, int32_t id) {
  std::string folder;
  if (!ReadEntry(list, entry, &folder)) return kScanGoOn;
  if (folder.empty()) return kScanGoOn;
  // Drops the closing backslash so that the same folder written both ways leads to the same
  // destination and is recognized as a duplicate.
  if (folder.back() == '\\') folder.pop_back();
  ProtocolPrint("", "    %#S\n", folder.c_str());
  if (!FolderThere(folder)) return kScanGoOn;
  const HostScanFlags& flags = ScanFlags();
  struct File {
    bool available;
    const char* name;
    const char* what;
  };
  const File files[] = {{flags.premiere_filter, "vf-korval-mirelanta.prm", "Effects"},
                        {flags.premiere_transition, "fx-korval-mirelanta.prm", "Transitions"}};
  // ScanPremiere passes 0 for Premiere Pro and 1 for Premiere Elements.
  const char* host = id == 0 ? "Adobe" : "Adobe Elements";
  for (const File& file : files) {
    if (!file.available) continue;
    T_String title;
    title.Format("%s Plug-in: %s", host, file.what);
    // Several versions can name one common plug-in folder; the first gets the record and the
    // others are named in the protocol as skipped.
    AddTarget({kHostPremiere, title.c_str(), "Copy Adobe-Plugin %k1 to", HostSource(file.name),
               JoinPath(folder, file.name), ""},
              Duplicates::kSkipNamed);
  }
  return kScanGoOn;
}

// ---------------------------------------------------------------------------
// After Effects

int32_t AfterEffectsEntry(T_RegList& list, const T_RegEntry& entry, int32_t) {
  const std::string path = EntryPath(list, entry);
  if (path.empty() || path.size() >= kEntryPathLimit) {
    ProtocolPrintError("", "buf to small\n");
    return kScanGoOn;
  }
  std::string install;
  if (!ReadEntry(list, entry, &install)) return kScanGoOn;
  ProtocolPrint("", "    %#S\n", install.c_str());
  if (!FolderThere(install)) return kScanGoOn;
  // The path ends in "<version>\InstallPath", so the second component from the end is the version:
  // "10.5" from "After Effects\10.5\InstallPath".
  const std::string version = ComponentFromEnd(path.c_str(), 2);
  if (version.empty()) {
    ProtocolPrintError("", " RegPath %#s wrong\n", path.c_str());
    return kScanGoOn;
  }
  // The other two values lie beside InstallPath in the same key.
  const std::string key = entry.parent != nullptr ? entry.parent : "";
  std::string plugins;
  if (!ReadKeyValue(key.c_str(), "PluginInstallPath", &plugins)) {
    ProtocolPrintError("", " no 'PluginInstallPath' on registry\n");
    return kScanGoOn;
  }
  if (!FolderThere(plugins)) return kScanGoOn;
  ProtocolPrint("", "  plugins: %#S\n", plugins.c_str());
  std::string presets;
  if (!ReadKeyValue(key.c_str(), "FFXInstallPath", &presets)) {
    ProtocolPrintError("", " no 'FFXInstallPath' on registry\n");
    return kScanGoOn;
  }
  if (!FolderThere(presets)) return kScanGoOn;
  ProtocolPrint("", "  presets: %#S\n", presets.c_str());
  // The presets folder is stored as the host folder, because AddAfterEffectsPresets copies into
  // it.
  AddTarget({kHostAfterEffects, Formatted("After Effects %s", Utf8Of(AfterEffectsVersionName(version.c_str()))),
             "AfterEffects plug-in Copy to", HostSource(".ae\\korval-mirelanta.aex"),
             JoinPath(JoinPath(plugins, "Korval"), "korval-mirelanta.aex"), presets});
  return kScanGoOn;
}

// ---------------------------------------------------------------------------
// Corel

int32_t CorelEntry(T_RegList& list, const T_RegEntry& entry, int32_t) {
  const std::string path = EntryPath(list, entry);
  // The path ends in "<version>\Installer\Path", which makes the version the third component from
  // the end.
  const std::string version = ComponentFromEnd(path.c_str(), 3);
  std::string install;
  if (!ReadEntry(list, entry, &install)) return kScanGoOn;
  ProtocolPrint("", "    %#S\n", install.c_str());
  if (!FolderThere(install)) return kScanGoOn;
  std::string product;
  if (!CorelProductName(version.c_str(), &product)) {
    ProtocolPrintWarn("", " Version %s not supported\n", version.c_str());
    return kScanGoOn;
  }
  // The product name may carry registry text in the system code page, while titles are UTF-8.
  product = Utf8Of(product);
  const HostScanFlags& flags = ScanFlags();
  // Tested apart from the filter below, so one installation can give two records, one or none. The
  // flag comes first, which avoids a warning about a folder that has no file to receive.
  if (flags.corel_vfx && FolderThere(JoinPath(install, "vfx_plug"))) {
    AddTarget({kHostCorel, Formatted("%s Transition", product), "Corel Transition", HostSource(".corel\\mirelant.vfx"),
               JoinPath(JoinPath(install, "vfx_plug"), "mirelant.vfx"), ""});
  }
  if (flags.corel_vft && FolderThere(JoinPath(install, "vft_plug"))) {
    AddTarget({kHostCorel, Formatted("%s Filter", product), "Corel Filter",
               HostSource(".corel\\KorvalMirelanta20Corel4.vft"),
               JoinPath(JoinPath(install, "vft_plug"), "KorvalMirelanta20Corel4.vft"), ""});
  }
  return kScanGoOn;
}

// ---------------------------------------------------------------------------
// Edius

constexpr size_t kEdiusVersionChars = 7;

// Finds the version in the registry path, or failing that in the setup's own value, and lists
// versions from 6 on. The id serves as the version when none is found.
int32_t EdiusEntry(T_RegList& list, const T_RegEntry& entry, int32_t id) {
  const std::string path = EntryPath(list, entry);
  std::string text;
  bool found = false;
  // In "EDIUS\6.0\Installation\EDIUS\PlugInDir" the fourth component from the end is "6.0". The
  // neighbours are tried after it. A component longer than 7 characters, such as "Installation",
  // comes back empty.
  for (int from_end : {4, 3, 5}) {
    text = ComponentFromEnd(path.c_str(), from_end, kEdiusVersionChars);
    if (isdigit(static_cast<unsigned char>(text.c_str()[0]))) {
      found = true;
      break;
    }
  }
  // A short key name without a digit (the last try) means no version at all;
  // only a name too long to be one sends us to the setup's own record.
  if (!found && text.empty() && ReadSetupVersion(path.c_str(), &text))
    found = isdigit(static_cast<unsigned char>(text.c_str()[0])) != 0;
  // ScanEdius passes 4 as the id, so an entry without any version falls below 6 and is left out on
  // the next line.
  const int32_t version = found ? atoi(text.c_str()) : id;
  if (version < 6) return kScanGoOn;
  const int32_t minimum = Switches().edius_min_version;
  // A minimum of 0 or less sets no limit.
  if (minimum > 0 && version < minimum) {
    ProtocolPrintWarn("", "Skip: EDIUS=%d req. min Ver=%d\n", version, minimum);
    return kScanGoOn;
  }
  ProtocolPrint("", "\t\"%s\" ...", text.c_str());
  const std::string shown = EdiusShownVersion(text.c_str(), version);
  ProtocolPrint("", "\"%s\"\n", shown.c_str());
  std::string plugin_dir;
  if (!ReadEntry(list, entry, &plugin_dir)) return kScanGoOn;
  ProtocolPrint("", "    %#S\n", plugin_dir.c_str());
  if (!FolderThere(plugin_dir)) return kScanGoOn;
  T_String title;
  // Neo is recognized by its folder name, the parent of the plug-in folder, and counts three
  // behind EDIUS: version 6 is shown as "Neo 3".
  if (BeginsWithNoCase(ComponentFromEnd(plugin_dir.c_str(), 2).c_str(), "EDIUS Neo")) {
    title.Format("Neo %d Plug-in", version - 3);
  } else {
    title.Format("EDIUS %s Plug-in", Utf8Of(shown).c_str());
  }
  // Canopus and Grass Valley may name one folder: each keeps its record.
  HostRecord* record = AddTarget({kHostEdius, title.c_str(), title.c_str(), HostSource(".edius7\\korval-mirelanta.tpi"),
                                  JoinPath(plugin_dir, "korval-mirelanta.tpi"), ""},
                                 Duplicates::kKeep);
  // Kept as a number beside the title, which may show something else, such as "X" for 10.
  if (record != nullptr) record->version = version;
  return kScanGoOn;
}

// ---------------------------------------------------------------------------
// Media Composer

int32_t MediaComposerEntry(T_RegList& list, const T_RegEntry& entry, int32_t) {
  std::string folder;
  if (!ReadEntry(list, entry, &folder)) return kScanGoOn;
  ProtocolPrint("", "    %#S\n", folder.c_str());
  if (!Exists(folder)) {
    ProtocolPrintWarn("", " Not exists %s\n", folder.c_str());
    // A closing backslash has to go first, or the folder part would be the folder itself and not
    // its parent. The parent is looked up just to make the protocol clearer; no record follows in
    // either case.
    const std::string parent = HostPathFolder(folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder);
    if (!Exists(parent)) ProtocolPrintWarn("", " Parent not exists %s\n", parent.c_str());
    return kScanGoOn;
  }
  AddTarget({kHostMediaComposer, "MediaComposer Plug-in", "Copy Avid MediaComposer plug-in %k1 to",
             HostSource(".avid\\korval-mirelanta.avx"), JoinPath(folder, "korval-mirelanta.avx"), ""});
  return kScanGoOn;
}

// ---------------------------------------------------------------------------
// Studio RTFxV2

int32_t StudioEntry(T_RegList& list, const T_RegEntry& entry, int32_t) {
  const std::string path = EntryPath(list, entry);
  std::string studio;
  if (!ReadEntry(list, entry, &studio)) return kScanGoOn;
  ProtocolPrint("", "    %#S\n", studio.c_str());
  // The second plug-in generation has its own folder. Where it is missing the entry is left out,
  // and nothing is created here.
  const std::string plugins = JoinPath(studio, "PlugIns\\RTFxV2");
  if (!Exists(plugins)) {
    ProtocolPrintWarn("", " Not exists %#s\n", plugins.c_str());
    return kScanGoOn;
  }
  // The Studio folder goes along as the host folder, from which AddStudioJobs finds the files of
  // the first generation.
  AddTarget({kHostStudioRtfxV2, Formatted("Pinnacle Studio %s Plugin", Utf8Of(StudioVersionText(path.c_str()))),
             RawVariable(kTextStudioJob), HostSource(".pinnacle\\korval-mirelanta2.fex"),
             JoinPath(plugins, "Korval\\Mirelanta\\korval-mirelanta2.fex"), studio});
  return kScanGoOn;
}

// ---------------------------------------------------------------------------
// Pinnacle Edition / Liquid

int32_t EditionEntry(T_RegList& list, const T_RegEntry& entry, int32_t) {
  // Serves the value patterns and the "DefaultIcon" key pattern of ScanPinnacleEdition. For a key,
  // the entry's path is itself the key to read, and the null name asks for its default value.
  const std::string path = EntryPath(list, entry);
  char buffer[REG_PATH_BUFFER + 1];
  // A "DefaultIcon" key has no value of its own: its default value counts.
  if (!list.ReadString(&entry, buffer, sizeof(buffer)) &&
      !IDL_RegisteryReadString(CurrentScanRoot(), path.c_str(), nullptr, buffer, sizeof(buffer))) {
    char reason[128];
    IDL_RegisteryErrorText(reason, sizeof(reason));
    ProtocolPrintWarn("", "Err: %s\n", reason);
    return kScanGoOn;
  }
  const std::string text = buffer;
  // The broad patterns can also match entries whose program is Studio, which has its own scan.
  if (BeginsWithNoCase(ComponentFromEnd(text.c_str(), 1).c_str(), "studio")) {
    ProtocolPrintWarn("", "%s is Studio - skip\n", text.c_str());
    return kScanGoOn;
  }
  ProtocolPrint("", "    (%#S)\n", text.c_str());
  // The text may name a folder, a program or an icon, so the plug-in folder is searched upwards
  // from it.
  const std::string rtfx = FindRtfxFolder(text.c_str());
  if (rtfx.empty()) {
    ProtocolPrintWarn("", " Not exists %s\n", text.c_str());
    return kScanGoOn;
  }
  const std::string version_text = Utf8Of(LiquidVersionText(rtfx.c_str()));
  // A missing version text gives 0 and so counts as old.
  const int32_t version = atoi(version_text.c_str());
  const bool old = version < 7;
  // The old title is a setup text that can be translated or given; the other one is fixed.
  const std::string title = old ? FormatVariableText(kTextEditionTitle, version_text.c_str()).c_str()
                                : Formatted("Plugin for Avid Liquid %s", version_text);
  HostRecord* record =
      AddTarget({kHostPinnacleEdition, title, RawVariable(kTextEditionJob),
                 HostSource(".pinnacle\\korval-mirelanta.fex"), JoinPath(rtfx, "korval-mirelanta.fex"), ""});
  // Editions before 7 rarely run the plug-in well: offered, not chosen.
  if (record != nullptr && old) record->selected = 0;
  return kScanGoOn;
}

// ---------------------------------------------------------------------------
// CyberLink

int32_t CyberLinkEntry(T_RegList& list, const T_RegEntry& entry, int32_t) {
  const std::string path = EntryPath(list, entry);
  // The second component from the end is the product key: "PowerDirector13" gives 13. A name
  // without a digit gives -1, which fails the test below and is shown as 0.
  const int32_t version = NumberAtFirstDigit(ComponentFromEnd(path.c_str(), 2).c_str());
  if (version < 13) {
    ProtocolPrintWarn("", "DSP Version %d not supported: [%s]\n", version < 0 ? 0 : version, path.c_str());
    return kScanGoOn;
  }
  std::string install;
  if (!ReadEntry(list, entry, &install)) return kScanGoOn;
  ProtocolPrint("", "    %#S\n", install.c_str());
  if (!FolderThere(install)) return kScanGoOn;
  // Used when the program files folder is unknown: the shared folder is then expected beside the
  // installation.
  const std::string base = HostPathFolder(install);
  const std::string program_files = ProgramFilesFolder().c_str();
  std::string shared;
  bool there = false;
  if (program_files.empty()) {
    ProtocolPrintWarn("", "Registery_ProgramFiles failed\n");
    shared = JoinPath(base, "Shared files");
    there = Exists(shared);
  } else {
    shared = JoinPath(program_files, "CyberLink\\Shared files");
    if (IsDryRun()) {
      // Detection must not change the machine in a dry run.
      if (!Exists(shared)) ProtocolPrint("", "DRY MkDir %#s\n", shared.c_str());
      // Counts as present although it was not made, so that a dry run lists the same target a real
      // run would.
      there = true;
    } else {
      // The journal learns of the folder before it is made.
      NoteFolderMake(shared.c_str());
      IDL_MakeDirPath(shared.c_str());
      // The folder itself is asked, not the result of making it: it may have been there already.
      there = Exists(shared);
    }
  }
  if (!there) {
    ProtocolPrintWarn("", " Not exist %s\n", shared.c_str());
    // Second attempt, through the other program files lookup. This one creates nothing and needs
    // the folder to exist.
    shared = JoinPath(GetProgramFilesFolder().c_str(), "CyberLink\\Shared files");
    ProtocolPrint("", " Try %s\n", shared.c_str());
    if (!Exists(shared)) {
      ProtocolPrintWarn("", " Not exist %s\n", shared.c_str());
      return kScanGoOn;
    }
  }
  AddTarget({kHostCyberLink, "PowerDirector Plug-in", "PowerDirector Plugin",
             HostSource(".cyberlink\\KorvalMirelanta20.dll"),
             JoinPath(shared, "PlugIn\\Korval\\KorvalMirelanta20.dll"), ""});
  return kScanGoOn;
}

// Goes through the entries in table order and leaves out the rest once a scan answers
// kScanEndHost.
void ScanEntries(const HostScanEntry* entries, size_t count, HostScanCallback callback,
                 int32_t id) {
  for (size_t i = 0; i < count; ++i) {
    if (ScanRegistryForHost(entries[i], callback, id) == kScanEndHost) return;
  }
}

// Takes the count from the array type, so a table can grow without a number to keep in step.
template <size_t N>
void ScanEntries(const HostScanEntry (&entries)[N], HostScanCallback callback, int32_t id) {
  ScanEntries(entries, N, callback, id);
}

constexpr int32_t kMachine = REGROOT_LOCAL_MACHINE;
constexpr int32_t kValues = REGTYPE_STRING;

// The text in `where` goes to the protocol and nowhere else.
void AddMovieMakerFolder(const std::string& folder, const char* where) {
  const bool there = Exists(folder);
  ProtocolPrint("", "Found MovieMaker in '%s': %#s %s", where, folder.c_str(), there ? "\n" : " Not exists\n");
  if (!there) return;
  // Not checked for existence; the program folder alone decides. It serves as the destination's
  // folder and as the host folder, and the jobs for presets and registration rely on both being
  // the same.
  const std::string add_ons = JoinPath(folder, "Shared\\AddOnTFX");
  AddTarget({kHostMovieMaker, "Movie Maker", "MovieMaker plug-in Copy to", HostSource("korval-mirelanta-mm3.dll"),
             JoinPath(add_ons, "korval-mirelanta-mm3.dll"), add_ons});
}

}  // namespace

void ScanPremiere() {
  // The last argument reaches PremiereEntry as its id and picks the host name in the title.
  ScanRegistryForHost({kMachine, "SOFTWARE\\Adobe\\Premiere Pro", kValues, "*\\CommonPluginInstallPath"},
                      PremiereEntry, 0);
  ScanRegistryForHost({kMachine, "SOFTWARE\\Adobe\\Premiere Elements", kValues, "*\\Plug-insDir"}, PremiereEntry,
                      1);
}

void ScanAfterEffects() {
  ScanRegistryForHost({kMachine, "SOFTWARE\\Adobe\\After Effects", kValues, "*\\InstallPath"}, AfterEffectsEntry,
                      0);
}

void ScanCorel() {
  // CorelEntry counts path components from the end, so the parts after the second "*" must stay in
  // step with it.
  ScanRegistryForHost({kMachine, "SOFTWARE\\Ulead Systems", kValues, "Corel VideoStudio Pro\\*\\Installer\\Path"},
                      CorelEntry, 0);
}

void ScanEdius() {
  // Both vendors' keys end in the same five parts, which lets EdiusEntry use one set of component
  // positions for them.
  static constexpr HostScanEntry kEntries[] = {
      {kMachine, "SOFTWARE\\Canopus", kValues, "*Edius*\\*\\Installation\\EDIUS\\PlugInDir"},
      {kMachine, "SOFTWARE\\Grass Valley", kValues, "*Edius*\\*\\Installation\\EDIUS\\PlugInDir"},
  };
  // The 4 is the version assumed when none can be read; being under 6, it keeps such entries off
  // the list.
  ScanEntries(kEntries, EdiusEntry, 4);
}

// OFX hosts share one plug-in folder under the common files, so no registry scan is needed and
// there is at most one record.
void ScanOfx() {
  const std::string common = CommonFilesFolder().c_str();
  if (common.empty()) return;
  AddTarget({kHostOfx, "OFX Plug-in", "Copy OFX-Plugin %k1 to", HostSource(".ofx\\Mirelanta.ofx.bundle"),
             JoinPath(common, "OFX\\Plugins\\Korval\\Mirelanta.ofx.bundle"), ""});
}

void ScanPinnacleEdition() {
  static constexpr HostScanEntry kEntries[] = {
      {kMachine, "SOFTWARE\\Pinnacle Systems", kValues, "*Edition*;*Liquid*\\Install\\Main path"},
      {kMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", kValues,
       "*Edition*;*Liquid*;*FAST*\\BasePath"},
      {kMachine, "SOFTWARE\\Classes", REGTYPE_KEY, "*Edition*;*Liquid*\\DefaultIcon"},
  };
  // EditionEntry ignores the id.
  ScanEntries(kEntries, EditionEntry, 0);
}

void ScanStudioRtfxV2() {
  static constexpr HostScanEntry kEntries[] = {
      {kMachine, "SOFTWARE\\Avid", kValues, "*Studio*\\Main path"},
      {kMachine, "SOFTWARE\\Pinnacle\\StudioVersions", kValues, "StudioApplication\\*\\path"},
      {kMachine, "SOFTWARE\\Pinnacle", kValues, "InstallManager\\*Studio*\\InstallPath"},
  };
  ScanEntries(kEntries, StudioEntry, 1);
}

void ScanMediaComposer() {
  // Registry entries come first; the fixed folder below is then skipped if one of them has already
  // listed it.
  ScanRegistryForHost({kMachine, "SOFTWARE\\Avid Technology", kValues, "*AVX*Plug-ins*\\AVX2Directory"},
                      MediaComposerEntry, 0);
  ProtocolPrint("", "+++++++++ Begin MediaComposer Dos ++++++++++++\n");
  const std::string avid = JoinPath(GetProgramFilesFolder().c_str(), "Avid");
  if (Exists(avid)) {
    ProtocolPrint("", "%s - exists\n", avid.c_str());
    const std::string folder = JoinPath(avid, "AVX2_Plug-Ins");
    // Warns and still adds the target, unlike the registry scan, because the Avid folder above is
    // proof enough here.
    if (!Exists(folder)) ProtocolPrintWarn("", "%s - not exists\n", folder.c_str());
    AddTarget({kHostMediaComposer, "MediaComposer Plug-in", "Copy Avid MediaComposer plug-in %k1 to",
               HostSource(".avid\\korval-mirelanta.avx"), JoinPath(folder, "korval-mirelanta.avx"), ""});
  }
  ProtocolPrint("", "---------- end ------------\n");
}

void ScanMovieMaker() {
  char program[REG_PATH_BUFFER + 1];
  // The null name reads the key's default value, which for App Paths is the full path of the
  // program; its folder is what counts.
  if (IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\moviemk.exe", nullptr, program,
                              sizeof(program)))
    AddMovieMakerFolder(HostPathFolder(program), "App Paths");
  // Tried even after a hit above. If both lead to the same folder, AddTarget drops the second as a
  // duplicate.
  AddMovieMakerFolder(JoinPath(GetProgramFilesFolder().c_str(), "Movie Maker"), "Program Files");
}

void ScanMagix() {
  const std::string common = JoinPath(CommonAppDataFolder().c_str(), "Magix\\Common");
  if (!FolderThere(common)) return;
  const HostScanFlags& flags = ScanFlags();
  // The file name from the flags may have a folder in front, which belongs to the source; just its
  // last part is used in the destination.
  AddTarget({kHostMagix, "Plug-in for MAGIX", "Copy MAGIX-Plugin %k1 to", HostSource(flags.magix_dll),
             JoinPath(JoinPath(common, "VfxPlugins"), IDL_FilePart(flags.magix_dll)), ""});
}

void ScanCyberLink() {
  ScanRegistryForHost({kMachine, "SOFTWARE\\CyberLink", kValues, "PowerDirector*\\InstallPath"}, CyberLinkEntry,
                      0);
}

// Reads the SetupVersion value from the key that holds the entry: "K\PlugInDir" joined with
// "../SetupVersion" is cleaned to "K\SetupVersion". The text is emptied first, so it stays empty
// on failure.
bool ReadSetupVersion(const char* entry_path, std::string* text) {
  text->clear();
  char joined[REG_PATH_BUFFER + 1];
  snprintf(joined, sizeof(joined), "%s", entry_path);
  char cleaned[REG_PATH_BUFFER + 1];
  if (!IDL_AddPart(joined, "../SetupVersion", sizeof(joined)) ||
      IDL_CleanPath(joined, cleaned, sizeof(cleaned)) == nullptr)
    return false;
  std::string key = cleaned;
  const char* name = IDL_FilePart(cleaned);
  // Cuts the path where its file part begins, leaving the key; the name points into `cleaned`,
  // which must therefore stay unchanged until the read.
  key.resize(static_cast<size_t>(IDL_PathPart(cleaned) - cleaned));
  // Room for 7 characters and the terminating null, the same limit as kEdiusVersionChars.
  char value[8];
  if (!IDL_RegisteryReadString(CurrentScanRoot(), key.c_str(), name, value, sizeof(value))) return false;
  *text = value;
  return true;
}

// Climbs from the path towards the root and returns the first "PlugIns\RTFx" folder. From
// "C:\Liquid\Bin\x.exe" it tries below "x.exe", then below "Bin", then "C:\Liquid\PlugIns\RTFx".
// Null or no match gives an empty text. The limit of 20 ends the climb even if the path stops
// getting shorter.
std::string FindRtfxFolder(const char* path) {
  std::string at = path != nullptr ? path : "";
  for (int tries = 0; tries < 20 && !at.empty(); ++tries) {
    const std::string candidate = JoinPath(at, "PlugIns\\RTFx");
    if (Exists(candidate)) return candidate;
    at = HostPathFolder(at);
  }
  return std::string();
}

std::string AfterEffectsVersionName(const char* version) {
  static constexpr const char* kNames[][2] = {
      {"10.0", "CS5"}, {"10.5", "CS5.5"}, {"11", "CS6"}, {"12", "CC"}, {"13", "CC 2014"}};
  for (const auto& name : kNames) {
    if (IDL_StrCmpNoCase(version, name[0]) == 0) return name[1];
  }
  // An unlisted version is returned unchanged, so the title still tells the installations apart.
  return version;
}

// Accepts versions from 14 up to but not including 2000 and leaves name untouched otherwise. The
// name changes its style twice: 18 gives "X8", 21 gives 21 + 1997 = "2018", and from 30 on the
// version text is used as it is.
bool CorelProductName(const char* version, std::string* name) {
  const double x = AtofC(version);
  if (x < 14 || x >= 2000) return false;
  char text[64];
  if (x < 21) {
    snprintf(text, sizeof(text), "Corel VideoStudio X%d", static_cast<int>(x) - 10);
  } else if (x < 30) {
    snprintf(text, sizeof(text), "Corel VideoStudio %d", static_cast<int>(x) + 1997);
  } else {
    snprintf(text, sizeof(text), "Corel VideoStudio %s", version);
  }
  *name = text;
  return true;
}

// Drops zeros after the decimal point: "6.50" becomes "6.5" and "7.0" becomes "7". Version 10 is
// shown as "X".
std::string EdiusShownVersion(const char* text, int32_t version) {
  if (version == 10) return "X";
  std::string shown = text;
  // Without a point, a closing zero belongs to the number itself, as in "20", and must stay. With
  // one, the point also stops the loop below.
  if (shown.find('.') != std::string::npos) {
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
  }
  return shown;
}

std::string StudioVersionText(const char* entry_path) {
  for (int from_end = 1; from_end <= 3; ++from_end) {
    const std::string component = ComponentFromEnd(entry_path, from_end);
    // Skips "studio" and the character after it: "Studio 15" gives "15". The size test makes sure
    // that this character exists, as substr throws when it starts beyond the end.
    if (component.size() > 6 && BeginsWithNoCase(component.c_str(), "studio")) return component.substr(7);
  }
  return std::string();
}

std::string LiquidVersionText(const char* rtfx_folder) {
  // The folder ends in "PlugIns\RTFx", so the third component from the end is the program's own
  // folder.
  const std::string component = ComponentFromEnd(rtfx_folder, 3);
  struct Word {
    const char* head;
    size_t drop;
  };
  // The count to drop includes the separator: "Edition 5.5" without its first 8 characters is
  // "5.5", while "Liquid." already contains its point.
  static constexpr Word kWords[] = {{"edition", 8}, {"Liquid.", 7}, {"Avid Liquid", 12}};
  for (const Word& word : kWords) {
    if (BeginsWithNoCase(component.c_str(), word.head))
      return component.size() > word.drop ? component.substr(word.drop) : std::string();
  }
  return std::string();
}

// Reads the number at the first digit and ignores what follows it: "PowerDirector13" gives 13.
// Returns -1 without a digit. The text must not be null.
int32_t NumberAtFirstDigit(const char* text) {
  for (const char* at = text; *at != '\0'; ++at) {
    if (isdigit(static_cast<unsigned char>(*at))) return atoi(at);
  }
  return -1;
}

}  // namespace setup_ns
