// A host that hands over null, wild and faulting objects to every export and
// operation: each answers its failure code (the project load only logs) and
// the process lives on, with the lock free for the next render. Each test
// runs in a process of its own: the crash reporter answers only so many
// faults in one process.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/pinnacle/testing/pinnacle_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using pinnacle_test::Environment;
using plugins_testing::FaultingObject;
using plugins_testing::Wild;

using HostileCase = plugins_testing::HostileCase<HRESULT>;

class HostileHostTest : public pinnacle_test::PluginTest {
 protected:
  void Expect(const std::vector<HostileCase>& cases) {
    plugins_testing::ExpectAnswers(cases);
    auto host = MakeHost(false);
    ASSERT_EQ(S_OK, host->Create());
    EXPECT_EQ(S_OK, host->Render());
  }

  FaultingObject faulting_;
  void* out_ = nullptr;
};

TEST_F(HostileHostTest, ExportsAndInterfaceQuestions) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto host = MakeHost(false);
  const auto create = Environment::create();
  const GUID& wildId = *Wild<GUID>();
  const GUID& filter = pinnacle_ns::kClassFilter;
  Expect({
      {"create: no out pointer",
       [&] { return create(RTFxV2::IID_IRTFxEffect, nullptr, RTFxV2::kCategoryVideoEffect, filter); }, E_FAIL},
      {"create: a wild out pointer",
       [&] {
         return create(RTFxV2::IID_IRTFxEffect, Wild<void*>(), RTFxV2::kCategoryVideoEffect, filter);
       },
       E_UNEXPECTED},
      {"create: a wild interface identifier",
       [&] { return create(wildId, &out_, RTFxV2::kCategoryVideoEffect, filter); }, E_UNEXPECTED},
      {"create: a wild class identifier",
       [&] { return create(RTFxV2::IID_IRTFxEffect, &out_, RTFxV2::kCategoryVideoEffect, wildId); }, E_UNEXPECTED},
      {"effect: a wild out pointer", [&] { return host->effect()->QueryInterface(IID_IUnknown, Wild<void*>()); },
       E_UNEXPECTED},
      {"effect: a wild interface identifier", [&] { return host->effect()->QueryInterface(wildId, &out_); },
       E_UNEXPECTED},
  });
}

TEST_F(HostileHostTest, ProjectsRendersAndTheDialog) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto host = MakeHost(false);
  RTFxV2::IRTFxEffect* effect = host->effect();
  RTFxV2::IRTFxEffectDialog* dialog = host->dialog();
  RTFxV2::IRTFxResult* result = nullptr;
  Expect({
      // A project that cannot be read leaves the default one.
      {"create: wild parameters", [&] { return effect->Create(Wild<RTFxV2::IRTFxParamSet>()); }, S_OK},
      {"create: faulting parameters", [&] { return effect->Create(faulting_.as<RTFxV2::IRTFxParamSet>()); }, S_OK},
      {"process begin: wild objects",
       [&] {
         return effect->ProcessBegin(&result, Wild<RTFxV2::IRTFxInputList>(), Wild<RTFxV2::IRTFxParamSet>(),
                                     Wild<IUnknown>(), Wild<RTFxV2::IRTFxSettings>(), Wild<RTFxV2::IRTFxHost>());
       },
       E_UNEXPECTED},
      {"process: faulting objects",
       [&] {
         return effect->Process(faulting_.as<RTFxV2::IRTFxResult>(), faulting_.as<RTFxV2::IRTFxInputList>(),
                                faulting_.as<RTFxV2::IRTFxParamSet>(), faulting_.as<IUnknown>(),
                                faulting_.as<RTFxV2::IRTFxSettings>(), faulting_.as<RTFxV2::IRTFxHost>());
       },
       E_UNEXPECTED},
      {"dialog: wild objects",
       [&] {
         return dialog->DisplayCustomDialog(Wild<RTFxV2::IRTFxParamSetOut>(), Wild<RTFxV2::IRTFxInputList>(),
                                            Wild<RTFxV2::IRTFxSettings>(), Wild<RTFxV2::IRTFxHost>());
       },
       E_UNEXPECTED},
      {"dialog: faulting objects",
       [&] {
         return dialog->DisplayCustomDialog(faulting_.as<RTFxV2::IRTFxParamSetOut>(),
                                            faulting_.as<RTFxV2::IRTFxInputList>(),
                                            faulting_.as<RTFxV2::IRTFxSettings>(), faulting_.as<RTFxV2::IRTFxHost>());
       },
       E_UNEXPECTED},
  });
}

}  // namespace
