// A host that hands over null, wild, faulting and raising objects to every
// export and operation: each answers its failure code (the project load only
// logs) and the process lives on, with the lock free for the next render.
// Each test runs in a process of its own: the crash reporter answers only so
// many faults in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/pinnacle/testing/pinnacle_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/host_raises.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using pinnacle_test::Environment;
using plugins_testing::FaultingObject;
using plugins_testing::RaisingObject;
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

// A host result whose output image raises in every operation but its count:
// the render fails after it took the lock and its holders.
class RaisingOutputResult : public rtfx_host::HostObject<RTFxV2::IRTFxResult> {
 public:
  explicit RaisingOutputResult(RTFxV2::IRTFxImage* image) : image_(image) {}
  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetElem(const GUID&, void** image) override {
    *image = image_;
    return S_OK;
  }

 private:
  RTFxV2::IRTFxImage* image_;
};

// A host whose objects fail in C++ (its exception raised in our call) gets
// the operation's failure code; no crash report is written, each thrown
// object is ended once, and the unwinding gave back the lock and every edit
// session.
TEST_F(HostileHostTest, HostObjectsThatRaise) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  const plugins_testing::HostRaisesTaken raises("plugins_pinnacle_tests");

  auto host = MakeHost(false);
  ASSERT_EQ(S_OK, host->Create());
  RTFxV2::IRTFxEffect* effect = host->effect();
  RTFxV2::IRTFxEffectDialog* dialog = host->dialog();
  RaisingObject raising;
  auto* inputs = &host->inputs();
  auto* settings = &host->settings();
  auto* app = &host->app();
  RTFxV2::IRTFxParamSet* inParam = host->params().inParam();
  RTFxV2::IRTFxParamSetOut* outParam = host->params().outParam();
  IUnknown* store = host->dataStore();
  settings->window = host->window();
  const rtfx_host::Ref<rtfx_host::HostResult> result(new rtfx_host::HostResult(rtfx_host::ImageLayout()));
  const rtfx_host::Ref<RaisingOutputResult> raisingOutput(
      new RaisingOutputResult(raising.as<RTFxV2::IRTFxImage>()));
  RTFxV2::IRTFxResult* made = nullptr;
  auto process = [&](RTFxV2::IRTFxResult* out, RTFxV2::IRTFxInputList* in, RTFxV2::IRTFxParamSet* params,
                     RTFxV2::IRTFxSettings* with, RTFxV2::IRTFxHost* by) {
    return effect->Process(out, in, params, store, with, by);
  };
  auto edit = [&](const char* script, RTFxV2::IRTFxParamSetOut* params, RTFxV2::IRTFxInputList* in,
                  RTFxV2::IRTFxSettings* with) {
    standin_.SetEditScript(script);
    return dialog->DisplayCustomDialog(params, in, with, app);
  };
  Expect({
      // A project that cannot be read leaves the default one, and the
      // render goes on with it.
      {"create: raising parameters", [&] { return effect->Create(raising.as<RTFxV2::IRTFxParamSet>()); }, S_OK},
      {"process: raising parameters",
       [&] { return process(result.get(), inputs, raising.as<RTFxV2::IRTFxParamSet>(), settings, app); }, S_OK},
      {"process begin: raising inputs",
       [&] {
         return effect->ProcessBegin(&made, raising.as<RTFxV2::IRTFxInputList>(), inParam, store, settings, app);
       },
       E_UNEXPECTED},
      {"process begin: a raising host",
       [&] { return effect->ProcessBegin(&made, inputs, inParam, store, settings, raising.as<RTFxV2::IRTFxHost>()); },
       E_UNEXPECTED},
      {"process: a raising result",
       [&] { return process(raising.as<RTFxV2::IRTFxResult>(), inputs, inParam, settings, app); }, E_UNEXPECTED},
      {"process: raising inputs",
       [&] { return process(result.get(), raising.as<RTFxV2::IRTFxInputList>(), inParam, settings, app); },
       E_UNEXPECTED},
      // Inside the render, under the lock, with the images held.
      {"process: raising settings",
       [&] { return process(result.get(), inputs, inParam, raising.as<RTFxV2::IRTFxSettings>(), app); },
       E_UNEXPECTED},
      {"process: an output image that raises",
       [&] { return process(raisingOutput.get(), inputs, inParam, settings, app); }, E_UNEXPECTED},
      {"dialog: raising settings",
       [&] { return edit("", outParam, inputs, raising.as<RTFxV2::IRTFxSettings>()); }, E_UNEXPECTED},
      // The session is made and the host objects are held.
      {"dialog: raising inputs",
       [&] { return edit("", outParam, raising.as<RTFxV2::IRTFxInputList>(), settings); }, E_UNEXPECTED},
      // The save after a changed edit, under the lock.
      {"dialog: raising parameters, changed",
       [&] { return edit("set 6e6577", raising.as<RTFxV2::IRTFxParamSetOut>(), inputs, settings); },
       E_UNEXPECTED},
  });

  EXPECT_TRUE(pinnacle_test::LockIsFree());
  standin_.SetEditScript("set 6f6b");
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ("ok", host->params().bin());
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Ql_NewGui"), std::count(calls.begin(), calls.end(), "Ql_Free_g"));
  raises.Expect();
}

}  // namespace
