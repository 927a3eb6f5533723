// A host that hands over null, wild, faulting and raising objects to every
// export and operation: each answers its failure code and the process lives
// on, with the mutex and the running edit free for the next render and edit.
// Each test runs in a process of its own: the crash reporter answers only so
// many faults in one process, and the raises are counted per process.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "avid/identifiers.h"
#include "plugins/avid/avid_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using avx2::AvxResult;
using plugins_testing::FaultingObject;
using plugins_testing::RaisingObject;
using plugins_testing::Wild;

using HostileCase = plugins_testing::HostileCase<AvxResult>;

class HostileHostTest : public avid_test::PluginTest {
 protected:
  void Expect(const std::vector<HostileCase>& cases) {
    plugins_testing::ExpectAnswers(cases);
    auto host = MakeHost(false);
    EXPECT_EQ(avx2::kAvxOk, host->Render());
    EXPECT_EQ(avx2::kAvxOk, host->Edit());
  }

  FaultingObject faulting_;
  void* out_ = nullptr;
  IUnknown* definition_ = nullptr;
};

TEST_F(HostileHostTest, ExportsAndInterfaceQuestions) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto host = MakeHost(false);
  IUnknown* hostObject = host->hostObject();
  const GUID& wildId = *Wild<GUID>();
  Expect({
      {"register plug-in: a wild host", [&] { return host->registerPlugin(Wild<IUnknown>(), &definition_); },
       avx2::kAvxUnexpected},
      {"register plug-in: a wild out pointer", [&] { return host->registerPlugin(hostObject, Wild<IUnknown*>()); },
       avx2::kAvxUnexpected},
      {"register component: a faulting host",
       [&] { return host->registerComponent(faulting_.as<IUnknown>(), 0, &definition_); }, avx2::kAvxUnexpected},
      {"class factory: a wild class identifier",
       [&] { return host->getClassFactory(hostObject, Wild<GUID>(), &avx2::kIID_ClassFactory, &out_); },
       avx2::kAvxUnexpected},
      {"class factory: a wild out pointer",
       [&] {
         const GUID& filter = avid_ns::kComponents[avid_ns::kFilterEffect].cls;
         return host->getClassFactory(hostObject, &filter, &avx2::kIID_ClassFactory, Wild<void*>());
       },
       avx2::kAvxUnexpected},
      {"effect: a wild out pointer",
       [&] { return AvxResult(host->effect()->QueryInterface(IID_IUnknown, Wild<void*>())); },
       avx2::kAvxUnexpected},
      {"effect: a wild interface identifier",
       [&] { return AvxResult(host->effect()->QueryInterface(wildId, &out_)); }, avx2::kAvxUnexpected},
  });
}

TEST_F(HostileHostTest, RendersAndEditsWithWildAndFaultingObjects) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto host = MakeHost(false);
  avx2::IEffect* effect = host->effect();
  avx2::IEditUI* editUi = host->editUi();
  Expect({
      {"render: nothing",
       [&] { return effect->RenderFrame(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       avx2::kAvxBadArgument},
      {"render: wild objects",
       [&] {
         return effect->RenderFrame(Wild<avx2::IEffectContext>(), nullptr, nullptr, Wild<avx2::IFrameObject>(),
                                    nullptr, Wild<avx2::ITimeObject>(), Wild<avx2::IOutputHolder>());
       },
       avx2::kAvxFailed},
      {"render: faulting objects",
       [&] {
         return effect->RenderFrame(faulting_.as<avx2::IEffectContext>(), nullptr, nullptr,
                                    faulting_.as<avx2::IFrameObject>(), nullptr, faulting_.as<avx2::ITimeObject>(),
                                    faulting_.as<avx2::IOutputHolder>());
       },
       avx2::kAvxFailed},
      {"edit: nothing", [&] { return editUi->RunEditSession(nullptr, nullptr); }, avx2::kAvxBadArgument},
      {"edit: wild objects",
       [&] { return editUi->RunEditSession(Wild<avx2::IEffectContext>(), Wild<avx2::ITimeObject>()); },
       avx2::kAvxFailed},
      {"edit: faulting objects",
       [&] {
         return editUi->RunEditSession(faulting_.as<avx2::IEffectContext>(), faulting_.as<avx2::ITimeObject>());
       },
       avx2::kAvxFailed},
  });
}

// A host built by Microsoft's compiler raises its C++ exception where an
// operation of its fails in C++. Each raise is taken at its call: no fault
// is reported, the thrown object is ended once, and the plug-in answers
// kAvxUnexpected where the call was needed and goes on where it was not.
class RaisingHostTest : public HostileHostTest {
 protected:
  void SetUp() override {
    HostileHostTest::SetUp();
    GetSystemTimeAsFileTime(&start_);
    // The count reaches back before the start: an earlier test's dumps.
    dumpsBefore_ = plugins_testing::CrashDumpsSince(kProgram, start_);
  }

  // For the test as a whole.
  void ExpectEveryRaiseTaken() {
    EXPECT_GT(plugins_testing::HostExceptionsRaised(), 0);
    EXPECT_EQ(plugins_testing::HostExceptionsRaised(), plugins_testing::HostExceptionsEnded());
    EXPECT_EQ(dumpsBefore_, plugins_testing::CrashDumpsSince(kProgram, start_));
  }

  // The mutex and the running edit are free: on another thread (the mutex
  // lets its owner in again) a render answers 0 and an edit runs, raising
  // "DataID" by 1.
  static void ExpectRendersAndEdits(avx2_host::TestHost& host) {
    AvxResult rendered = avx2::kAvxUnexpected;
    AvxResult edited = avx2::kAvxUnexpected;
    const int32_t dataId = host.parameters().Int(avid_ns::kParamDataId);
    EXPECT_TRUE(plugins_testing::RunsOnAnotherThread([&] {
      rendered = host.Render();
      edited = host.Edit();
    }));
    EXPECT_EQ(avx2::kAvxOk, rendered);
    EXPECT_EQ(avx2::kAvxOk, edited);
    EXPECT_EQ(dataId + 1, host.parameters().Int(avid_ns::kParamDataId));
  }

  static constexpr const char* kProgram = "plugins_avid_tests";
  FILETIME start_ = {};
  int dumpsBefore_ = 0;
};

// An aggregating object that counts its references (a host does not fail
// there) but raises in its QueryInterface and Release.
struct RaisingOuter {
  void* table[3] = {reinterpret_cast<void*>(&plugins_testing::raised_detail::RaisingOperation),
                    reinterpret_cast<void*>(&plugins_testing::raised_detail::CountingOperation),
                    reinterpret_cast<void*>(&plugins_testing::raised_detail::RaisingOperation)};
  void** object = table;
  IUnknown* as() { return reinterpret_cast<IUnknown*>(&object); }
};

TEST_F(RaisingHostTest, RaisingObjectsHandedToEveryOperation) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto host = MakeHost(false);
  IUnknown* hostObject = host->hostObject();
  RaisingObject raising;
  IUnknown* raisingHost = raising.as<IUnknown>();

  // An edit UI made for a raising host, and an effect aggregated by a
  // raising outer object.
  auto factoryOf = [&](int component) {
    avx2::IClassFactory* factory = nullptr;
    EXPECT_EQ(avx2::kAvxOk, host->getClassFactory(hostObject, &avid_ns::kComponents[component].cls,
                                                  &avx2::kIID_ClassFactory, reinterpret_cast<void**>(&factory)));
    return factory;
  };
  avx2::IClassFactory* editFactory = factoryOf(avid_ns::kFilterEdit);
  avx2::IClassFactory* effectFactory = factoryOf(avid_ns::kFilterEffect);
  ASSERT_TRUE(editFactory && effectFactory);
  avx2::IEditUI* editForRaisingHost = nullptr;
  ASSERT_EQ(avx2::kAvxOk, editFactory->CreateInstance(raisingHost, nullptr, avx2::kIID_EditUI,
                                                      reinterpret_cast<void**>(&editForRaisingHost)));
  RaisingOuter outer;
  IUnknown* inner = nullptr;
  ASSERT_EQ(avx2::kAvxOk,
            effectFactory->CreateInstance(hostObject, outer.as(), IID_IUnknown, reinterpret_cast<void**>(&inner)));
  avx2::IEffect* aggregated = nullptr;
  ASSERT_EQ(S_OK, inner->QueryInterface(avx2::kIID_Effect, reinterpret_cast<void**>(&aggregated)));

  std::vector<HostileCase> cases = {
      {"register plug-in", [&] { return host->registerPlugin(raisingHost, &definition_); }, avx2::kAvxUnexpected},
      {"render",
       [&] {
         return host->effect()->RenderFrame(raising.as<avx2::IEffectContext>(), nullptr, nullptr,
                                            raising.as<avx2::IFrameObject>(), nullptr,
                                            raising.as<avx2::ITimeObject>(), raising.as<avx2::IOutputHolder>());
       },
       avx2::kAvxUnexpected},
      {"edit",
       [&] {
         return host->editUi()->RunEditSession(raising.as<avx2::IEffectContext>(), raising.as<avx2::ITimeObject>());
       },
       avx2::kAvxUnexpected},
      {"edit UI of a raising host",
       [&] {
         return editForRaisingHost->RunEditSession(raising.as<avx2::IEffectContext>(),
                                                   raising.as<avx2::ITimeObject>());
       },
       avx2::kAvxUnexpected},
      {"aggregated effect: QueryInterface",
       [&] { return AvxResult(aggregated->QueryInterface(avx2::kIID_Effect, &out_)); }, avx2::kAvxUnexpected},
      // The count is not known: 0 asks nothing more of the caller.
      {"aggregated effect: Release", [&] { return AvxResult(aggregated->Release()); }, 0},
  };
  for (int32_t index = 0; index < avid_ns::kComponentCount; ++index)
    cases.push_back({"register component",
                     [&, index] { return host->registerComponent(raisingHost, index, &definition_); },
                     avx2::kAvxUnexpected});
  plugins_testing::ExpectAnswers(cases);
  EXPECT_EQ(0u, inner->Release());
  editForRaisingHost->Release();
  editFactory->Release();
  effectFactory->Release();
  ExpectRendersAndEdits(*host);
  ExpectEveryRaiseTaken();
}

// The test host raises in one named operation at a time, in the middle of
// real work: after the mutex was taken and holders were filled, in the
// support library's callbacks during the dialog, in the edit UI's end. Each
// row: the operation, the work, the answer. Every operation a work asks of
// the host has its row, so a new call into the host fails here until its
// raise was tried.
TEST_F(RaisingHostTest, HostRaisesInEachOperationItIsAsked) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  enum Work { kRegister, kRender, kRenderUnknownFieldMode, kEdit, kEndOfEditUi };
  struct Row {
    const char* operation;
    Work work;
    AvxResult answer;
  };
  const AvxResult kRaised = avx2::kAvxUnexpected;
  const Row rows[] = {
      {"host query", kRegister, kRaised},
      {"definition factory create", kRegister, kRaised},
      {"definition initialize", kRegister, kRaised},
      {"definition attribute", kRegister, kRaised},
      {"definition input", kRegister, kRaised},
      {"definition output", kRegister, kRaised},
      {"definition layout", kRegister, kRaised},
      {"definition parameter", kRegister, kRaised},
      {"time position", kRender, kRaised},
      {"frame number", kRender, kRaised},
      {"time integer", kRender, kRaised},
      {"output image", kRender, kRaised},
      {"image field mode", kRender, kRaised},
      {"image field parity", kRender, kRaised},
      {"context inputs", kRender, kRaised},
      {"context input clip", kRender, kRaised},
      {"clip frame image", kRender, kRaised},
      // From here on under the mutex, with the images held.
      {"context parameter", kRender, kRaised},
      {"parameter read", kRender, kRaised},
      {"parameter size", kRender, kRaised},
      {"image pixels", kRender, kRaised},
      {"image row stride", kRender, kRaised},
      {"image width", kRender, kRaised},
      {"image height", kRender, kRaised},
      {"image layout", kRender, kRaised},
      {"layout bottom-up", kRender, kRaised},
      {"layout kind", kRender, kRaised},
      {"layout depth", kRender, kRaised},
      {"context width", kRender, kRaised},
      {"context height", kRender, kRaised},
      {"context display aspect", kRender, kRaised},
      {"context frame rate", kRender, kRaised},
      {"context length", kRender, kRaised},
      // The note on a field mode it does not know costs the note only.
      {"host query", kRenderUnknownFieldMode, avx2::kAvxOk},
      {"logger log", kRenderUnknownFieldMode, avx2::kAvxOk},
      {"host query", kEdit, kRaised},
      {"definition factory create", kEdit, kRaised},
      {"context width", kEdit, kRaised},
      {"context height", kEdit, kRaised},
      {"context display aspect", kEdit, kRaised},
      {"context length", kEdit, kRaised},
      {"context frame rate", kEdit, kRaised},
      {"context inputs", kEdit, kRaised},
      {"time position", kEdit, kRaised},
      // Under the mutex before the dialog (the load) and after it (the save).
      {"context parameter", kEdit, kRaised},
      {"parameter read", kEdit, kRaised},
      {"parameter size", kEdit, kRaised},
      {"parameter write", kEdit, kRaised},
      // The preview is done without.
      {"preview start", kEdit, avx2::kAvxOk},
      {"preview image", kEdit, avx2::kAvxOk},
      {"preview end", kEdit, avx2::kAvxOk},
      // In the dialog's callbacks the frame is refused and the edit goes on.
      {"context input clip", kEdit, avx2::kAvxOk},
      {"clip frame image", kEdit, avx2::kAvxOk},
      {"image layout", kEdit, avx2::kAvxOk},
      {"image pixels", kEdit, avx2::kAvxOk},
      {"image row stride", kEdit, avx2::kAvxOk},
      {"image width", kEdit, avx2::kAvxOk},
      {"image height", kEdit, avx2::kAvxOk},
      {"layout bottom-up", kEdit, avx2::kAvxOk},
      {"layout kind", kEdit, avx2::kAvxOk},
      {"layout depth", kEdit, avx2::kAvxOk},
      // The edit UI ends its preview as it goes; the answer is whether the
      // plug-in may unload: not while the keeper's objects live.
      {"preview end", kEndOfEditUi, avx2::kAvxFailed},
  };
  auto prepare = [&](Work work) {
    avx2_host::ContextSetup setup;
    if (work == kRenderUnknownFieldMode) setup.image.fieldMode = 3;
    auto host = MakeHost(false, setup);
    if (work == kEndOfEditUi) EXPECT_EQ(avx2::kAvxOk, host->Edit());
    // Frames asked in the dialog, a change (the preview), a new project.
    standin_.SetEditScript("timing; frame 0 5; notify 1 0; set 01020304");
    return host;
  };
  auto run = [&](avx2_host::TestHost& host, Work work) {
    switch (work) {
      case kRegister: return host.Register();
      case kRender:
      case kRenderUnknownFieldMode: return host.Render();
      case kEdit: return host.Edit();
      case kEndOfEditUi: return host.ReleaseObjects();
    }
    return avx2::kAvxUnexpected;
  };

  for (Work work : {kRegister, kRender, kRenderUnknownFieldMode, kEdit, kEndOfEditUi}) {
    std::set<std::string> asked;
    {
      auto host = prepare(work);
      const avx2_host::ScopedOperationHook recording([&](const char* operation) { asked.insert(operation); });
      run(*host, work);
    }
    for (const std::string& operation : asked) {
      bool hasRow = false;
      for (const Row& row : rows) hasRow = hasRow || (row.work == work && operation == row.operation);
      // The render's own operations have their rows under kRender.
      if (work == kRenderUnknownFieldMode)
        for (const Row& row : rows) hasRow = hasRow || (row.work == kRender && operation == row.operation);
      EXPECT_TRUE(hasRow) << "no row for \"" << operation << "\" in work " << work;
    }
  }

  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.operation) + " in work " + std::to_string(row.work));
    const LONG liveBefore = avx2_host::LiveHostObjects();
    {
      auto host = prepare(row.work);
      const LONG liveBeforeWork = avx2_host::LiveHostObjects();
      const LONG raisedBefore = plugins_testing::HostExceptionsRaised();
      AvxResult answer = avx2::kAvxOk;
      {
        const std::string operation = row.operation;
        const avx2_host::ScopedOperationHook raising([&](const char* called) {
          if (operation == called) plugins_testing::raised_detail::RaisingOperation();
        });
        answer = run(*host, row.work);
      }
      EXPECT_EQ(row.answer, answer);
      EXPECT_GT(plugins_testing::HostExceptionsRaised(), raisedBefore);
      // What the render and the registration were handed is given back.
      if (row.work == kRegister || row.work == kRender) EXPECT_EQ(liveBeforeWork, avx2_host::LiveHostObjects());
      standin_.SetEditScript("");
      if (row.work == kEndOfEditUi) {
        ASSERT_EQ(avx2::kAvxOk, host->CreateObjects());
        ASSERT_EQ(avx2::kAvxOk, host->Initialize());
      }
      ExpectRendersAndEdits(*host);
    }
    // And what the edit kept is given back with its objects.
    EXPECT_EQ(liveBefore, avx2_host::LiveHostObjects());
  }
  ExpectEveryRaiseTaken();
}

}  // namespace
