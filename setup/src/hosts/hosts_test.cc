/*
 * Checks host detection and deployment from the first file test to the finished copy. The tests
 * lay out plug-in files in a source folder and editor fixtures on disk and in the registry, then
 * go through the setup's own order: read the arguments, run the availability tests, make the host
 * list, add the jobs and process them. Results are read from the records, the job list, the
 * protocol, the copied files and the registry. Much of the state is global to the process, so
 * tests that go through several cases reset flags, switches or the protocol between them.
 */
#include "setup/hosts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/env.h"
#include "testing/host_test_util.h"
#include "setup/host_scans.h"
#include "setup/processing.h"

namespace setup_ns {
namespace {

// The protocol from the first line that holds `from`, so that lines can be
// checked in their order.
bool InOrder(const std::string& protocol, const std::vector<std::string>& parts, std::string* missing) {
  // The search position only moves forward, past the end of each match. A part that occurs only
  // before its predecessor therefore counts as missing, and two parts can't share the same
  // characters. On failure the part that broke the order is handed back for the message.
  size_t at = 0;
  for (const std::string& part : parts) {
    const size_t found = protocol.find(part, at);
    if (found == std::string::npos) {
      *missing = part;
      return false;
    }
    at = found + part.size();
  }
  return true;
}

std::vector<std::string> JobNames() {
  std::vector<std::string> names;
  for (int32_t i = 0; i < CountJobs(); ++i) names.push_back(GetJobName(i));
  return names;
}

// The position of the first record of that title; -1 when none.
int32_t IndexOf(const std::string& title) {
  for (int32_t i = 0; i < HostCount(); ++i) {
    if (HostRecordAt(i)->title == title) return i;
  }
  return -1;
}

int CountPrefixed(const std::string& prefix) {
  int count = 0;
  // A reverse search limited to position 0 matches only at the start of the name, so a prefix
  // inside a name isn't counted.
  for (const std::string& name : JobNames()) count += name.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// Calls each test function directly, without the switches, and checks both its answer and the
// protocol line it writes. The line matters as much as the answer, because hosts differ in what
// they name: the full path, the relative path, the first missing file or the last one tried. The
// presets case for Edius shows this: only .edius\tpd is there, yet the line names the .edius6 file
// as available.
TEST_F(HostTest, AvailabilityTestsLookForThePluginFiles) {
  struct Case {
    const char* what;
    std::vector<const char*> files;
    bool (*test)();
    bool available;
    const char* line;
  };
  const Case cases[] = {
      {"Premiere, transition only",
       {"fx-korval-mirelanta.prm"},
       TestPremiereAvailable,
       true,
       "fx-korval-mirelanta.prm\" available"},
      {"Premiere, nothing", {}, TestPremiereAvailable, false, "vf-korval-mirelanta.prm\" not exists"},
      {"After Effects keeps its tag",
       {".ae\\korval-mirelanta.aex"},
       TestAfterEffectsAvailable,
       true,
       "AffterEffects-Plugin: "},
      {"Corel names the relative path",
       {".corel\\KorvalMirelanta20Corel4.vft"},
       TestCorelAvailable,
       true,
       "Corel-Plugin: \".corel\\KorvalMirelanta20Corel4.vft\" available"},
      {"Edius through its presets folder",
       {".edius\\tpd\\x.tpd"},
       TestEdiusAvailable,
       true,
       "Edius-Plugin: \".edius6\\korval-mirelanta.tpi\" available"},
      {"Edius 6.5", {".edius65\\korval-mirelanta.tpi"}, TestEdiusAvailable, true, "Edius-Plugin: "},
      {"OFX bundle folder",
       {".ofx\\Mirelanta.ofx.bundle\\Contents\\Info.plist"},
       TestOfxAvailable,
       true,
       "Mirelanta.ofx.bundle\" available"},
      {"OFX bundle as a file is not a bundle folder's content", {}, TestOfxAvailable, false, "Ofx-Plugin: "},
      {"Studio", {".pinnacle\\korval-mirelanta2.fex"}, TestStudioAvailable, true, "RTFxV2-Plugin: "},
      {"Edition needs both files",
       {".pinnacle\\mirelanta-filter.xml"},
       TestPinnacleEditionAvailable,
       false,
       "korval-mirelanta.fex\" not exists"},
      {"Edition with both",
       {".pinnacle\\mirelanta-filter.xml", ".pinnacle\\korval-mirelanta.fex"},
       TestPinnacleEditionAvailable,
       true,
       "korval-mirelanta.fex\" available"},
      {"Edition names the first missing file",
       {},
       TestPinnacleEditionAvailable,
       false,
       "mirelanta-filter.xml\" not exists"},
      {"Media Composer",
       {".avid\\korval-mirelanta.avx"},
       TestMediaComposerAvailable,
       true,
       "Avid MediaComposer: \".avid\\korval-mirelanta.avx\" available"},
      {"Movie Maker", {"korval-mirelanta-mm3.dll"}, TestMovieMakerAvailable, true, "MovieMaker-Plugin: "},
      {"Magix 64-bit set",
       {".magix\\korval-mirelanta_x64.dll"},
       TestMagixAvailable,
       true,
       ".magix\\korval-mirelanta_x64.dll\" available"},
      {"Magix names the last path tested",
       {},
       TestMagixAvailable,
       false,
       ".magix\\korval-mirelanta_x64.dll\" not exists"},
      {"CyberLink",
       {".cyberlink\\KorvalMirelanta20.dll"},
       TestCyberLinkAvailable,
       true,
       "PowerDirector-Plugin: \".cyberlink\\KorvalMirelanta20.dll\" available"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a source folder of its own, so a file written for one case can't make a later
    // one succeed. The folder is made explicitly because some cases write no file at all.
    const std::string folder = "source" + std::to_string(index++);
    tree_.MakeDir(folder);
    for (const char* file : c.files) tree_.Write(folder + "\\" + file, "x");
    SetVariableText(kVarSrcAppPath, tree_.Path(folder).c_str(), kCodePageSystem);
    // Emptied before each call, since several cases look for the same text and a line left by an
    // earlier case would satisfy a later one.
    tree_.Write("protocol.txt", "");
    EXPECT_EQ(c.available, c.test());
    EXPECT_NE(std::string::npos, Protocol().find(c.line)) << Protocol();
  }
}

// Gives each host only part of its files, to show that the flags tell the files apart while the
// host as a whole still counts as available. Premiere has its filter but no transition, Corel the
// .vfx but not the .vft, and CyberLink the DLL without its XML. Magix has the DLLs of both sets,
// so the choice between them is tested too.
TEST_F(HostTest, EachFileOfATwoFileHostKeepsItsFlag) {
  tree_.Write("current\\vf-korval-mirelanta.prm", "x");
  tree_.Write("current\\.corel\\mirelant.vfx", "x");
  tree_.Write("current\\.magixdelux\\korval-mirelanta.dll", "x");
  tree_.Write("current\\.magix\\korval-mirelanta_x64.dll", "x");
  tree_.Write("current\\.cyberlink\\KorvalMirelanta20.dll", "x");
  ASSERT_TRUE(TestPremiereAvailable());
  ASSERT_TRUE(TestCorelAvailable());
  ASSERT_TRUE(TestMagixAvailable());
  ASSERT_TRUE(TestCyberLinkAvailable());
  const HostScanFlags& flags = ScanFlags();
  EXPECT_TRUE(flags.premiere_filter);
  EXPECT_FALSE(flags.premiere_transition);
  EXPECT_TRUE(flags.corel_vfx);
  EXPECT_FALSE(flags.corel_vft);
  // The older set wins when both are there.
  EXPECT_STREQ(".magixdelux\\korval-mirelanta.dll", flags.magix_dll);
  EXPECT_STREQ(".magixdelux\\korval-mirelanta-transition.vxx", flags.magix_transition);
  EXPECT_FALSE(flags.cyberlink_xml);
}

// ALLPLUGS leaves out Pinnacle Edition and Movie Maker, which must be named as well. The ofx
// column also serves for CyberLink and Studio, because in these cases all three come with ALLPLUGS
// and none of them with PREMIERE alone.
TEST_F(HostTest, SwitchesChooseTheHostsTested) {
  MakeSourceFolder();
  struct Case {
    const char* arguments;
    bool edition;
    bool movie_maker;
    bool ofx;
  };
  const Case cases[] = {
      {"ALLPLUGS", false, false, true},
      {"ALLPLUGS PINEDITION MOVIEMAKER", true, true, true},
      {"PREMIERE PINEDITION", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Both resets are needed. RunHostAvailabilityTests writes only the flags of switched-on hosts,
    // so without ResetScanFlags the movie_maker flag set by the second case would still be true in
    // the third, which expects false.
    ResetSwitches();
    ResetScanFlags();
    ReadArgsAndCommandLine(c.arguments);
    RunHostAvailabilityTests();
    const HostScanFlags& flags = ScanFlags();
    EXPECT_TRUE(flags.premiere);
    EXPECT_EQ(c.edition, flags.pinnacle_edition);
    EXPECT_EQ(c.movie_maker, flags.movie_maker);
    EXPECT_EQ(c.ofx, flags.ofx);
    EXPECT_EQ(c.ofx, flags.cyberlink);
    EXPECT_EQ(c.ofx, flags.studio);
  }
}

// Pure text rules that need neither files nor the registry, hence a plain test without the fixture
// class.
TEST(HostVersionRules, VersionTextsAndNames) {
  // The version is matched as text and not as a number: "12" becomes "CC", while "12.0" isn't a
  // known text and comes back as it is, like "14.2".
  const char* const after_effects[][2] = {{"10.0", "CS5"},   {"10.5", "CS5.5"}, {"11", "CS6"},   {"12", "CC"},
                                          {"13", "CC 2014"}, {"12.0", "12.0"},  {"14.2", "14.2"}};
  for (const auto& c : after_effects) EXPECT_EQ(c[1], AfterEffectsVersionName(c[0])) << c[0];

  struct Corel {
    const char* version;
    bool served;
    const char* name;
  };
  // Only the number before the point picks the name. 14 is served as X4 and 20 as X10, which is
  // the number less 10; 21 becomes 2018 and 29 becomes 2026, which is the number plus 1997. From
  // 30 on the version is shown as given. 13.9, 2019 and a text without a number are refused, and
  // the name is then not checked.
  const Corel corel[] = {{"13.9", false, ""},
                         {"14.0", true, "Corel VideoStudio X4"},
                         {"20.5", true, "Corel VideoStudio X10"},
                         {"21", true, "Corel VideoStudio 2018"},
                         {"29.9", true, "Corel VideoStudio 2026"},
                         {"2019", false, ""},
                         {"30.1", true, "Corel VideoStudio 30.1"},
                         {"Pro", false, ""}};
  for (const Corel& c : corel) {
    std::string name;
    EXPECT_EQ(c.served, CorelProductName(c.version, &name)) << c.version;
    if (c.served) EXPECT_EQ(c.name, name) << c.version;
  }

  struct Edius {
    const char* text;
    int32_t version;
    const char* shown;
  };
  // A trailing zero goes, so "6.50" shows as 6.5 and "7.00" as 7, and version 10 shows as X. The
  // whole number is passed beside the text.
  const Edius edius[] = {{"7.00", 7, "7"}, {"6.50", 6, "6.5"}, {"10.00", 10, "X"}, {"8", 8, "8"}, {"9.10", 9, "9.1"}};
  for (const Edius& c : edius) EXPECT_EQ(c.shown, EdiusShownVersion(c.text, c.version)) << c.text;

  // The number must belong to a "Studio" part of the key path. A Studio part without a number
  // gives an empty text, and so does a number behind another word, as in "Editor 3".
  const char* const studio[][2] = {{"SOFTWARE\\Avid\\Studio 16\\Main path", "16"},
                                   {"SOFTWARE\\Pinnacle\\InstallManager\\Studio 15\\InstallPath", "15"},
                                   {"SOFTWARE\\Avid\\Studio\\Main path", ""},
                                   {"SOFTWARE\\Avid\\Editor 3\\Main path", ""}};
  for (const auto& c : studio) EXPECT_EQ(c[1], StudioVersionText(c[0])) << c[0];

  // The folder name must hold Liquid or Edition, in either case of letters, and a point or a space
  // may stand before the number. A Studio folder gives an empty text even though it has a number.
  const char* const liquid[][2] = {{"C:\\P\\Liquid.6\\PlugIns\\RTFx", "6"},
                                   {"C:\\P\\Edition 5.5\\PlugIns\\RTFx", "5.5"},
                                   {"C:\\P\\avid liquid 7.2\\PlugIns\\RTFx", "7.2"},
                                   {"C:\\P\\Studio 9\\PlugIns\\RTFx", ""}};
  for (const auto& c : liquid) EXPECT_EQ(c[1], LiquidVersionText(c[0])) << c[0];

  EXPECT_EQ(16, NumberAtFirstDigit("PowerDirector16"));
  EXPECT_EQ(-1, NumberAtFirstDigit("PowerDirector"));
}

// The search starts at the path given and goes up one folder per try, looking for PlugIns\RTFx in
// each. The path needn't exist: the first check passes a program name with an icon index behind
// it.
TEST_F(HostTest, FindRtfxFolderClimbsTwentyFolders) {
  tree_.MakeDir("hosts\\Liquid\\PlugIns\\RTFx");
  std::string deep = HostsRoot() + "\\Liquid";
  for (int i = 0; i < 19; ++i) deep += "\\d";
  // MakeDir takes a path relative to the tree, so the root and the backslash after it are cut off.
  tree_.MakeDir(deep.substr(tree_.root().size() + 1));
  EXPECT_EQ(HostsRoot() + "\\Liquid\\PlugIns\\RTFx", FindRtfxFolder((HostsRoot() + "\\Liquid\\prog.exe,0").c_str()));
  // Nineteen folders below: the twentieth try finds it; one more is too far.
  EXPECT_EQ(HostsRoot() + "\\Liquid\\PlugIns\\RTFx", FindRtfxFolder(deep.c_str()));
  EXPECT_EQ("", FindRtfxFolder((deep + "\\e").c_str()));
  EXPECT_EQ("", FindRtfxFolder(""));
}

// Every editor's fixture, scanned in a dry run: the records in the scans'
// order, and the protocol's account of what was passed over and why.
TEST_F(HostTest, ScanOverEveryEditorsFixture) {
  MakeSourceFolder();
  for (const char* name : {"premiere", "aftereffects", "corel", "edius", "edition", "studio", "mediacomposer",
                           "moviemaker", "magix", "cyberlink"})
    ImportFixture(name);
  const std::string shared = Text(ProgramFilesFolder()) + "\\CyberLink\\Shared files";
  // The real CyberLink folder may already exist on the machine running the test, so the dry run is
  // judged by whether this has changed, not by whether the folder is absent.
  const bool shared_before = Exists(shared);
  // Zero makes this a dry run: the scans still fill the table and write the protocol, but the
  // folder that the CyberLink scan would create appears only as a "DRY MkDir" line. It must be set
  // before MakeHostList, which does the scanning.
  SetVariableNumber(kVarDoModify, 0);
  ReadArgsAndCommandLine("ALLPLUGS PINEDITION MOVIEMAKER");
  RunHostAvailabilityTests();
  HostListHolder list = MakeHostList(*app_);
  ASSERT_TRUE(list);

  struct Expected {
    int32_t kind;
    const char* title;
    const char* destination;
    bool selected;
  };
  // The rows stand in the order of the scans and, within a host, in the order found. "EDIUS 7
  // Plug-in" is expected twice with the same destination, so a repeated folder isn't dropped
  // there, while the Adobe and Edition scans do report repeats as skipped. Only the Liquid.6
  // record starts deselected.
  const Expected expected[] = {
      {0, "Adobe Plug-in: Effects", "@ROOT@\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore\\vf-korval-mirelanta.prm", true},
      {0, "Adobe Plug-in: Transitions", "@ROOT@\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore\\fx-korval-mirelanta.prm",
       true},
      {0, "Adobe Elements Plug-in: Effects", "@ROOT@\\Adobe\\Elements 11\\Plug-ins\\vf-korval-mirelanta.prm", true},
      {0, "Adobe Elements Plug-in: Transitions", "@ROOT@\\Adobe\\Elements 11\\Plug-ins\\fx-korval-mirelanta.prm", true},
      {8, "After Effects CC", "@ROOT@\\AE\\CC\\Support Files\\Plug-ins\\Korval\\korval-mirelanta.aex", true},
      {1, "Corel VideoStudio X4 Transition", "@ROOT@\\Corel\\VSX4\\vfx_plug\\mirelant.vfx", true},
      {1, "Corel VideoStudio X4 Filter", "@ROOT@\\Corel\\VSX4\\vft_plug\\KorvalMirelanta20Corel4.vft", true},
      {1, "Corel VideoStudio 2018 Transition", "@ROOT@\\Corel\\VS2018\\vfx_plug\\mirelant.vfx", true},
      {6, "Neo 3 Plug-in", "@ROOT@\\Canopus\\EDIUS Neo 3\\Plugins\\korval-mirelanta.tpi", true},
      {6, "EDIUS 7 Plug-in", "@ROOT@\\EDIUS 7\\Plugins\\korval-mirelanta.tpi", true},
      {6, "EDIUS 9 Plug-in", "@ROOT@\\GV\\EDIUS 9\\Plugins\\korval-mirelanta.tpi", true},
      {6, "EDIUS 8.5 Plug-in", "@ROOT@\\GV\\EDIUS WG\\Plugins\\korval-mirelanta.tpi", true},
      {6, "EDIUS X Plug-in", "@ROOT@\\GV\\EDIUS X\\Plugins\\korval-mirelanta.tpi", true},
      {6, "EDIUS 7 Plug-in", "@ROOT@\\EDIUS 7\\Plugins\\korval-mirelanta.tpi", true},
      {2, "OFX Plug-in", "@COMMONFILES@\\OFX\\Plugins\\Korval\\Mirelanta.ofx.bundle", true},
      {3, "Plugin for Pinnacle Edition 6", "@ROOT@\\Pinnacle\\Liquid.6\\PlugIns\\RTFx\\korval-mirelanta.fex", false},
      {3, "Plugin for Avid Liquid 7.2", "@ROOT@\\Avid\\Avid Liquid 7.2\\PlugIns\\RTFx\\korval-mirelanta.fex", true},
      {5, "Pinnacle Studio 16 Plugin",
       "@ROOT@\\Avid\\Studio 16\\PlugIns\\RTFxV2\\Korval\\Mirelanta\\korval-mirelanta2.fex", true},
      {5, "Pinnacle Studio 15 Plugin",
       "@ROOT@\\Pinnacle\\Studio 15\\PlugIns\\RTFxV2\\Korval\\Mirelanta\\korval-mirelanta2.fex", true},
      {7, "MediaComposer Plug-in", "@ROOT@\\Avid Technology\\AVX2_Plug-ins\\korval-mirelanta.avx", true},
      {7, "MediaComposer Plug-in", "@PROGRAMFILES@\\Avid\\AVX2_Plug-Ins\\korval-mirelanta.avx", true},
      {9, "Movie Maker", "@PROGRAMFILES@\\Movie Maker\\Shared\\AddOnTFX\\korval-mirelanta-mm3.dll", true},
      {10, "Plug-in for MAGIX", "@COMMONAPPDATA@\\Magix\\Common\\VfxPlugins\\korval-mirelanta_x64.dll", true},
      {11, "PowerDirector Plug-in",
       "@SHELLPROGRAMFILES@\\CyberLink\\Shared files\\PlugIn\\Korval\\KorvalMirelanta20.dll", true},
  };
  const std::string protocol = Protocol();
  // Stops the test on a mismatch, because the loop below uses the list's positions as indexes into
  // the expected rows and would read past their end if the list were longer.
  ASSERT_EQ(static_cast<int32_t>(sizeof(expected) / sizeof(expected[0])), list->Count()) << protocol;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const Expected& e = expected[i];
    const HostRecord& record = *HostRecordAt(i);
    std::string destination = Resolve(e.destination);
    // These two placeholders stand for folders known only at run time, so they are filled in here
    // after Resolve has replaced its own. A name is replaced only at the start of the destination.
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"@COMMONFILES@", Text(CommonFilesFolder())},
                                      {"@SHELLPROGRAMFILES@", Text(ProgramFilesFolder())}}) {
      if (destination.rfind(name, 0) == 0) destination.replace(0, name.size(), value);
    }
    SCOPED_TRACE(e.title);
    EXPECT_EQ(e.kind, record.kind);
    EXPECT_EQ(e.title, record.title);
    EXPECT_EQ(destination, record.destination);
    EXPECT_EQ(e.selected, list->IsSelected(i));
    EXPECT_TRUE(list->IsAvailable(i));
  }
  // Fields that the rows above don't cover, each checked on one record. The last line shows that
  // Neo 3 is served from the .edius7 plug-in and not from another Edius folder.
  EXPECT_EQ("Pinnacle-Edition plug-in %k1 Copy to", HostRecordAt(IndexOf("Plugin for Pinnacle Edition 6"))->job_title);
  EXPECT_EQ(HostsRoot() + "\\AE\\CC\\Support Files\\Presets", HostRecordAt(IndexOf("After Effects CC"))->host_folder);
  EXPECT_EQ(HostsRoot() + "\\Avid\\Studio 16", HostRecordAt(IndexOf("Pinnacle Studio 16 Plugin"))->host_folder);
  EXPECT_EQ(9, HostRecordAt(IndexOf("EDIUS 9 Plug-in"))->version);
  EXPECT_EQ(tree_.Path("current\\.edius7\\korval-mirelanta.tpi"), HostRecordAt(IndexOf("Neo 3 Plug-in"))->source);

  std::string missing;
  // Checks the reasons for passing hosts over as well as the headings. Since the parts must appear
  // in this order, a reason written under the wrong host's heading makes the test fail.
  EXPECT_TRUE(InOrder(protocol,
                      {"\nScan Adobe\n",
                       "skip - already in job-list: " + HostsRoot() + "\\Adobe\\Common",
                       " Not exists " + HostsRoot() + "\\Adobe\\Gone",
                       "\nScan AfterEffects\n",
                       " no 'FFXInstallPath' on registry",
                       "\nScan Corel\n",
                       " Version 13.0 not supported",
                       " Not exists " + HostsRoot() + "\\Corel\\VS2018\\vft_plug",
                       "\nScan EDIUS\n",
                       "+++++++++ Begin Scan Registry [id=4] ++++++++++++\nHKEY_LOCAL_MACHINE:SOFTWARE\\Canopus\\"
                       "*Edius*\\*\\Installation\\EDIUS\\PlugInDir\n",
                       "\t\"6.00\" ...\"6\"\n",
                       "\nScan OFX\n",
                       "\nScan PinEdition\n",
                       HostsRoot() + "\\Pinnacle\\Studio 9 is Studio - skip",
                       "    skip - already in job-list\n",
                       "\nScan AvidStudio\n",
                       " Not exists \"" + HostsRoot() + "\\Pinnacle\\Studio 14\\PlugIns\\RTFxV2\"",
                       "\nScan MediaComposer\n",
                       " Parent not exists " + HostsRoot() + "\\Gone",
                       "+++++++++ Begin MediaComposer Dos ++++++++++++\n",
                       "\\Avid - exists\n",
                       "\\Avid\\AVX2_Plug-Ins - not exists\n",
                       "\nScan MovieMaker\n",
                       "Found MovieMaker in 'App Paths': ",
                       "Found MovieMaker in 'Program Files': ",
                       "\nScan MagixDelux\n",
                       "\nScan PowerDirector\n",
                       "DSP Version 0 not supported: [SOFTWARE\\CyberLink\\PowerDirector\\InstallPath]",
                       "DSP Version 12 not supported: [SOFTWARE\\CyberLink\\PowerDirector12\\InstallPath]",
                       "DRY MkDir \"" + shared + "\""},
                      &missing))
      << missing << "\n"
      << protocol;
  // Each record names itself, so that a silent run's protocol tells what it found.
  EXPECT_NE(std::string::npos, protocol.find("    Target \"Corel VideoStudio X4 Transition\": " + HostsRoot() +
                                             "\\Corel\\VSX4\\vfx_plug\\mirelant.vfx\n"));
  EXPECT_NE(std::string::npos, protocol.find("    Target \"Neo 3 Plug-in\": "));
  // Detection changes nothing in a dry run.
  EXPECT_EQ(shared_before, Exists(shared));
}

// Fills the table past its limit. Only the filter file is in the source folder, so each of the 300
// keys yields one record. Keys 1000 to 1254 take indexes 0 to 254 and bring the count to 255. The
// remaining 45 keys, 1255 to 1299, each overwrite the slot at index 255, which ends up holding
// 1299.
TEST_F(HostTest, TableKeepsAtMost255Targets) {
  tree_.Write("current\\vf-korval-mirelanta.prm", "x");
  OwnKey("SOFTWARE\\Adobe\\Premiere Pro");
  for (int i = 0; i < 300; ++i) {
    const std::string folder = tree_.MakeDir("hosts\\p" + std::to_string(1000 + i));
    ASSERT_TRUE(IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE,
                                               ("SOFTWARE\\Adobe\\Premiere Pro\\" + std::to_string(1000 + i)).c_str(),
                                               "CommonPluginInstallPath", folder.c_str()));
  }
  ReadArgsAndCommandLine("PREMIERE");
  RunHostAvailabilityTests();
  HostListHolder list = MakeHostList(*app_);
  ASSERT_TRUE(list);
  EXPECT_EQ(255, list->Count());
  // The last keys all went into the uncounted 256th record.
  EXPECT_EQ(Resolve("@ROOT@\\p1299\\vf-korval-mirelanta.prm"), HostRecordAt(255)->destination);
  // The slot is readable by index but stays outside the count, so its destination isn't listed,
  // and below it gets no job: 255 jobs, not 256.
  EXPECT_FALSE(IsDestinationListed(HostRecordAt(255)->destination.c_str()));
  EXPECT_EQ(Resolve("@ROOT@\\p1254\\vf-korval-mirelanta.prm"), HostRecordAt(254)->destination);
  list->AddHostJobs();
  EXPECT_EQ(255, CountJobs());
}

// The records belong to the table and not to the list object. A second list made after the first
// is released must therefore show the same four records with the second one still deselected.
TEST_F(HostTest, ListReusesTheScanAndItsSelections) {
  MakeSourceFolder();
  ImportFixture("premiere");
  ReadArgsAndCommandLine("PREMIERE");
  RunHostAvailabilityTests();
  HostListHolder first = MakeHostList(*app_);
  ASSERT_EQ(4, first->Count());
  first->SetSelected(1, false);
  T_String folder;
  first->Folder(0, &folder);
  EXPECT_EQ(HostsRoot() + "\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore", Text(folder));
  // The path differs from the record only in the case of its letters and must still be found.
  EXPECT_TRUE(IsDestinationListed(
      (HostsRoot() + "\\ADOBE\\common\\Plug-ins\\7.0\\MediaCore\\VF-korval-mirelanta.prm").c_str()));
  EXPECT_FALSE(IsDestinationListed(nullptr));
  first.Release();

  // Emptied after the first scan, so that a "Scan Adobe" heading found later could come only from
  // a second scan.
  tree_.Write("protocol.txt", "");
  HostListHolder second = MakeHostList(*app_);
  EXPECT_EQ(4, second->Count());
  EXPECT_FALSE(second->IsSelected(1));
  EXPECT_EQ(std::string::npos, Protocol().find("Scan Adobe")) << "scanned again";
  T_String title = T_String("untouched", kCodePageUtf8);
  second->Title(3, &title);
  EXPECT_EQ("Adobe Elements Plug-in: Transitions", Text(title));

  // The base's defaults: an empty list that leaves texts alone.
  HostList empty;
  empty.Title(0, &title);
  EXPECT_EQ("Adobe Elements Plug-in: Transitions", Text(title));
  EXPECT_EQ(0, empty.Count());
  EXPECT_FALSE(empty.IsAvailable(0));
}

// Follows the jobs from the records through to a changed selection. A plug-in's copy job is named
// by its destination, while the extra jobs beside it carry the prefix of their host kind, so the
// two sorts are counted in different ways.
TEST_F(HostTest, DeploymentJobsFollowTheSelection) {
  MakeSourceFolder();
  for (const char* name : {"premiere", "aftereffects", "edius", "edition", "studio", "magix", "cyberlink"})
    ImportFixture(name);
  ReadArgsAndCommandLine("ALLPLUGS PINEDITION");
  RunHostAvailabilityTests();
  HostListHolder list = MakeHostList(*app_);
  ASSERT_TRUE(list);
  list->AddHostJobs();
  const std::vector<std::string> names = JobNames();
  // Every selected record's copy job, by its destination; the unselected
  // Liquid 6 record has none.
  for (int32_t i = 0; i < list->Count(); ++i) {
    const HostRecord& record = *HostRecordAt(i);
    // Asks for at least one job and not exactly one, because two Edius records share a
    // destination.
    EXPECT_EQ(record.selected != 0, std::count(names.begin(), names.end(), record.destination) > 0) << record.title;
  }
  EXPECT_EQ(1, CountPrefixed("aftereffects-{"));
  // Six Edius records (two naming one folder), one presets job each.
  EXPECT_EQ(6, CountPrefixed("edius-{"));
  // Studio 16 and 15: three files beside each plug-in; Studio 16 also three
  // removals of the first generation's files.
  EXPECT_EQ(9, CountPrefixed("avid-studio-{"));
  int removals = 0;
  for (int32_t i = 0; i < CountJobs(); ++i) {
    // Old-file removals are told apart by their priority. Their titles must name the RTFx folder
    // of Studio 16, which shows that the removals leave Studio 15 alone.
    if (GetJobPriority(i) != kOldFileRemovalPriority) continue;
    ++removals;
    T_String title;
    GetJob(*app_, i)->Title(&title);
    EXPECT_NE(std::string::npos, Text(title).find("\\Avid\\Studio 16\\PlugIns\\RTFx\\")) << Text(title);
  }
  EXPECT_EQ(3, removals);
  // Liquid 7.2: three files and the memory reserve.
  EXPECT_EQ(4, CountPrefixed("pin-liquid-{"));
  EXPECT_EQ(2, CountPrefixed("MagixDelux-{"));
  EXPECT_EQ(1, CountPrefixed("dsp-{"));

  // The plug-in page: shown (remove), a host deselected, left (add).
  const int32_t liquid = IndexOf("Plugin for Avid Liquid 7.2");
  const int32_t after_effects = IndexOf("After Effects CC");
  // Both records must exist before going on: for a position of -1 HostRecordAt gives null, and the
  // After Effects record is read directly further down.
  ASSERT_GE(liquid, 0);
  ASSERT_GE(after_effects, 0);
  list->RemoveHostJobs();
  // Zero here shows that removal takes the copy jobs named by destination as well as the prefixed
  // ones.
  EXPECT_EQ(0, CountJobs());
  list->SetSelected(liquid, false);
  list->SetSelected(after_effects, false);
  list->AddHostJobs();
  EXPECT_EQ(0, CountPrefixed("pin-liquid-{"));
  EXPECT_EQ(0, CountPrefixed("aftereffects-{"));
  const std::vector<std::string> left = JobNames();
  // The prefix count above doesn't cover the copy job, whose name is the destination, so it is
  // looked for separately.
  EXPECT_EQ(0, std::count(left.begin(), left.end(), HostRecordAt(after_effects)->destination));
  // Nine again and not eighteen: the jobs of hosts still selected are added back once after the
  // removal.
  EXPECT_EQ(9, CountPrefixed("avid-studio-{"));
}

// Each plug-in lands in its host folder byte for byte, the bundle as a
// tree, and every copied path is recorded for the uninstall.
TEST_F(HostTest, RealRunDeploysEveryPlugin) {
  MakeSourceFolder();
  for (const char* name :
       {"premiere", "aftereffects", "edius", "edition", "studio", "moviemaker", "magix", "cyberlink"})
    ImportFixture(name);
  const std::string bundle = Text(CommonFilesFolder()) + "\\OFX\\Plugins\\Korval\\Mirelanta.ofx.bundle";
  RemoveAtEnd(bundle);
  RemoveAtEnd(Resolve("@COMMONAPPDATA@\\Magix\\Common\\VfxPlugins"));
  RemoveAtEnd(Resolve("@PROGRAMFILES@\\Movie Maker\\Shared\\AddOnTFX\\Korval-Mirelanta"));
  OwnKey("SOFTWARE\\Pinnacle Systems");
  // Replaces the machine's own answer so the reserve is the same everywhere. 256 shifted left by
  // 20 is 268435456 bytes, which lies between 255000000 and 512000000 and so leads to the 32
  // checked at the end.
  SetVideoMemoryQuery([](uint64_t* total) {
    *total = 256ull << 20;
    return true;
  });
  ReadArgsAndCommandLine("ALLPLUGS PINEDITION MOVIEMAKER");
  RunHostAvailabilityTests();
  HostListHolder list = MakeHostList(*app_);
  ASSERT_TRUE(list);
  list->AddHostJobs();
  SilentProgress progress;
  ASSERT_TRUE(ProcessJobs(*app_, progress)) << Protocol();

  // Must be sorted, because the lookups below are binary searches.
  const std::vector<std::string> records = SortedRecords();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const HostRecord& record = *HostRecordAt(i);
    SCOPED_TRACE(record.title);
    // The deselected Liquid 6 target had no job, so nothing may have been written there.
    if (record.selected == 0) {
      EXPECT_FALSE(Exists(record.destination));
      continue;
    }
    // The OFX target is a folder, so its bytes can't be compared as a whole; two files inside the
    // bundle stand for the tree.
    if (record.kind == kHostOfx) {
      for (const char* file : {"\\Contents\\Info.plist", "\\Contents\\Win64\\Mirelanta.ofx"})
        EXPECT_EQ(ReadFileBytes(record.source + file), ReadFileBytes(record.destination + file)) << file;
    } else {
      EXPECT_EQ(ReadFileBytes(record.source), ReadFileBytes(record.destination));
    }
    EXPECT_TRUE(std::binary_search(records.begin(), records.end(), record.destination)) << record.destination;
  }
  // The files beside the plug-ins and the presets.
  const std::string studio = HostsRoot() + "\\Avid\\Studio 16\\PlugIns\\";
  EXPECT_EQ(ReadFileBytes(tree_.Path("current\\.pinnacle\\korval-mirelanta.png")),
            ReadFileBytes(studio + "RTFxV2\\Korval\\Mirelanta\\korval-mirelanta.png"));
  EXPECT_TRUE(Exists(HostsRoot() + "\\AE\\CC\\Support Files\\Presets\\Korval - Mirelanta\\Glow.ffx"));
  EXPECT_TRUE(Exists(HostsRoot() + "\\GV\\EDIUS 9\\Preset\\Mirelanta.tpd"));
  EXPECT_TRUE(Exists(Resolve("@COMMONAPPDATA@\\Magix\\Common\\VfxPlugins\\korval-mirelanta-SingleFx.vsx")));
  const std::string add_ons = Resolve("@PROGRAMFILES@\\Movie Maker\\Shared\\AddOnTFX\\");
  EXPECT_TRUE(Exists(add_ons + "Mirelanta.xml"));
  // The project file goes into the Korval-Mirelanta subfolder and not beside the DLL. It is copied
  // there but has no record of its own path, unlike the plug-in files checked in the loop.
  EXPECT_FALSE(Exists(add_ons + "Soft.mprj"));
  EXPECT_TRUE(Exists(add_ons + "Korval-Mirelanta\\Soft.mprj"));
  EXPECT_FALSE(std::binary_search(records.begin(), records.end(), add_ons + "Korval-Mirelanta\\Soft.mprj"));
  // The first generation's files are gone.
  EXPECT_FALSE(Exists(studio + "RTFx\\korval-mirelanta.fex"));
  EXPECT_FALSE(Exists(studio + "RTFx\\mirelanta-filter.xml"));
  EXPECT_FALSE(Exists(studio + "RTFx\\mirelanta-transition.xml"));
  // The deployed Movie Maker server is registered and recorded for the
  // uninstall's unregistering.
  EXPECT_EQ(1,
            IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, "Software\\KorvalTest\\korval-mirelanta-mm3.dll", nullptr));
  EXPECT_EQ(add_ons + "korval-mirelanta-mm3.dll", Text(ReadUninstallRecords(*app_, kRecordRegisterService)));
  int32_t reserve = 0;
  EXPECT_TRUE(
      IDL_RegisteryReadNumber(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Pinnacle Systems\\3DServer", "MLimiterMB", &reserve));
  EXPECT_EQ(32, reserve);
}

// Checks the value written to the registry for several amounts of video memory, then the exact
// limits, and last that a dry run writes nothing. An amount that couldn't be determined counts as
// the smallest: 4096 MB marked unknown still gives 8.
TEST_F(HostTest, LiquidReserveFollowsTheVideoMemory) {
  OwnKey("SOFTWARE\\Pinnacle Systems\\3DServer");
  struct Case {
    uint64_t megabytes;
    bool known;
    const char* value;
  };
  // Static, because a lambda without captures can still use static locals, while ordinary locals
  // would need a capture.
  static uint64_t g_bytes;
  static bool g_known;
  // The limits are decimal bytes while these amounts are binary megabytes. 128 MB is 134217728
  // bytes and gives 8, 256 MB is 268435456 and gives 32 (0x20), and 512 MB is 536870912, which is
  // above 512000000 and gives 64 (0x40).
  const Case cases[] = {{128, true, "0x8"}, {256, true, "0x20"}, {512, true, "0x40"}, {4096, false, "0x8"}};
  SetVideoMemoryQuery([](uint64_t* total) {
    *total = g_bytes;
    return g_known;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.megabytes);
    g_bytes = c.megabytes << 20;
    g_known = c.known;
    EXPECT_TRUE(ReserveLiquidGpuMemory(*app_));
    // Read back with the system's own tool, so both the value and its type are checked apart from
    // the setup's registry functions. The tool prints a DWORD in hexadecimal, hence the expected
    // texts.
    const std::string query = RunTool("reg.exe query \"HKLM\\SOFTWARE\\Pinnacle Systems\\3DServer\" /v MLimiterMB");
    EXPECT_NE(std::string::npos, query.find("REG_DWORD")) << query;
    EXPECT_NE(std::string::npos, query.find(c.value)) << query;
  }
  // Both ends of the middle range belong to it: 255000000 and 512000000 bytes give 32, while one
  // byte less or one byte more falls to 8 or rises to 64.
  EXPECT_EQ(8, LiquidGpuReserve(true, 254999999));
  EXPECT_EQ(32, LiquidGpuReserve(true, 255000000));
  EXPECT_EQ(32, LiquidGpuReserve(true, 512000000));
  EXPECT_EQ(64, LiquidGpuReserve(true, 512000001));

  // A dry run only names the reserve.
  IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Pinnacle Systems\\3DServer", 1);
  SetVariableNumber(kVarDoModify, 0);
  g_bytes = 512ull << 20;
  g_known = true;
  tree_.Write("protocol.txt", "");
  EXPECT_TRUE(ReserveLiquidGpuMemory(*app_));
  EXPECT_NE(std::string::npos, Protocol().find("Dry: Reverse (64) GPU-Mem for Liquid\n")) << Protocol();
  EXPECT_EQ(0, IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Pinnacle Systems\\3DServer", nullptr));
}

}  // namespace
}  // namespace setup_ns
