/*
 * Tests registration against the real system: regsvr32, the machine's registry and the system
 * folder are used, not imitations. Each test builds its files in a temporary tree, runs jobs
 * directly or from the job list, and then compares registry, protocol and message boxes with what
 * is expected. Recorder programs stand where installers or a planted regsvr32 would be and log
 * their start and end, which shows both what ran and whether the caller waited.
 */
#include "setup/registration.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/registry.h"
#include "setup/registry_text.h"
#include "testing/copy_test_util.h"
#include "testing/recorder_test_util.h"
#include "testing/tool_test_util.h"

namespace setup_ns {
namespace {

// The job list outlives a single test, so it is emptied before and after each one; tests that
// count jobs rely on that. The source folder is set to "medium" in the tree, which is what %k18
// expands to in the paths below.
class RegistrationTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    FreeJobList();
    SetVariableText(kVarSrcAppPath, tree_.Path("medium").c_str(), kCodePageSystem);
  }
  void TearDown() override {
    FreeJobList();
    CopyTest::TearDown();
  }
  // A COM server of its own name, so that its marker key is the test's own.
  std::string InstallServer(const std::string& relative) {
    // Write makes an empty file at the place first; the copy then replaces it, as FALSE allows
    // overwriting.
    const std::string path = tree_.Write(relative, "");
    CopyFileA(SETUP_COM_SERVER_PATH, path.c_str(), FALSE);
    return path;
  }
  // The test server is expected to make a key named after its own file while registered, so the
  // key's presence tells whether registration took place.
  static bool MarkerExists(const std::string& server) {
    const std::string key = "Software\\KorvalTest\\" + std::string(IDL_FilePart(server.c_str()));
    return RegistryKeyExists(key);
  }
  static bool RegistryKeyExists(const std::string& key) {
    HKEY opened = IDL_RegisteryOpenRead(REGROOT_LOCAL_MACHINE, key.c_str());
    if (opened == nullptr) return false;
    IDL_RegisteryCloseKey(opened);
    return true;
  }
  // False both for a value that cannot be read and for one that differs.
  static bool ReadsAs(const char* key, const std::string& name, const std::string& value) {
    std::string read;
    return ReadWholeString(REGROOT_LOCAL_MACHINE, key, name.c_str(), &read) && read == value;
  }
  // A file that cannot be opened reads as empty text. Binary mode keeps line ends as they are.
  static std::string ReadFileText(const std::string& path) {
    std::string text;
    if (FILE* file = fopen(path.c_str(), "rb")) {
      char block[256];
      for (size_t got; (got = fread(block, 1, sizeof(block), file)) > 0;) text.append(block, got);
      fclose(file);
    }
    return text;
  }
  std::string ServiceRecords() { return Text(ReadUninstallRecords(*app_, kRecordRegisterService)); }
  // Takes the job over and destroys it on return. An empty holder counts as a failed run.
  bool RunJob(SetupJobHolder job) {
    SilentProgress progress;
    return job && job->Run(progress);
  }
};

// Follows one server through a dry run, a real registration and its removal.
TEST_F(RegistrationTest, RegisteringWaitsForTheSystemsRegsvr32AndUnregisteringBeforeRemoval) {
  // A planted regsvr32.exe in the current folder must never run.
  RecorderLog recorder(tree_);
  recorder.Install("regsvr32.exe");
  // The process id keeps the name apart from other test runs, and the space in "Program Files"
  // checks that the path reaches regsvr32 as one argument.
  const std::string server = InstallServer("Program Files\\Mirelanta\\korval-server-" +
                                           std::to_string(GetCurrentProcessId()) + ".dll");

  // A dry run must leave neither marker nor uninstall record, only protocol lines.
  SetVariableNumber(kVarDoModify, 0);
  ASSERT_TRUE(RunJob(NewRegisterServiceJob(*app_, "t", server.c_str())));
  EXPECT_FALSE(MarkerExists(server));
  EXPECT_NE(std::string::npos, Protocol().find("DRY AddUninstall 'registerservice' <- \"" + server + "\""));
  EXPECT_EQ("<unset>", ServiceRecords());

  SetVariableNumber(kVarDoModify, 1);
  ASSERT_TRUE(RunJob(NewRegisterServiceJob(*app_, "t", server.c_str())));
  // The server takes its time: the key is there only when the job waited.
  EXPECT_TRUE(MarkerExists(server));
  EXPECT_EQ(server, ServiceRecords());
  EXPECT_NE(std::string::npos, Protocol().find("regsvr32.exe /s \"" + server + "\"  Ok\n")) << Protocol();

  tree_.MakeDir("a folder");
  // The missing file and the folder stand before the server, so the server is reached only if bad
  // entries are skipped and do not end the job.
  const std::string list = tree_.Path("gone.dll") + ";" + tree_.Path("a folder") + ";" + server;
  SetupJobHolder unregister = NewUnregisterServerJob(*app_, "t", list.c_str());
  ASSERT_TRUE(unregister);
  // All three entries count, including the two that will be skipped.
  EXPECT_EQ(3, unregister->Weight());
  ASSERT_TRUE(RunJob(static_cast<SetupJobHolder&&>(unregister)));
  EXPECT_FALSE(MarkerExists(server));
  // The file can go right away: regsvr32 has let go of it.
  EXPECT_TRUE(DeleteFileA(server.c_str()));
  EXPECT_NE(std::string::npos, Protocol().find("\"" + tree_.Path("gone.dll") + "\" is not exists\n"));
  EXPECT_NE(std::string::npos, Protocol().find("\"" + tree_.Path("a folder") + "\" is a directory - wrong type\n"));
  // No recorded line means that the planted program was not started by either registering or
  // unregistering.
  EXPECT_TRUE(recorder.Lines().empty());

  EXPECT_FALSE(NewUnregisterServerJob(*app_, "t", ""));
  EXPECT_FALSE(NewUnregisterServerJob(*app_, "t", nullptr));
}

// Covers both ways to fail: a file that does not load, and a library that loads but that regsvr32
// rejects. The first has a name in the error table, the second is shown as a number.
TEST_F(RegistrationTest, RegistrationFailuresAreShownAndFailTheJob) {
  const std::string not_a_library = tree_.Write("broken.dll", "not a library");
  // Loads, but has nothing to register: regsvr32 ends with an error code.
  const std::string no_server = tree_.Path("plain.dll");
  CopyFileA(SETUP_PROBE_ZERO_PATH, no_server.c_str(), FALSE);
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {not_a_library, "Can't Open/Load Modul/Library (80070006)\nRegister Service Failed: 0x80070006\n" +
                          not_a_library},
      {no_server, "Error 0x80004005\nRegister Service Failed: 0x80004005\n" + no_server},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    bool result;
    {
      // The answerer lives only around the job that opens the box; its texts are copied out before
      // it goes.
      BoxAnswerer answerer;
      result = RunJob(NewRegisterServiceJob(*app_, "t", c.path.c_str()));
      texts = answerer.Texts();
    }
    EXPECT_FALSE(result) << c.path;
    ASSERT_EQ(1u, texts.size()) << c.path;
    EXPECT_EQ(c.shown, texts[0]);
  }
  EXPECT_NE(std::string::npos, Protocol().find("Cannot open library \"" + not_a_library + "\" for register service"));
  EXPECT_NE(std::string::npos, Protocol().find("regsvr32.exe /s \"" + no_server + "\" failed "));
  // Neither failure may leave a record, or the uninstaller would try to unregister what was not
  // registered.
  EXPECT_EQ("<unset>", ServiceRecords());

  // Code 0 shows nothing; named codes show their name.
  BoxAnswerer answerer;
  ReportRegisterError(*app_, 0, "x");
  ReportRegisterError(*app_, 0x80070005, "x");
  // Two calls but one text: the call with code 0 opened no box.
  EXPECT_EQ((std::vector<std::string>{"Access denied (80070005)\nx"}), answerer.Texts());
}

// Runs the codec jobs for a file in the system folder and then for one elsewhere, and checks that
// the driver value and the description agree each time.
TEST_F(RegistrationTest, CodecIsRegisteredByBareNameOnlyInTheSystemFolder) {
  constexpr char kDrivers[] = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
  InstallCodec(*app_, "%k18\\korval-codec.dll");
  EXPECT_EQ(0, CountJobs());  // nothing to install

  tree_.Write("medium\\korval-codec.dll", "codec");
  InstallCodec(*app_, "%k18\\korval-codec.dll");
  // Now that the source exists, the copy and the registration are both queued, the copy first
  // because of its higher priority.
  ASSERT_EQ(2, CountJobs());
  EXPECT_EQ(std::string("Install Korval Codec"), GetJobName(0));
  EXPECT_EQ(51, GetJobPriority(0));
  EXPECT_EQ(std::string("Register Korval Codec"), GetJobName(1));
  EXPECT_EQ(50, GetJobPriority(1));
  SilentProgress progress;
  // Runs in list order, since the registration names the file that the copy puts in place.
  for (int32_t i = 0; i < CountJobs(); ++i) ASSERT_TRUE(GetJob(*app_, i)->Run(progress)) << i;
  const std::string system_copy = Text(SystemFolder()) + "\\korval-codec.dll";
  EXPECT_EQ("codec", ReadFileText(system_copy));
  // Read with the system's own tool, so the check does not depend on the registry functions under
  // test.
  std::string query = RunTool(std::string("reg.exe query \"") + kDrivers + "\" /v vidc.kRVL");
  EXPECT_NE(std::string::npos, query.find("REG_SZ    korval-codec.dll")) << query;
  EXPECT_TRUE(ReadsAs("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\drivers.desc", "korval-codec.dll",
                      "Korval Codec"));
  DeleteFileA(system_copy.c_str());

  // Outside the system folder the bare name would not lead to the file, so the whole path must be
  // entered.
  const std::string elsewhere = tree_.Path("medium\\korval-codec.dll");
  ASSERT_TRUE(RunJob(NewRegisterCodecJob(*app_, "t", elsewhere.c_str())));
  query = RunTool(std::string("reg.exe query \"") + kDrivers + "\" /v vidc.kRVL");
  EXPECT_NE(std::string::npos, query.find("REG_SZ    " + elsewhere)) << query;
  EXPECT_TRUE(ReadsAs("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\drivers.desc", elsewhere, "Korval Codec"));

  SetVariableNumber(kVarDoModify, 0);
  // The file does not exist, which does not matter in a dry run: the path is expanded and printed,
  // and no value is written.
  ASSERT_TRUE(RunJob(NewRegisterCodecJob(*app_, "t", "%k18\\other.dll")));
  EXPECT_NE(std::string::npos, Protocol().find("DRY: RegisterCodec " + tree_.Path("medium\\other.dll") +
                                               "|Korval Codec\n"));
  EXPECT_FALSE(ReadsAs("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\drivers.desc",
                       tree_.Path("medium\\other.dll"), "Korval Codec"));

  // The machine's real driver keys were written, so the driver value and the descriptions under
  // both names are removed again.
  IDL_RegisteryRemoveValue(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32",
                           "vidc.kRVL");
  for (const std::string& name : {std::string("korval-codec.dll"), elsewhere})
    IDL_RegisteryRemoveValue(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\drivers.desc",
                             name.c_str());
}

// Each case pairs a probe with the outcome it must lead to: a negative result or a failed load
// starts the installer, while a result of 0, a loadable probe or a missing one starts nothing.
TEST_F(RegistrationTest, RuntimeInstallersRunOnlyWhenTheirProbeSaysSo) {
  RecorderLog recorder(tree_);
  const struct {
    const char* folder;
    const char* probe;  // stand-in to copy as the probe; null: none
    const char* probe_name;
    const char* installer;
    void (*install)(SetupApplication&);
    const char* expected_arguments;  // null: nothing starts
  } cases[] = {
      {"Net20", SETUP_PROBE_MINUS_PATH, "netcheck20.dll", "NetFx64.exe", InstallNet20Runtime, "/Q"},
      {"Net20", SETUP_PROBE_ZERO_PATH, "netcheck20.dll", "NetFx64.exe", InstallNet20Runtime, nullptr},
      {"Net40", nullptr, "netcheck40.dll", "dotNetFx40_Full_x86_x64.exe", InstallNet40Runtime, nullptr},
      {"Msv2019", SETUP_PROBE_FAIL_LOAD_PATH, "vccheck2019.dll", "VC_redist.x64.exe", InstallVc2019Runtime,
       "/quiet"},
      {"Msv2008", SETUP_PROBE_ZERO_PATH, "vccheck2008.dll", "vcredist_x64.exe", InstallVc2008Runtime, nullptr},
  };
  // The first installer takes its time: its end is recorded before the
  // install call returns.
  RecorderLog::Script("PROCESS_RECORDER_SLEEP_MS", "2000");
  int serial = 0;
  for (const auto& c : cases) {
    // Each case gets a medium folder of its own. A probe that loaded stays loaded, and Windows
    // does not let a loaded library be overwritten, so the second Net20 case could not replace the
    // first one's file.
    const std::string medium = "medium" + std::to_string(++serial);
    SetVariableText(kVarSrcAppPath, tree_.Path(medium).c_str(), kCodePageSystem);
    const std::string folder = tree_.Path(medium + "\\" + c.folder);
    const std::string installer = recorder.Install(medium + "\\" + c.folder + "\\" + c.installer);
    if (c.probe != nullptr) CopyFileA(c.probe, (folder + "\\" + c.probe_name).c_str(), FALSE);
    // The log grows over all the cases, so each one looks only at the lines added since this
    // count.
    const size_t before = recorder.Lines().size();
    RunStartingStep([&] { c.install(*app_); });
    const std::vector<std::string> lines = recorder.Lines();
    if (c.expected_arguments == nullptr) {
      EXPECT_EQ(before, lines.size()) << c.probe_name;
      continue;
    }
    // One installer adds two lines, its start and its end. With the sleep in the first case, the
    // end line is there only if the call waited for the process.
    ASSERT_EQ(before + 2, lines.size()) << c.probe_name << "\n" << Protocol();
    // The fields are the program, its working folder without a closing separator, and the whole
    // command line.
    EXPECT_EQ("start|" + installer + "|" + folder + "|\"" + installer + "\" " + c.expected_arguments, lines[before]);
    EXPECT_EQ("end|" + installer, lines[before + 1]);
    // Only the first start needs the delay; later ones run at full speed.
    RecorderLog::Script("PROCESS_RECORDER_SLEEP_MS", "");
  }
  const std::string protocol = Protocol();
  for (const char* line : {"Net20 function failed\n", "Can open Net20 Runtime\n", "Can't open Msv2019 Runtime\n",
                           "Can open Msv2008 Runtime\n"})
    EXPECT_NE(std::string::npos, protocol.find(line)) << line;

  // The job runs last and not at all in a dry run.
  SetVariableText(kVarSrcAppPath, tree_.Path("medium1").c_str(), kCodePageSystem);
  AddRuntimeModulesJob(*app_);
  ASSERT_EQ(1, CountJobs());
  EXPECT_EQ(-50, GetJobPriority(0));
  T_String title;
  GetJob(*app_, 0)->Title(&title);
  EXPECT_EQ("@CheckAndInstallRuntimeModules", Text(title));
  const size_t before = recorder.Lines().size();
  SilentProgress progress;
  SetVariableNumber(kVarDoModify, 0);
  ASSERT_TRUE(GetJob(*app_, 0)->Run(progress));
  // The dry run adds no line, although the probe would call for the installer.
  EXPECT_EQ(before, recorder.Lines().size());
  SetVariableNumber(kVarDoModify, 1);
  ASSERT_TRUE(GetJob(*app_, 0)->Run(progress));
  // The start and end of that one installer; the modules without a probe on this medium add
  // nothing.
  EXPECT_EQ(before + 2, recorder.Lines().size());
}

}  // namespace
}  // namespace setup_ns
