// Selector 0: frames rendered through the support object, the project
// loaded from the filter record when it changed, and the failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "plugins/premiere/testing/premiere_test_env.h"
#include "plugins/testing/host_process.h"

namespace {

using pluginsupport_standin::Answer;
using pluginsupport_standin::Field;
using pluginsupport_standin::RecordOf;
using pluginsupport_standin::TextOf;
using premiere_ns::RenderRecord;
using premiere_test::ExpectRenderedWithKey;
using premiere_test::FilterTest;
using premiere_test::RecordWithProject;

// Renders frames through a host effect and checks what the support object was asked to do. A test
// sets the effect's video fields, the host settings or a planned failure, calls the render
// selector, then reads the answer, the logged calls and the RenderRecord that Render received.
// ClearLog separates one render's calls from the earlier ones, so a test that counts calls of a
// later render must clear first. The object, loaded project, duration and log time are kept per
// instance, which is why tests that loop over fresh effects dispose each one.
class RenderTest : public FilterTest {
 protected:
  // Needs at least one logged Render line, since back() of an empty vector is undefined. After
  // ClearLog it works only once another render has reached the object.
  RenderRecord LastRecord() const { return RecordOf<RenderRecord>(LinesOf("Render").back()); }
};

TEST_F(RenderTest, FirstRenderLoadsTheObjectAndRendersTheDefaultProject) {
  auto effect = MakeEffect();
  effect->video().position = 50;
  effect->video().length = 100;
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  ExpectRenderedWithKey(*effect, 0xFF);

  const std::vector<std::string> log = Log();
  ASSERT_LE(6u, log.size());
  const std::string object = Answer(log[0]);
  const std::vector<std::string> start(log.begin(), log.begin() + 6);
  // The first six calls are pinned in order: the object is made and set up before RenderFrame
  // opens its work scope with BeginWork. EndWork comes last because that scope closes after
  // RenderWithObject has returned.
  const std::vector<std::string> expected = {
      "Plugin_New -> " + object + " variant=good",
      "Version " + object + " -> 6",
      "SetMode " + object + " a=4 b=4",
      "SetVersionText " + object + " text=Mirelanta-PremFilter 4.0.289 (26.11.2020)",
      "SetMode " + object + " a=3 b=6",
      "BeginWork " + object + " -> 1",
  };
  EXPECT_EQ(expected, start);
  EXPECT_EQ("EndWork " + object, log.back());

  const std::vector<std::string> renders = LinesOf("Render");
  ASSERT_EQ(1u, renders.size());
  EXPECT_EQ("al\\model\\project\\default-filter.mprj", Field(renders[0], "default"));
  const RenderRecord record = LastRecord();
  EXPECT_EQ(64, record.projectWidth);
  EXPECT_EQ(48, record.projectHeight);
  EXPECT_EQ(64, record.outputWidth);
  EXPECT_EQ(48, record.outputHeight);
  EXPECT_EQ(0, record.project);
  EXPECT_DOUBLE_EQ(25.0, record.framesPerSecond);
  EXPECT_DOUBLE_EQ(1.0, record.time);  // half of the project's 2 seconds
  EXPECT_DOUBLE_EQ(1.0, record.quality);
  EXPECT_DOUBLE_EQ(1.0, record.pixelAspect);
  // The record starts at the last row and steps back: 64 pixels of 4 bytes make 256 bytes a row,
  // so row 47 starts at 47 * 256 and the stride is -256.
  EXPECT_EQ(effect->destination()->pixels.data() + 47 * 256, record.lastRow);
  EXPECT_EQ(-256, record.rowStride);
  EXPECT_EQ(1, record.pixelKind);
  // Of the eight bytes from zero64 on, only the sixth is 1, which is one69; for a progressive
  // frame the render code leaves the others as it cleared them.
  const uint8_t flags[8] = {0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(0, memcmp(flags, record.zero64, 8));
  EXPECT_EQ(std::vector<uint8_t>(72, 0), std::vector<uint8_t>(record.zero88, record.zero88 + 72));
  EXPECT_EQ("RenderSource " + object + " format=0x200f width=64 height=48 rate=25.000",
            LinesOf("RenderSource").at(0));
}

TEST_F(RenderTest, FieldsAndPixelFormatsShapeTheRecord) {
  // Fields double the project height, 48 to 96. By height the output doubles as well and the
  // aspect stays 1.0; by aspect the output stays 48, the aspect is halved to 0.5 and the order is
  // reported as 0 although 0x200 is set. A single order bit gives order 1, while 0x200 and 0x1000
  // together cancel out to 0. Fields also add 0x1000000 to the source format, so 0x200f becomes
  // 0x100200f.
  const struct {
    const char* name;
    int16_t sizeFlags;
    int32_t flags;
    uint32_t destinationFormat;
    int32_t projectHeight, outputHeight;
    double aspect;
    uint8_t fieldOrder, fieldsByHeight;
    int32_t pixelKind;
    const char* sourceFormat;
  } cases[] = {
      {"progressive", 0, 0, premiere::kPixelBgra, 48, 48, 1.0, 0, 0, 1, "0x200f"},
      {"fields, first order", 0x100, 0, premiere::kPixelBgra, 96, 96, 1.0, 0, 1, 1, "0x100200f"},
      {"fields, other order", 0x200, 0, premiere::kPixelBgra, 96, 96, 1.0, 1, 1, 1, "0x100200f"},
      {"fields, both order bits", 0x300 | 0x1000, 0, premiere::kPixelBgra, 96, 96, 1.0, 0, 1, 1, "0x100200f"},
      {"fields by aspect", 0x200, 1, premiere::kPixelBgra, 96, 48, 0.5, 0, 0, 1, "0x100200f"},
      {"aspect flag without fields", 0, 1, premiere::kPixelBgra, 48, 48, 1.0, 0, 0, 1, "0x200f"},
      {"YUV", 0, 0, premiere::kPixelVuya, 48, 48, 1.0, 0, 0, 7, "0x4078"},
      {"YUV fields", 0x100, 0, premiere::kPixelVuya, 96, 96, 1.0, 0, 1, 7, "0x1004078"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    premiere_host::Settings().destinationFormat = c.destinationFormat;
    auto effect = MakeEffect();
    effect->video().sizeFlags = c.sizeFlags;
    effect->video().flags = c.flags;
    standin_.ClearLog();
    ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
    const RenderRecord record = LastRecord();
    EXPECT_EQ(c.projectHeight, record.projectHeight);
    EXPECT_EQ(c.outputHeight, record.outputHeight);
    EXPECT_DOUBLE_EQ(c.aspect, record.pixelAspect);
    EXPECT_EQ(c.fieldOrder, record.fieldOrder);
    EXPECT_EQ(c.fieldsByHeight, record.fieldsByHeight);
    EXPECT_EQ(1, record.one69);
    EXPECT_EQ(c.pixelKind, record.pixelKind);
    EXPECT_EQ(c.sourceFormat, Field(LinesOf("RenderSource").at(0), "format"));
    effect->Call(premiere::kSelectorDispose);
  }
}

TEST_F(RenderTest, SuitesOrTheOlderSettings) {
  // The sizes tell the paths apart: the older settings hold 80x60, while 64x48 is also the
  // destination's size. Version 8 takes the older path even with suites present. The aspect is
  // 10/11 in each case, so it must come out alike by every path.
  const struct {
    const char* name;
    int32_t version;
    bool suites;
    int32_t projectWidth, projectHeight;
    double aspect;
    int32_t pixelKind;
  } cases[] = {
      // The sequence suite's frame and aspect, the pixel suite's format.
      {"suites", 9, true, 64, 48, 10.0 / 11.0, 7},
      // No suite answers: the older settings and the pixel functions;
      // the destination's format is not known ('badf') and renders as RGB.
      {"older host", 8, true, 80, 60, 10.0 / 11.0, 1},
      {"suites missing", 9, false, 64, 48, 10.0 / 11.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    premiere_host::HostSettings& settings = premiere_host::Settings();
    settings.interfaceVersion = c.version;
    settings.suites = c.suites;
    settings.destinationFormat = premiere::kPixelVuya;
    settings.aspectNumerator = 10;
    settings.aspectDenominator = 11;
    settings.settingWidth = 80;
    settings.settingHeight = 60;
    auto effect = MakeEffect();
    standin_.ClearLog();
    ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
    const RenderRecord record = LastRecord();
    EXPECT_EQ(c.projectWidth, record.projectWidth);
    EXPECT_EQ(c.projectHeight, record.projectHeight);
    EXPECT_DOUBLE_EQ(c.aspect, record.pixelAspect);
    EXPECT_EQ(c.pixelKind, record.pixelKind);
    effect->Call(premiere::kSelectorDispose);
  }
}

TEST_F(RenderTest, TimeIsTheFractionOfTheEffectsLength) {
  // The project lasts 2 seconds, so 25 of 100 gives 0.25 * 2 = 0.5, and 150 of 100 is cut to 1.0 *
  // 2 = 2.0. Lengths of 0 and below must return before the division.
  const struct {
    int32_t position, length;
    double time;
  } cases[] = {
      {0, 100, 0.0},  {25, 100, 0.5}, {100, 100, 2.0},
      {150, 100, 2.0},  // clamped to the end
      {-10, 100, 0.0},  // and to the start
      {10, 0, 0.0},     // an effect without length stands at its start
      {10, -5, 0.0},
  };
  auto effect = MakeEffect();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.length));
    effect->video().position = c.position;
    effect->video().length = c.length;
    standin_.ClearLog();
    ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
    EXPECT_DOUBLE_EQ(c.time, LastRecord().time);
  }
  // The project's duration was asked once for the instance.
  effect->Call(premiere::kSelectorDispose);
}

TEST_F(RenderTest, DurationIsAtLeastOneFrame) {
  // With the query failing, the duration falls back to one frame, 1 / 25 = 0.04 seconds. Position
  // 100 is expected to reach the end of the effect, so the time equals that whole duration.
  standin_.FailCalls("ProjectInfo", 1);
  auto effect = MakeEffect();
  effect->video().position = 100;
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  EXPECT_DOUBLE_EQ(1.0 / 25.0, LastRecord().time);
}

TEST_F(RenderTest, ProjectIsLoadedWhenTheRecordsSaveTimeChanges) {
  auto effect = MakeEffect();
  // A new instance starts with a loaded save time of 1000 + 1, which cannot match this record, so
  // the first render loads the project.
  effect->SetRecordBytes(RecordWithProject({0xAB, 0x01, 0x02}, 1000));
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  ExpectRenderedWithKey(*effect, 0xAB);
  std::vector<std::string> loads = LinesOf("LoadProject");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("ab0102", Field(loads[0], "bytes"));
  EXPECT_EQ("none", Field(LinesOf("Render").at(0), "default"));
  EXPECT_NE(0, LastRecord().project);
  const int64_t firstProject = LastRecord().project;

  // The same save time: nothing is loaded again, the duration is kept.
  standin_.ClearLog();
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  EXPECT_TRUE(LinesOf("LoadProject").empty());
  EXPECT_TRUE(LinesOf("ProjectInfo").empty());
  EXPECT_EQ(firstProject, LastRecord().project);

  // A record saved later replaces the project and frees the old one.
  effect->SetRecordBytes(RecordWithProject({0x5C}, 1005));
  standin_.ClearLog();
  // 1005 differs from the stored 1000, so the project is loaded again and the kept duration is
  // dropped, which accounts for the single ProjectInfo call expected below.
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  ExpectRenderedWithKey(*effect, 0x5C);
  loads = LinesOf("LoadProject");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("5c", Field(loads[0], "bytes"));
  const std::vector<std::string> frees = LinesOf("FreeProject");
  ASSERT_EQ(1u, frees.size());
  EXPECT_EQ("p" + std::to_string(firstProject), frees[0].substr(frees[0].rfind(' ') + 1));
  EXPECT_EQ(1u, LinesOf("ProjectInfo").size());
  EXPECT_NE(firstProject, LastRecord().project);
}

TEST_F(RenderTest, RenderLogAtMostEveryTenSecondsPerInstance) {
  auto effect = MakeEffect();
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  std::vector<std::string> logs = LinesOf("Printf");
  ASSERT_EQ(1u, logs.size());
  // The log text holds line breaks as a backslash and an n, hence the doubled backslashes. The
  // project shows as a bare 0 because %#x puts no 0x before zero.
  EXPECT_EQ("Filter-Render: <0>\\n Time=0.0000 Q=1.000000 Fps=25.00\\n Prj 64x48  Map 64x48  Asp 1.000 RGB PROGRESS\\n",
            TextOf(logs[0]));
  // Another instance has a clock of its own.
  auto other = MakeEffect();
  ASSERT_EQ(0, other->Call(premiere::kSelectorRender));
  EXPECT_EQ(2u, LinesOf("Printf").size());
}

TEST_F(RenderTest, FailuresAnswerMinus100) {
  // The last column tells how far a frame gets: a failing Render call is still logged, while a
  // failed BeginWork or LoadProject returns before it.
  const struct {
    const char* step;
    bool withProject;
    bool rendered;
  } cases[] = {
      {"Render", false, true},
      {"BeginWork", false, false},
      {"LoadProject", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    auto effect = MakeEffect();
    // Without project bytes LoadProject would not be called at all, and the planned failure would
    // not be met.
    if (c.withProject) effect->SetRecordBytes(RecordWithProject({1, 2}, 50));
    standin_.FailCalls(c.step, 1);
    standin_.ClearLog();
    EXPECT_EQ(-100, effect->Call(premiere::kSelectorRender));
    EXPECT_EQ(c.rendered, !LinesOf("Render").empty());
    if (std::string(c.step) == "Render") {
      ASSERT_FALSE(LinesOf("Printf").empty());
      EXPECT_EQ("\\aRender Filter Error\\n", TextOf(LinesOf("Printf").back()));
    }
    // The next render goes through.
    EXPECT_EQ(0, effect->Call(premiere::kSelectorRender));
    effect->Call(premiere::kSelectorDispose);
  }
}

TEST_F(RenderTest, OpenDialogCopiesTheSourceThrough) {
  auto effect = MakeEffect();
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  standin_.SetDialogOpen(true);
  standin_.ClearLog();
  // Clears what the first render drew, so equal pixels below cannot be left over from it.
  std::fill(effect->destination()->pixels.begin(), effect->destination()->pixels.end(), 0);
  EXPECT_EQ(0, effect->Call(premiere::kSelectorRender));
  EXPECT_EQ(1, premiere_host::CopyCount());
  EXPECT_EQ(effect->source()->pixels, effect->destination()->pixels);
  EXPECT_TRUE(LinesOf("BeginWork").empty());
  EXPECT_TRUE(LinesOf("Render").empty());
}

TEST_F(RenderTest, FaultInTheRenderAnswersMinus100AndFreesTheLock) {
  auto effect = MakeEffect();
  standin_.FailCalls("RenderFault", 1);
  FILETIME start;
  GetSystemTimeAsFileTime(&start);
  const int before = plugins_testing::CrashDumpsSince("plugins_premiere_tests", start);
  EXPECT_EQ(-100, effect->Call(premiere::kSelectorRender));
  // The crash reporter left its dump. Only a process's first report leaves
  // one: this is the one fault of the program, and run again in the same
  // process it leaves none.
  static int dumps = 1;
  // std::exchange gives 1 on the first pass and 0 afterwards, so a process that repeats the test
  // expects one new dump, then none.
  EXPECT_EQ(before + std::exchange(dumps, 0), plugins_testing::CrashDumpsSince("plugins_premiere_tests", start));
  // Another instance on another thread needs the filter lock.
  int16_t answer = 1;
  // A lock that lets its owner in again would not show, from this thread, that it was left held.
  // The answer starts at 1, so a render that never ran cannot pass as 0.
  EXPECT_TRUE(plugins_testing::RunsOnAnotherThread([&] {
    premiere_host::Effect other(premiere_test::Environment::entry());
    other.Call(premiere::kSelectorInitialise);
    answer = other.Call(premiere::kSelectorRender);
    other.Call(premiere::kSelectorDispose);
  }));
  EXPECT_EQ(0, answer);
  EXPECT_EQ(0, effect->Call(premiere::kSelectorRender));
}

TEST_F(RenderTest, AnotherInstanceTakesTheImageSourcesOver) {
  auto first = MakeEffect();
  auto second = MakeEffect();
  ASSERT_EQ(0, first->Call(premiere::kSelectorRender));
  const std::string a = Answer(LinesOf("Plugin_New").at(0));
  standin_.ClearLog();
  ASSERT_EQ(0, second->Call(premiere::kSelectorRender));
  const std::string b = Answer(LinesOf("Plugin_New").at(0));
  std::vector<std::string> sources;
  for (const std::string& line : Log())
    if (line.find("ImageSource") != std::string::npos) sources.push_back(line);
  // The sources leave the first object before the second one is given any. On the second, the
  // names are removed and the registration is asked about before VideoA and VideoB are added.
  const std::vector<std::string> expected = {
      "RemoveImageSource " + a + " name=VideoA flag=0", "RemoveImageSource " + a + " name=VideoB flag=0",
      "RemoveImageSource " + b + " name=VideoA flag=0", "RemoveImageSource " + b + " name=VideoB flag=0",
      "RemoveImageSource " + b + " name=bg flag=0",     "ImageSourcesRegistered " + b,
      "AddImageSource " + b + " name=VideoA",           "AddImageSource " + b + " name=VideoB",
  };
  EXPECT_EQ(expected, sources);
  ExpectRenderedWithKey(*second, 0xFF);
  // While the sources stay valid, a render registers nothing.
  standin_.ClearLog();
  // The second object still holds the sources, so even the registration query is skipped.
  ASSERT_EQ(0, second->Call(premiere::kSelectorRender));
  for (const std::string& line : Log()) EXPECT_EQ(std::string::npos, line.find("ImageSource")) << line;
}

}  // namespace
