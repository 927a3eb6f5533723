// A host that hands over null, wild and faulting handles and records to the
// filter's entry: every selector answers failed and the process lives on,
// with the lock free for the next render. Each test runs in a process of its
// own: the crash reporter answers only so many faults in one process.
//
// A support library that raises its C++ exceptions: an operation of the
// work ends the selector with -100, and what the work took is given back
// (the unit of work ended, projects freed, objects released, the host's
// record and window as they were); no crash report is written and every
// thrown object is ended once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugins/premiere/testing/premiere_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/host_raises.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using plugins_testing::RaisingObject;
using plugins_testing::Wild;
using premiere_ns::PluginSupportObject;
using premiere_test::Environment;
using premiere_test::RecordWithProject;

premiere::InstanceData* Instance(premiere_host::Effect& effect) {
  premiere::HostHandle handle = effect.video().instanceData;
  return handle && *handle ? reinterpret_cast<premiere::InstanceData*>(*handle) : nullptr;
}

// The instance's support object; null before its first render.
PluginSupportObject* SupportObjectOf(premiere_host::Effect& effect) {
  premiere::InstanceData* instance = Instance(effect);
  return instance ? static_cast<PluginSupportObject*>(instance->supportObject) : nullptr;
}

// The stand-in's objects share one table: a place of it runs another
// operation for a scope, for every object made before or meanwhile.
class ScopedPlace {
 public:
  ScopedPlace(PluginSupportObject* any, int place,
              void* operation = reinterpret_cast<void*>(&plugins_testing::raised_detail::RaisingOperation))
      : slot_(const_cast<void**>(reinterpret_cast<void* const*>(any->table)) + place), saved_(*slot_) {
    *slot_ = operation;
  }
  ~ScopedPlace() { *slot_ = saved_; }
  ScopedPlace(const ScopedPlace&) = delete;
  ScopedPlace& operator=(const ScopedPlace&) = delete;

  void* original() const { return saved_; }

 private:
  void** slot_;
  void* saved_;
};

// The operations' places in the support object's table.
enum Place : int {
  kRelease = 1, kVersion = 2, kEditNew = 3, kEditExisting = 4, kProjectInfo = 5, kSetModule = 8, kModule = 9,
  kSetVersionText = 11, kPrintf = 14, kSetMode = 15, kCapability = 16, kAddSource = 17, kRemoveSource = 18,
  kNewProject = 19, kFreeProject = 20, kProjectSize = 21, kCopyProject = 22, kLoadProject = 23,
  kSetCurrent = 24, kCurrent = 25, kRender = 26, kSourcesValid = 28, kSourcesRegistered = 29, kEndWork = 30,
  kBeginWork = 31, kHostValue = 33,
};

// A row: the place that raises and what the selector answers.
struct RaisingRow {
  int place;
  int16_t answer;
};

class HostileHostTest : public premiere_test::FilterTest {
 protected:
  // After the table: a fresh effect renders.
  void ExpectAlive() {
    auto effect = MakeEffect();
    EXPECT_EQ(premiere::kAnswerNone, effect->Call(premiere::kSelectorRender));
  }

  // The start of a table of raising rows: raises and crash dumps are counted
  // from here,
  // and a rendered instance's object gives the stand-in's table.
  struct Probe {
    plugins_testing::HostRaisesTaken taken{"plugins_premiere_tests"};
    std::unique_ptr<premiere_host::Effect> effect;
    PluginSupportObject* any;
  };
  Probe StartRaising() {
    Probe probe;
    probe.effect = MakeEffect();
    EXPECT_EQ(premiere::kAnswerNone, probe.effect->Call(premiere::kSelectorRender));
    probe.any = SupportObjectOf(*probe.effect);
    return probe;
  }

  // After a table of raising rows: each raise was taken where it was made,
  // nothing was reported as a fault, and the filter lock is free for
  // another thread's render.
  void ExpectRaisesTaken(const plugins_testing::HostRaisesTaken& taken) {
    taken.Expect();
    int16_t answer = 1;
    EXPECT_TRUE(plugins_testing::RunsOnAnotherThread([&] {
      premiere_host::Effect other(Environment::entry());
      other.Call(premiere::kSelectorInitialise);
      answer = other.Call(premiere::kSelectorRender);
      other.Call(premiere::kSelectorDispose);
    }));
    EXPECT_EQ(premiere::kAnswerNone, answer);
    ExpectAlive();
  }

  // What one row's work took was given back, by the stand-in's log: every
  // unit of work begun was ended, every project made is freed or current,
  // and every object made is released or kept by the instance (`kept`).
  void ExpectGivenBack(int place, int kept) {
    const std::vector<std::string> log = Log();
    if (place != kEndWork) {
      int begun = 0;
      for (const std::string& line : LinesOf("BeginWork")) begun += pluginsupport_standin::Answer(line) == "1";
      EXPECT_EQ(begun, static_cast<int>(LinesOf("EndWork").size())) << "units of work left open";
    }
    if (place != kFreeProject) {
      std::string current;
      for (const std::string& line : LinesOf("SetCurrentProject")) current = line.substr(line.rfind(' ') + 1);
      std::set<std::string> freed;
      for (const std::string& line : LinesOf("FreeProject")) freed.insert(line.substr(line.rfind(' ') + 1));
      for (const std::string& line : LinesOf("NewProject")) {
        const std::string project = pluginsupport_standin::Answer(line);
        EXPECT_TRUE(project == current || freed.count(project)) << project << " left behind";
      }
    }
    if (place != kRelease)
      EXPECT_EQ(LinesOf("Plugin_New").size(), LinesOf("Release").size() + kept) << "objects left behind";
  }
};

TEST_F(HostileHostTest, EverySelectorWithMissingAndWildHandles) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  premiere::VideoRecord* noRecord = nullptr;
  const int32_t selectors[] = {premiere::kSelectorRender,       premiere::kSelectorSetup,
                               premiere::kSelectorDispose,      premiere::kSelectorCapabilities,
                               premiere::kSelectorInitialise,   premiere::kSelectorPixelFormats,
                               99};
  for (int32_t selector : selectors) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(selector, nullptr));
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(selector, &noRecord));
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(selector, Wild<premiere::VideoRecord*>()));
  }
  ExpectAlive();
}

TEST_F(HostileHostTest, RecordsWithWildParts) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto effect = MakeEffect();
  const struct {
    const char* name;
    int32_t selector;
    void (*change)(premiere::VideoRecord&);
  } cases[] = {
      {"initialise: a wild filter record", premiere::kSelectorInitialise,
       [](premiere::VideoRecord& r) { r.filterRecord = Wild<char*>(); }},
      {"render: a wild filter record", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.filterRecord = Wild<char*>(); }},
      {"render: a wild source", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.source = Wild<premiere::PixelObject>(); }},
      {"render: a wild destination", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.destination = Wild<premiere::PixelObject>(); }},
      {"render: wild functions", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.functions = Wild<premiere::FunctionTables>(); }},
      {"setup: wild functions", premiere::kSelectorSetup,
       [](premiere::VideoRecord& r) { r.functions = Wild<premiere::FunctionTables>(); }},
      {"dispose: wild instance data", premiere::kSelectorDispose,
       [](premiere::VideoRecord& r) { r.instanceData = Wild<char*>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    premiere::VideoRecord record = effect->video();
    c.change(record);
    premiere::VideoRecord* handle = &record;
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(c.selector, &handle));
  }
  ExpectAlive();
}

// The support object of an instance is one whose every operation raises:
// each selector that calls it answers its failure code.
TEST_F(HostileHostTest, ARaisingSupportObject) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  const plugins_testing::HostRaisesTaken taken("plugins_premiere_tests");
  RaisingObject counted;
  RaisingObject every(RaisingObject::kEveryOperation);
  auto effect = MakeEffect();
  effect->SetRecordBytes(RecordWithProject({0x3C}, 500));
  ASSERT_EQ(premiere::kAnswerNone, effect->Call(premiere::kSelectorRender));
  void* const own = Instance(*effect)->supportObject;
  const struct {
    const char* name;
    RaisingObject* object;
    int32_t selector;
    int16_t answer;
  } cases[] = {
      {"render", &counted, premiere::kSelectorRender, premiere::kAnswerFailed},
      {"render, every operation", &every, premiere::kSelectorRender, premiere::kAnswerFailed},
      {"edit of the existing project", &counted, premiere::kSelectorSetup, premiere::kAnswerFailed},
      {"edit, every operation", &every, premiere::kSelectorSetup, premiere::kAnswerFailed},
      // Dispose releases the object through the guard and answers as ever.
      {"dispose, every operation", &every, premiere::kSelectorDispose, premiere::kAnswerNone},
  };
  const std::vector<uint8_t> record = effect->RecordBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Instance(*effect)->supportObject = c.object->as<PluginSupportObject>();
    EXPECT_EQ(c.answer, effect->Call(c.selector));
    EXPECT_EQ(record, effect->RecordBytes());
    if (Instance(*effect)) Instance(*effect)->supportObject = own;
  }
  EXPECT_EQ(nullptr, effect->video().instanceData);
  EXPECT_TRUE(IsWindowEnabled(premiere_host::MainWindow()));
  ExpectRaisesTaken(taken);
}

// One operation of the real support object raises in the middle of a
// render: of the first render of an instance (loading its object, taking
// the image sources over, loading its project) or of one that loads a
// changed project. The log, the lock and the next render show that the
// work unwound.
TEST_F(HostileHostTest, AnOperationRaisesInARender) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  const Probe probe = StartRaising();
  ASSERT_TRUE(probe.any);
  const int16_t failed = premiere::kAnswerFailed, done = premiere::kAnswerNone;
  const std::vector<RaisingRow> firstRender = {
      {kModule, failed},      {kVersion, failed},     {kSetMode, failed},         {kSetVersionText, failed},
      {kCapability, failed},  {kBeginWork, failed},   {kHostValue, failed},       {kNewProject, failed},
      {kLoadProject, failed}, {kCurrent, failed},     {kSetCurrent, failed},      {kRemoveSource, failed},
      {kSourcesRegistered, failed}, {kAddSource, failed}, {kProjectInfo, failed}, {kRender, failed},
      // The log and the end of the work take the raise and go on.
      {kPrintf, done},        {kEndWork, done},
  };
  const std::vector<RaisingRow> changedProject = {
      {kSourcesValid, failed}, {kNewProject, failed}, {kLoadProject, failed}, {kSetCurrent, failed},
      {kRender, failed},       {kFreeProject, done},
  };
  for (const bool reload : {false, true}) {
    for (const RaisingRow& row : reload ? changedProject : firstRender) {
      SCOPED_TRACE(testing::Message() << (reload ? "changed project" : "first render") << ", place " << row.place);
      auto effect = MakeEffect();
      effect->SetRecordBytes(RecordWithProject({0x3C}, 500));
      uint8_t key = 0x3C;
      if (reload) {
        ASSERT_EQ(done, effect->Call(premiere::kSelectorRender));
        effect->SetRecordBytes(RecordWithProject({0x5A}, 600));
        key = 0x5A;
      }
      PluginSupportObject* const before = SupportObjectOf(*effect);
      standin_.ClearLog();
      {
        const ScopedPlace raising(probe.any, row.place);
        EXPECT_EQ(row.answer, effect->Call(premiere::kSelectorRender));
      }
      const bool loaded = !before && SupportObjectOf(*effect);
      ExpectGivenBack(row.place, loaded ? 1 : 0);
      // The next render loads what it needs and reads the source.
      std::fill(effect->destination()->pixels.begin(), effect->destination()->pixels.end(), 0);
      EXPECT_EQ(done, effect->Call(premiere::kSelectorRender));
      premiere_test::ExpectRenderedWithKey(*effect, key);
      EXPECT_EQ(done, effect->Call(premiere::kSelectorDispose));
    }
  }
  EXPECT_EQ(done, probe.effect->Call(premiere::kSelectorDispose));
  ExpectRaisesTaken(probe.taken);
}

// One operation of the support object raises in an edit, of a new project
// (the object loaded for the edit) or of the existing one (the instance's
// object): the host's record stays as it was unless the edited project was
// written whole, the parent window is enabled, and the next render renders
// the record's project.
TEST_F(HostileHostTest, AnOperationRaisesInAnEdit) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  const Probe probe = StartRaising();
  ASSERT_TRUE(probe.any);
  const int16_t failed = premiere::kAnswerFailed, done = premiere::kAnswerNone;
  const std::vector<RaisingRow> newProject = {
      {kModule, failed},       {kVersion, failed},     {kSetMode, failed},    {kBeginWork, failed},
      {kHostValue, failed},    {kNewProject, failed},  {kRemoveSource, failed}, {kSourcesRegistered, failed},
      {kAddSource, failed},    {kEditNew, failed},     {kProjectSize, failed}, {kCopyProject, failed},
      {kCurrent, failed},      {kSetCurrent, failed},  {kEndWork, done},      {kRelease, done},
  };
  const std::vector<RaisingRow> existingProject = {
      {kHostValue, failed},   {kSourcesValid, failed}, {kNewProject, failed}, {kLoadProject, failed},
      {kProjectInfo, failed}, {kAddSource, failed},    {kEditExisting, failed}, {kProjectSize, failed},
      {kCopyProject, failed}, {kCurrent, failed},      {kSetCurrent, failed},   {kRemoveSource, done},
      {kFreeProject, done},
  };
  standin_.SetEditScript("set 0A");
  for (const bool existing : {false, true}) {
    for (const RaisingRow& row : existing ? existingProject : newProject) {
      SCOPED_TRACE(testing::Message() << (existing ? "existing project" : "new project") << ", place " << row.place);
      auto effect = MakeEffect();
      if (existing) {
        effect->SetRecordBytes(RecordWithProject({0x3C}, 500));
        ASSERT_EQ(done, effect->Call(premiere::kSelectorRender));
      }
      const std::vector<uint8_t> record = effect->RecordBytes();
      standin_.ClearLog();
      {
        const ScopedPlace raising(probe.any, row.place);
        EXPECT_EQ(row.answer, effect->Call(premiere::kSelectorSetup));
      }
      EXPECT_TRUE(IsWindowEnabled(premiere_host::MainWindow()));
      ExpectGivenBack(row.place, 0);
      // Making the written project current raised: the record has it whole,
      // and the next render loads it.
      const bool written = row.answer == done || row.place == kCurrent || row.place == kSetCurrent;
      if (written)
        EXPECT_EQ(std::vector<uint8_t>{0x0A}, effect->ProjectBytes());
      else
        EXPECT_EQ(record, effect->RecordBytes());
      if (existing || written) {
        std::fill(effect->destination()->pixels.begin(), effect->destination()->pixels.end(), 0);
        EXPECT_EQ(done, effect->Call(premiere::kSelectorRender));
        premiere_test::ExpectRenderedWithKey(*effect, written ? 0x0A : 0x3C);
      }
      EXPECT_EQ(done, effect->Call(premiere::kSelectorDispose));
    }
  }
  standin_.SetEditScript("");
  EXPECT_EQ(done, probe.effect->Call(premiere::kSelectorDispose));
  ExpectRaisesTaken(probe.taken);
}

// The library asks an image object for its image with a factory that
// raises, or an image whose lock or unlock raises: no catch of the filter
// stands around that call, and the image object answers none (giving back
// an image it got).
namespace factory_case {

using premiere_ns::ImageCallback;
using premiere_ns::ImageFactory;
using premiere_ns::ImageFactoryTable;
using premiere_ns::ImageObject;
using premiere_ns::ImageObjectParameters;
using premiere_ns::ImageRequest;
using premiere_ns::SupportImage;
using premiere_ns::SupportImageTable;

ImageCallback g_callback = nullptr;
void* g_context = nullptr;
void* g_addSource = nullptr;  // the stand-in's own operation
std::vector<ImageFactory*> g_factories;
std::vector<SupportImage*> g_given;
int g_released = 0;

int32_t RecordingAddSource(PluginSupportObject* object, const char* name, ImageCallback callback, void* context) {
  if (strcmp(name, "VideoA") == 0) {
    g_callback = callback;
    g_context = context;
  }
  return reinterpret_cast<decltype(&RecordingAddSource)>(g_addSource)(object, name, callback, context);
}

// The render asks "VideoA" for its image object and that for an image
// through each factory.
int32_t RenderThroughFactories(PluginSupportObject*, const premiere_ns::RenderRecord*) {
  ImageObjectParameters parameters = {};
  ImageRequest request = {};
  request.slot = g_context;
  request.request = 16;
  request.parameters = &parameters;
  if (!g_callback || g_callback(&request) != 1 || !parameters.object) return 0;
  auto* image = static_cast<ImageObject*>(parameters.object);
  for (ImageFactory* factory : g_factories) {
    image->table->setImageFactory(image, factory);
    g_given.push_back(image->table->giveImage(image));
  }
  image->table->release(image);
  return 1;
}

// A factory that answers one image; an image whose unlock raises.
struct Factory {
  const ImageFactoryTable* table;
  SupportImage* image;
};
SupportImage* NewImage(ImageFactory* factory, int32_t, int32_t, int32_t) {
  return reinterpret_cast<Factory*>(factory)->image;
}
const ImageFactoryTable kFactoryTable = {&NewImage};
uint8_t g_pixels[64 * 48 * 4];
const SupportImageTable kUnlockRaises = {
    [](SupportImage*) { ++g_released; },
    [](SupportImage*, int32_t* rowBytes) -> uint8_t* {
      *rowBytes = 64 * 4;
      return g_pixels;
    },
    reinterpret_cast<void (*)(SupportImage*)>(&plugins_testing::raised_detail::RaisingOperation),
};

}  // namespace factory_case

TEST_F(HostileHostTest, TheLibraryGetsAnImageThroughARaisingFactory) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  using namespace factory_case;
  RaisingObject raisingFactory(RaisingObject::kEveryOperation);
  RaisingObject raisingImage(RaisingObject::kEveryOperation);
  SupportImage unlockRaises = {&kUnlockRaises};
  Factory lockRaises = {&kFactoryTable, raisingImage.as<SupportImage>()};
  Factory unlockFactory = {&kFactoryTable, &unlockRaises};
  g_factories = {raisingFactory.as<ImageFactory>(), reinterpret_cast<ImageFactory*>(&lockRaises),
                 reinterpret_cast<ImageFactory*>(&unlockFactory)};
  const Probe probe = StartRaising();
  ASSERT_TRUE(probe.any);
  auto effect = MakeEffect();
  {
    const ScopedPlace recording(probe.any, kAddSource, reinterpret_cast<void*>(&RecordingAddSource));
    g_addSource = recording.original();
    const ScopedPlace render(probe.any, kRender, reinterpret_cast<void*>(&RenderThroughFactories));
    EXPECT_EQ(premiere::kAnswerNone, effect->Call(premiere::kSelectorRender));
  }
  EXPECT_EQ((std::vector<SupportImage*>{nullptr, nullptr, nullptr}), g_given);
  EXPECT_EQ(1, g_released);
  EXPECT_EQ(premiere::kAnswerNone, effect->Call(premiere::kSelectorDispose));
  EXPECT_EQ(premiere::kAnswerNone, probe.effect->Call(premiere::kSelectorDispose));
  ExpectRaisesTaken(probe.taken);
}

}  // namespace
