// A host that hands over null, wild and faulting objects to every export and
// operation: each answers its failure code and the process lives on, with the
// mutex and the running edit free for the next render and edit. Each test
// runs in a process of its own: the crash reporter answers only so many
// faults in one process.
#include <gtest/gtest.h>

#include <vector>

#include "avid/identifiers.h"
#include "plugins/avid/avid_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using avx2::AvxResult;
using plugins_testing::FaultingObject;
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

}  // namespace
