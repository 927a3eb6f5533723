// The project tree: what Project_Create_h builds for each application type,
// what Project_CorrectOldDatas_h adds to an older project, the calls into
// the composer and timeline libraries, and what a failed step leaves.
#include <algorithm>

#include "caller_exception_catch.h"
#include "project_fixture.h"

namespace {

using namespace project_lines;
using ProjectTreeTest = ProjectFixture;

// Runs a builder; true when it threw Project_Error_Enum 1.
template <class Builder>
bool Throws(Builder builder, Project_Handle handle) {
  Project_Error_Enum error{};
  if (!project_test::CatchesProjectError([&] { EXPECT_EQ(builder(handle), 1); }, &error)) return false;
  EXPECT_EQ(error, Project_Error_Step);
  return true;
}

const Lines kCommonHead = {
    "env dir",      "env/.basic dir",     "env/.basic/gvs string = gui.rgvs",
    "settings dir", "settings/piece dir", "settings/piece/gvs link -> /runobj/mainwin.gvs",
};

// A timeline that was neither initialised nor given anything else.
const Lines kPlainTimeline = {"timeline object.timeline", "timeline/settings dir", kTimelineLink, "undo dir"};

TEST_F(ProjectTreeTest, CreateForApplicationType2) {
  SetApplicationType(2);
  Project_Handle handle = MakeProject();
  ASSERT_FALSE(Throws(Project_Create_h, handle));
  EXPECT_EQ(Project_LastError(), 0u);
  EXPECT_EQ(List("prj"),
            Join(Join(kCommonHead, kMasterColumn), {
                                                       "timeline object.timeline",
                                                       "timeline/timeline.kind string = initialised",
                                                       "timeline/settings dir",
                                                       kTimelineLink,
                                                       "undo dir",
                                                   }));
  EXPECT_EQ(veltratandem::TraceLines(), Join(kGlyphCalls, {
                                                              "timeline.word8 timeline -> 1",
                                                              "timeline.word25 timeline -> h:timeline",
                                                              "timeline.word33 h:timeline 0 -> 1",
                                                              "timeline.word24 h:timeline",
                                                          }));
  // The link reaches the master column from inside the timeline.
  EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, "prj/timeline/settings/master.column/metric/alignment.x"), 1);
  EXPECT_EQ(Project_ReadGenVersion_h(handle), 0) << "the builders do not write the generation";
}

TEST_F(ProjectTreeTest, CreateForOtherApplicationTypesNeitherInitialisesNorWires) {
  for (int type : {0, 1, 3}) {
    SCOPED_TRACE(type);
    SetApplicationType(type);
    const std::string name = "prj" + std::to_string(type);
    Project_Handle handle = MakeProject(name.c_str());
    ASSERT_FALSE(Throws(Project_Create_h, handle));
    EXPECT_EQ(List(name.c_str()), Join(kCommonHead, kPlainTimeline));
    EXPECT_EQ(veltratandem::TraceLines(), (Lines{
                                              "timeline.word8 timeline -> 1",
                                              "timeline.word25 timeline -> h:timeline",
                                              "timeline.word24 h:timeline",
                                          }));
  }
}

// Type 4: the timeline is wired through its component objects, each object
// obtained is released again in reverse order, and the base type comes from
// the application object at the root's "base_type".
TEST_F(ProjectTreeTest, CreateForApplicationType4WiresTheTimeline) {
  SetApplicationType(4);
  ASSERT_EQ(Veltra_Make64Bit_tpsq(nullptr, nullptr, "/base_type",
                                  reinterpret_cast<intptr_t>(VeltraTandem_ApplicationObject(1))),
            1);
  Project_Handle handle = MakeProject();
  ASSERT_FALSE(Throws(Project_Create_h, handle));
  EXPECT_EQ(List("prj"), Join(kCommonHead, kPlainTimeline));
  EXPECT_EQ(
      veltratandem::TraceLines(),
      (Lines{
          "timeline.word8 timeline -> 1",
          "timeline.word25 timeline -> h:timeline",
          "timeline.word84 h:timeline -> object",
          "object.QueryInterface GUID_TimelineObjectManager -> 0",
          "manager.QueryInterface GUID_TimelineParam -> 0",
          "param.QueryInterface T_TimelineParam -> 0",
          "params.SetParameter 26 6 GUID_TimelineSubVumostaV1(kcom_ns::GUID_TimelineSubVumostaV1) 24 0 -> 0",
          "manager.QueryInterface T_Query -> 0",
          "query.Run GUID_TimelineCreateObject(kcom_ns::GUID_TimelineCreateObject) params -> created",
          "created.QueryInterface T_VumData -> 0",
          "application.word52 4 0 -> 1",
          "vumdata.SetParameter 21 value=6 4 0 -> 0",
          "vumdata.Release -> 1",
          "created.Release -> 1",
          "query.Release -> 1",
          "params.Release -> 1",
          "param.Release -> 1",
          "manager.Release -> 1",
          "object.Release -> 1",
          "timeline.word24 h:timeline",
      }));
}

// The base type set on T_VumData: 6 only when the application object
// answers 1; without an application object 8.
TEST_F(ProjectTreeTest, BaseTypeFollowsTheApplicationObject) {
  struct Case {
    bool object;
    int answer;
    const char* word52;  // the application's trace line, null: not asked
    const char* set;
  };
  const Case cases[] = {
      {false, 0, nullptr, "vumdata.SetParameter 21 value=8 4 0 -> 0"},
      {true, 1, "application.word52 4 0 -> 1", "vumdata.SetParameter 21 value=6 4 0 -> 0"},
      {true, 0, "application.word52 4 0 -> 0", "vumdata.SetParameter 21 value=8 4 0 -> 0"},
      {true, 6, "application.word52 4 0 -> 6", "vumdata.SetParameter 21 value=8 4 0 -> 0"},
  };
  SetApplicationType(4);
  int n = 0;
  for (const Case& c : cases) {
    Veltra_Remove_tpsi(nullptr, nullptr, "/base_type", 0);
    if (c.object) {
      ASSERT_EQ(Veltra_Make64Bit_tpsq(nullptr, nullptr, "/base_type",
                                      reinterpret_cast<intptr_t>(VeltraTandem_ApplicationObject(c.answer))),
                1);
    }
    VeltraTandem_ClearTrace();
    const std::string name = "prj" + std::to_string(n++);
    ASSERT_FALSE(Throws(Project_Create_h, MakeProject(name.c_str())));
    Lines seen;
    for (const std::string& line : veltratandem::TraceLines())
      if (line.rfind("application.", 0) == 0 || line.rfind("vumdata.SetParameter", 0) == 0)
        seen.push_back(line);
    Lines expected;
    if (c.word52) expected.push_back(c.word52);
    expected.push_back(c.set);
    EXPECT_EQ(seen, expected) << name;
  }
}

// A failed step throws to the caller; what was built before it stays, and
// only a timeline that this call made is removed again.
TEST_F(ProjectTreeTest, FailedStepsThrowAndLeaveWhatWasBuilt) {
  struct Case {
    const char* label;
    int type;
    const char* hidden;  // a library that cannot be opened
    const char* fail;    // a call that fails
    Lines top;           // the project's children afterwards
    bool released;       // every component reference came back
  };
  const Case cases[] = {
      {"composer missing", 2, "object.composer", nullptr, {"env", "settings"}, true},
      {"glyph without handle", 2, nullptr, "composer.word25", {"env", "settings"}, true},
      {"timeline missing", 2, "object.timeline", nullptr, {"env", "settings"}, true},
      {"timeline not made", 1, nullptr, "timeline.word8", {"env", "settings"}, true},
      {"timeline without handle", 1, nullptr, "timeline.word25", {"env", "settings"}, true},
      {"initialisation refused", 2, nullptr, "timeline.word33", {"env", "settings"}, true},
      {"no component object", 4, nullptr, "timeline.word84", {"env", "settings"}, true},
      {"no manager",
       4,
       nullptr,
       "object.QueryInterface GUID_TimelineObjectManager",
       {"env", "settings"},
       true},
      {"no parameters", 4, nullptr, "param.QueryInterface T_TimelineParam", {"env", "settings"}, true},
      {"no query", 4, nullptr, "manager.QueryInterface T_Query", {"env", "settings"}, true},
      {"nothing created", 4, nullptr, "query.Run", {"env", "settings"}, true},
      // Without T_VumData the wiring still succeeds.
      {"no vum data",
       4,
       nullptr,
       "created.QueryInterface T_VumData",
       {"env", "settings", "timeline", "undo"},
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetApplicationType(c.type);
    if (c.hidden) VeltraTandem_SetLibraryFile(c.hidden, "");
    if (c.fail) VeltraTandem_FailCall(c.fail, 1);
    VeltraTandem_ClearTrace();
    const std::string name = "prj" + std::to_string(n++);
    Project_Handle handle = MakeProject(name.c_str());
    EXPECT_EQ(Throws(Project_Create_h, handle), c.top.size() == 2);
    Lines top;
    for (const std::string& line : List(name.c_str()))
      if (line.find('/') == std::string::npos) top.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(top, c.top);
    // Every handle given is freed, every reference obtained released.
    int handles = 0, references = 0;
    for (const std::string& line : veltratandem::TraceLines()) {
      if (line.find(".word25 ") != std::string::npos && line.find("-> h:") != std::string::npos) ++handles;
      if (line.find(".word24 ") != std::string::npos) --handles;
      if (line.find(".QueryInterface ") != std::string::npos && line.find("-> 0") != std::string::npos)
        ++references;
      if (line.find("word84 ") != std::string::npos && line.find("-> object") != std::string::npos)
        ++references;
      if (line.find("query.Run ") != std::string::npos && line.find("-> created") != std::string::npos)
        ++references;
      if (line.find(".Release ") != std::string::npos) --references;
    }
    EXPECT_EQ(handles, 0);
    EXPECT_EQ(references, 0);
    if (c.hidden) VeltraTandem_SetLibraryFile(c.hidden, nullptr);
    VeltraTandem_FailCall(nullptr, 0);
  }
}

// The composer missing for type 2: "env", "settings" with its "piece" and
// the empty master column stay; no timeline, link or undo directory.
TEST_F(ProjectTreeTest, CreateWithoutComposerLeavesTheFirstSteps) {
  SetApplicationType(2);
  VeltraTandem_SetLibraryFile("object.composer", "");
  Project_Handle handle = MakeProject();
  Project_Error_Enum error{};
  EXPECT_TRUE(project_test::CatchesProjectError([&] { Project_Create_h(handle); }, &error));
  EXPECT_EQ(error, Project_Error_Step);
  EXPECT_EQ(List("prj"), Join(kCommonHead, {"settings/piece/master.column dir"}));
  EXPECT_EQ(Project_LastError(), 0u);
}

TEST_F(ProjectTreeTest, RepairOfACompleteTreeChangesNothing) {
  SetApplicationType(2);
  Project_Handle handle = MakeProject();
  ASSERT_FALSE(Throws(Project_Create_h, handle));
  const Lines before = List("prj");
  VeltraTandem_ClearTrace();
  ASSERT_FALSE(Throws(Project_CorrectOldDatas_h, handle));
  EXPECT_EQ(List("prj"), before);
  EXPECT_EQ(veltratandem::TraceLines(), Lines{}) << "neither library is called";
}

// Repair adds only what is missing: "gvs" in ".basic", the master column's
// parts, the timeline's link and "undo"; never the link "gvs" in "piece",
// never a timeline.
TEST_F(ProjectTreeTest, RepairAddsWhatAnOlderProjectLacks) {
  SetApplicationType(2);
  Project_Handle handle = MakeProject();
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/env"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/settings"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/timeline"), 1);
  ASSERT_EQ(Veltra_MakeString_tpss(home_, nullptr, "prj/timeline/name", "old"), 1);
  ASSERT_FALSE(Throws(Project_CorrectOldDatas_h, handle));
  EXPECT_EQ(List("prj"), Join(Join({"env dir", "env/.basic dir", "env/.basic/gvs string = gui.rgvs",
                                    "settings dir", "settings/piece dir"},
                                   kMasterColumn),
                              {"timeline dir", "timeline/name string = old", "timeline/settings dir",
                               kTimelineLink, "undo dir"}));
  EXPECT_EQ(veltratandem::TraceLines(), kGlyphCalls);
}

// Repair asks for "timeline/settings" also where there is no timeline; the
// data tree makes no missing directories on the way, so the step fails after
// the environment and the settings were completed.
TEST_F(ProjectTreeTest, RepairWithoutTimelineFailsAtTheLink) {
  Project_Handle handle = MakeProject();
  EXPECT_TRUE(Throws(Project_CorrectOldDatas_h, handle));
  EXPECT_EQ(List("prj"), (Lines{"env dir", "env/.basic dir", "env/.basic/gvs string = gui.rgvs",
                                "settings dir", "settings/piece dir"}));
}

// Values a repair finds are kept, whatever they hold.
TEST_F(ProjectTreeTest, RepairKeepsExistingValues) {
  SetApplicationType(2);
  Project_Handle handle = MakeProject();
  ASSERT_FALSE(Throws(Project_Create_h, handle));
  ASSERT_EQ(Veltra_Write32Bit_tpsi(home_, nullptr, "prj/settings/piece/master.column/metric/alignment.x", 5),
            1);
  ASSERT_EQ(Veltra_Remove_tpsi(home_, nullptr, "prj/env/.basic/gvs", 0), 1);
  ASSERT_EQ(Veltra_Remove_tpsi(home_, nullptr, "prj/settings/piece/gvs", 0), 1);
  ASSERT_FALSE(Throws(Project_CorrectOldDatas_h, handle));
  const Lines after = List("prj");
  EXPECT_EQ(std::count(after.begin(), after.end(), "env/.basic/gvs string = gui.rgvs"), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), "settings/piece/master.column/metric/alignment.x int = 5"),
            1);
  for (const std::string& line : after) EXPECT_NE(line.rfind("settings/piece/gvs", 0), 0u) << line;
}

TEST_F(ProjectTreeTest, IteratorsOnTimelineAndSettings) {
  Project_Handle handle = MakeProject();
  EXPECT_EQ(Project_AllocTimelineIterator_h(handle), nullptr);
  EXPECT_EQ(Project_LastError(), 0u);
  ASSERT_FALSE(Throws(Project_Create_h, handle));
  Veltra_Iterator timeline = Project_AllocTimelineIterator_h(handle);
  Veltra_Iterator settings = Project_AllocSettingsIterator_h(handle);
  ASSERT_NE(timeline, nullptr);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Veltra_IsExists_tps(timeline, nullptr, "settings/master.column"), 1);
  EXPECT_EQ(Veltra_IsExists_tps(settings, nullptr, "piece/gvs"), 1);
  Veltra_Free_t(timeline);
  Veltra_Free_t(settings);
}

}  // namespace
