/*
 * Checks the job list and the ready-made jobs against real files, the current user's registry and
 * the lines they leave in the protocol. The fixture gives each test an application in normal mode
 * with English texts; tests set kVarDoModify to 0 to see a dry run. RecordingProgress keeps what
 * it is told and can ask for an abort, while CountingJob counts its runs in the fixture, so a
 * whole ProcessJobs pass can be checked from outside. Where one step's lines matter, the test
 * notes the protocol's size first and looks only at what follows.
 */
#include "setup/jobs.h"

#include <string>
#include <vector>

#include "base/registry.h"
#include "setup/processing.h"
#include "setup/run_outcome.h"
#include "setup/texts.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

// A progress that records what the processing told it.
class RecordingProgress : public JobProgress {
 public:
  void Fraction(double) override {}
  void Step(int32_t index, int32_t count) override { steps.push_back(std::to_string(index) + "/" + std::to_string(count)); }
  // Keeps the share of the total weight already done when a job begins. A total of 0 is recorded
  // as 0.0, which avoids the division.
  void Begin(int32_t done, int32_t total, int32_t) override {
    bars.push_back(total != 0 ? static_cast<double>(done) / total : 0.0);
  }
  // Questions are counted only while abort_after is not negative. With 1, the first question
  // compares 1 > 1 and goes on; the second compares 2 > 1 and aborts.
  bool AbortRequested() override { return abort_after >= 0 && ++asked > abort_after; }
  void ShowText(const T_String& text) override { texts.push_back(text.c_str()); }

  std::vector<double> bars;
  std::vector<std::string> steps;
  std::vector<std::string> texts;
  int abort_after = -1;  // answer true after this many questions
  int asked = 0;
};

// A job of a given title and weight that counts its runs and answers `ok`.
class CountingJob : public SetupJob {
 public:
  // Title and counter are kept as bare pointers and must outlive the job; the tests pass literals
  // and the fixture's runs_.
  CountingJob(const char* title, int32_t weight, int* runs, bool ok = true)
      : title_(title), weight_(weight), runs_(runs), ok_(ok) {}
  void Title(T_String* out) override { *out = T_String(title_, kCodePageUtf8); }
  bool Run(JobProgress&) override {
    ++*runs_;
    return ok_;
  }
  int32_t Weight() override { return weight_; }

 private:
  const char* title_;
  int32_t weight_;
  int* runs_;
  bool ok_;
};

class JobsTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    // A real run is the starting point, so a test that wants a dry run has to switch to 0 itself.
    SetVariableNumber(kVarDoModify, 1);
    StoreTextTable(EnglishWizardTexts());
  }
  void TearDown() override {
    app_.Release();
    SetupTest::TearDown();
  }

  void Add(const char* name, int32_t priority, const char* title = "job", int32_t weight = 0, bool ok = true) {
    AddJob(*app_, name, priority, SetupJobHolder(new CountingJob(title, weight, &runs_, ok)));
  }
  // One string for each entry, such as "b@0", compares order, name and priority at once.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < CountJobs(); ++i)
      names.push_back(std::string(GetJobName(i)) + "@" + std::to_string(GetJobPriority(i)));
    return names;
  }

  SetupApplicationHolder app_;
  int runs_ = 0;
};

// "x" leads the list at priority 5. Added again at 0 it loses that place and lands after "c", the
// last entry of priority 0 by then, and before "last" at -1.
TEST_F(JobsTest, ListOrderNamesAndFamilies) {
  Add("x", 5);
  Add("b", 0);
  Add("last", -1);
  Add("c", 0);
  Add("x", 0);  // replaces the first "x", at its own priority
  Add("", 0);
  Add("", 0);   // empty names never match
  Add("a-%", 0);
  const std::string first = GetJobName(CountJobs() - 2);  // before "last"
  ASSERT_EQ(0u, first.find("a-{"));
  // The family counter runs on through the whole process, so the first number cannot be known
  // beforehand. It is read after the three characters "a-{", and the others follow from it: b gets
  // n + 1, the second a gets n + 2.
  const int n = std::stoi(first.substr(3));
  Add("b-%", 0);
  Add("a-%", 0);
  const std::string a1 = "a-{" + std::to_string(n) + "}@0";
  const std::string b2 = "b-{" + std::to_string(n + 1) + "}@0";
  const std::string a3 = "a-{" + std::to_string(n + 2) + "}@0";
  EXPECT_EQ((std::vector<std::string>{"b@0", "c@0", "x@0", "@0", "@0", a1, b2, a3, "last@-1"}), Names());
  // Both numbered "a" jobs go, while the "b" family keeps its member.
  RemoveJobByName(*app_, "a-%");
  EXPECT_EQ((std::vector<std::string>{"b@0", "c@0", "x@0", "@0", "@0", b2, "last@-1"}), Names());
  RemoveJobByName(*app_, "c");
  AddOrRemoveJob(*app_, "b", 0, SetupJobHolder());
  EXPECT_EQ((std::vector<std::string>{"x@0", "@0", "@0", b2, "last@-1"}), Names());
  // The count itself and -1 lie just outside the range; count - 1 is the last entry.
  EXPECT_EQ(nullptr, GetJob(*app_, CountJobs()));
  EXPECT_EQ(nullptr, GetJob(*app_, -1));
  EXPECT_NE(nullptr, GetJob(*app_, CountJobs() - 1));
}

TEST_F(JobsTest, ProcessingWeightsTheBarAndStopsAtAFailureOrAnAbort) {
  Add("", 0, "first", 10);
  Add("", 0, "second", 30);
  Add("", 0, "third", 60);
  // Each pass decides the run's exit code; the last pass counts.
  ResetRunOutcome();
  EXPECT_EQ(kExitCancelled, RunExitCode());  // nothing ran yet
  RecordingProgress progress;
  EXPECT_TRUE(ProcessJobs(*app_, progress));
  // The weights 10, 30 and 60 total 100, so the jobs begin at 0/100, 10/100 and 40/100.
  EXPECT_EQ((std::vector<double>{0.0, 0.1, 0.4}), progress.bars);
  EXPECT_EQ(3, runs_);
  EXPECT_NE(std::string::npos, Protocol().find("Begin processing #3 jobs\nJob 1): first\nJob 2): second\n"
                                               "Job 3): third\nEnd processing jobs\n"));
  EXPECT_EQ(kExitDone, RunExitCode());

  RecordingProgress aborting;
  aborting.abort_after = 1;  // the second question asks to abort
  runs_ = 0;
  EXPECT_FALSE(ProcessJobs(*app_, aborting));
  // The abort takes hold once the second job has run, so the third is not started and the pass
  // counts as cancelled.
  EXPECT_EQ(2, runs_);
  EXPECT_NE(std::string::npos, Protocol().find("Job 2): second\nUser abort - jobs\n"));
  EXPECT_EQ(kExitCancelled, RunExitCode());

  // Both have the priority of the first three and so follow them. The failing job is the fourth to
  // run and ends the pass, which leaves "never" out and runs_ at 4.
  Add("", 0, "failing", 0, false);
  Add("", 0, "never", 0);
  RecordingProgress plain;
  runs_ = 0;
  EXPECT_FALSE(ProcessJobs(*app_, plain));
  EXPECT_EQ(4, runs_);
  EXPECT_NE(std::string::npos, Protocol().find("Job 4): failing\njobs abort\n"));
  EXPECT_EQ(kExitFailed, RunExitCode());
  ResetRunOutcome();
}

// A pass whose jobs all succeed can still end in another exit code. The notes are made by hand
// before the pass and must survive it. A failed removal outranks a needed restart, as the third
// row shows.
TEST_F(JobsTest, FilesLeftBehindDecideTheExitCodeOfAPassThatEnded) {
  Add("", 0, "only");
  struct Case {
    bool restart, failed;
    int expected;
  };
  const Case cases[] = {
      {false, false, kExitDone},
      {true, false, kExitRestartNeeded},
      {true, true, kExitFailed},
      {false, true, kExitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ResetRunOutcome();
    if (c.restart) NoteRestartNeeded();
    if (c.failed) NoteRemovalFailed();
    RecordingProgress progress;
    EXPECT_TRUE(ProcessJobs(*app_, progress));
    EXPECT_EQ(c.expected, RunExitCode());
    EXPECT_EQ(c.restart || c.failed, IsRemovalIncomplete());
  }
  ResetRunOutcome();
}

// A title that starts with '@' is kept off the page but listed in the protocol; an empty title is
// left out of both. The page numbers only what it shows, so Copy is 1 there, while the protocol
// keeps the place in the list, so Copy is 3.
TEST_F(JobsTest, ListingsForThePageAndTheProtocol) {
  Add("", 0, "@x");
  Add("", 0, "");
  Add("", 0, "Copy");
  T_String page;
  T_String protocol;
  ListJobs(*app_, &page, &protocol);
  EXPECT_EQ("1) Copy\n", Text(page));
  EXPECT_EQ("1) @x\n3) Copy\n", Text(protocol));
  SetVariableNumber(kVarDoModify, 0);
  ListJobs(*app_, &page, &protocol);
  EXPECT_EQ("###### DRY ######\n1) Copy\n", Text(page));
  LogJobList(*app_);
  EXPECT_NE(std::string::npos, Protocol().find("List of Jobs:\n###### DRY ######\n1) @x\n3) Copy\n\n"));
}

// A global, because the callback is handed nothing but the application. Each case sets it back to
// 0, so the callback stays far below 100 and answers true.
int g_callback_calls = 0;
bool CountCall(SetupApplication&) { return ++g_callback_calls < 100; }

TEST_F(JobsTest, CallbackJobsInNormalAndDryRuns) {
  SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
  struct Case {
    bool dry;
    bool skip;
    int calls;
    const char* line;
  };
  // The function is left out only where dry and skip are both true; the prefix in the protocol
  // depends on dry alone.
  const Case cases[] = {
      {false, true, 1, "Make Mirelanta\n"},
      {true, true, 0, "DRY: Make Mirelanta\n"},
      {true, false, 1, "DRY: Make Mirelanta\n"},  // runs; the function checks the dry run itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SetVariableNumber(kVarDoModify, c.dry ? 0 : 1);
    g_callback_calls = 0;
    SetupJobHolder job = NewCallbackJob(*app_, "%k1 job", "Make %k1", CountCall, 3, c.skip);
    const size_t before = Protocol().size();
    SilentProgress progress;
    EXPECT_TRUE(job->Run(progress));
    EXPECT_EQ(c.calls, g_callback_calls);
    EXPECT_EQ(c.line, Protocol().substr(before));
    T_String title;
    job->Title(&title);
    EXPECT_EQ("Mirelanta job", Text(title));
    EXPECT_EQ(3, job->Weight());
  }
  SetupJobHolder info = NewInfoJob(*app_, "@info", "");
  EXPECT_EQ(0, info->Weight());
}

TEST_F(JobsTest, RemoveFilesJob) {
  tree_.Write("data\\keep.dat", "k");
  tree_.Write("data\\drop.txt", "d");
  tree_.Write("single.txt", "s");
  tree_.Write("odd;name\\inside.txt", "i");
  // %k200 now stands for the test's folder, so the checks below also cover the expansion of
  // variables in paths.
  SetVariableText(200, tree_.root().c_str(), kCodePageSystem);
  const std::string paths = "%k200\\data;%k200\\single.txt;%k200\\missing";
  SetupJobHolder job = NewRemoveFilesJob(*app_, "Remove", paths.c_str(), 7, "*.txt");
  // Three items override the given weight of 7. A single item takes the given 5, or its count of 1
  // when the given weight is 0.
  EXPECT_EQ(3, job->Weight());
  EXPECT_EQ(5, NewRemoveFilesJob(*app_, "Remove", "%k200\\data", 5, "")->Weight());
  EXPECT_EQ(1, NewRemoveFilesJob(*app_, "Remove", "%k200\\data", 0, "")->Weight());
  // No paths means no job: the factory hands back an empty holder.
  EXPECT_TRUE(NewRemoveFilesJob(*app_, "Remove", "", 1, "").IsEmpty());
  T_String title;
  job->Title(&title);
  EXPECT_EQ("Remove\n\t" + tree_.root() + "\\data;" + tree_.root() + "\\single.txt;" + tree_.root() +
                "\\missing/*.txt",
            Text(title));

  // A dry run only says what it would do.
  SetVariableNumber(kVarDoModify, 0);
  RecordingProgress dry;
  size_t before = Protocol().size();
  EXPECT_TRUE(job->Run(dry));
  EXPECT_EQ("DRY: removedir_rekrusive \"" + tree_.Path("data") + "\" [*.txt]\nDRY: remove \"" +
                tree_.Path("single.txt") + "\"\n\"" + tree_.Path("missing") + "\" is not exists\n",
            Protocol().substr(before));
  EXPECT_TRUE(tree_.Exists("data\\drop.txt"));
  // The missing path counts as a step but shows no text, because the job returns before naming it:
  // three steps, two texts.
  EXPECT_EQ((std::vector<std::string>{"0/3", "1/3", "2/3"}), dry.steps);
  EXPECT_EQ((std::vector<std::string>{"Delete directory\n" + tree_.Path("data"),
                                      "Delete file\n" + tree_.Path("single.txt")}),
            dry.texts);

  SetVariableNumber(kVarDoModify, 1);
  RecordingProgress progress;
  // The missing third path only causes a warning, so the run still succeeds. In the folder the
  // pattern picks drop.txt and spares keep.dat.
  EXPECT_TRUE(job->Run(progress));
  EXPECT_FALSE(tree_.Exists("data\\drop.txt"));
  EXPECT_TRUE(tree_.Exists("data\\keep.dat"));
  EXPECT_FALSE(tree_.Exists("single.txt"));

  // A folder whose name holds ';' is one path for a job made for one path.
  SetupJobHolder one = NewRemovePathJob(*app_, "Remove", "%k200\\odd;name", 0, "");
  EXPECT_EQ(1, one->Weight());
  EXPECT_TRUE(one->Run(progress));
  // With an empty pattern the folder itself goes, together with the file in it.
  EXPECT_FALSE(tree_.Exists("odd;name"));
  EXPECT_TRUE(tree_.Exists("data"));
}

// Used only below the current user's root, and removed at the start and at the end of the test.
constexpr char kTestKey[] = "Software\\Korval\\setup-jobs-test";

TEST_F(JobsTest, RegistryJobs) {
  // Clears what a run that broke off may have left. The result is ignored, since the key is
  // usually not there.
  IDL_RegisteryRemoveDir(REGROOT_CURRENT_USER, kTestKey, 1);
  SetVariableText(200, kTestKey, kCodePageSystem);
  SetupJobHolder set = NewSetRegistryJob(*app_, "@set", REGROOT_CURRENT_USER, "%k200\\sub", "name", "value %k200", 0);
  EXPECT_EQ(0, set->Weight());
  SilentProgress progress;
  SetVariableNumber(kVarDoModify, 0);
  size_t before = Protocol().size();
  EXPECT_TRUE(set->Run(progress));
  EXPECT_EQ(std::string("DRY: Set Registry: \"") + kTestKey + "\\sub\\name\"  <=  \"value " + kTestKey + "\"\n",
            Protocol().substr(before));
  // Type 0 is the answer for something that does not exist, which shows that the dry run created
  // no key.
  EXPECT_EQ(0, IDL_RegisteryValueType(REGROOT_CURRENT_USER, kTestKey, nullptr));
  SetVariableNumber(kVarDoModify, 1);
  EXPECT_TRUE(set->Run(progress));
  char value[64] = "";
  EXPECT_TRUE(IDL_RegisteryReadString(REGROOT_CURRENT_USER, (std::string(kTestKey) + "\\sub").c_str(), "name", value,
                                      sizeof(value)));
  EXPECT_EQ(std::string("value ") + kTestKey, value);
  // A second value directly under the key, for the removal of single values further down.
  IDL_RegisteryWriteDirectString(REGROOT_CURRENT_USER, kTestKey, "other", "x");

  // A failed write is logged with the registry's reason; the job goes on.
  SetupJobHolder failing = NewSetRegistryJob(*app_, "@set", 9, "x", "y", "z", 0);
  before = Protocol().size();
  // The write to root 9 fails, yet Run answers true, so a job after it would still get its turn.
  EXPECT_TRUE(failing->Run(progress));
  EXPECT_NE(std::string::npos, Protocol().substr(before).find("Set Registry: \"x\\y\" failed: "));
  EXPECT_NE(std::string::npos, Protocol().substr(before).find("win32-error="));

  // Values, then keys with their sub-keys.
  SetupJobHolder values = NewRemoveRegistryJob(*app_, "Remove", "%k200\\other;%k200\\sub\\missing",
                                               kRemoveCurrentUser);
  EXPECT_EQ(2, values->Weight());
  before = Protocol().size();
  // Without kRemoveKeys the last part of each path names a value. "other" is removed; "missing" is
  // not there, which is logged and leaves Run's answer true.
  EXPECT_TRUE(values->Run(progress));
  EXPECT_EQ(0, IDL_RegisteryValueType(REGROOT_CURRENT_USER, kTestKey, "other"));
  EXPECT_NE(std::string::npos, Protocol().substr(before).find("IDL_RegisteryRemoveValue \"" + std::string(kTestKey) +
                                                               "\\sub\\missing\": "));
  // With kRemoveKeys the path names a key, which goes together with "sub" below it and so cleans
  // up after the test.
  SetupJobHolder keys = NewRemoveRegistryJob(*app_, "Remove", "%k200", kRemoveCurrentUser | kRemoveKeys);
  EXPECT_TRUE(keys->Run(progress));
  EXPECT_EQ(0, IDL_RegisteryValueType(REGROOT_CURRENT_USER, kTestKey, nullptr));
}

}  // namespace
}  // namespace setup_ns
