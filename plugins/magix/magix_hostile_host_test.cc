// A host that hands over null, wild and faulting objects and records to every
// export and operation: each answers its failure code and the process lives
// on, with the lock free for the next render. Each test runs in a process of
// its own: the crash reporter answers only so many faults in one process.
#include <gtest/gtest.h>

#include <vector>

#include "base/comref.h"
#include "plugins/magix/testing/magix_test_env.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using magix_test::Environment;
using plugins_testing::FaultingObject;
using plugins_testing::Wild;

using HostileCase = plugins_testing::HostileCase<HRESULT>;

class HostileHostTest : public magix_test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    host_ = MakeHost(false);
    ASSERT_EQ(S_OK, Environment::plugin().getClassObject(magix::kCLSID_Effect, IID_IClassFactory, factory_.outVoid()));
  }
  void TearDown() override {
    factory_.reset();
    host_.reset();
  }

  // Every case answers as the table says; then the plug-in still renders,
  // here and on another thread.
  void Expect(const std::vector<HostileCase>& cases) {
    plugins_testing::ExpectAnswers(cases);
    EXPECT_EQ(S_OK, host_->Render());
    EXPECT_EQ(S_OK, magix_test::RenderElsewhere());
  }

  std::unique_ptr<magix_host::TestHost> host_;
  T_ComRef<IClassFactory> factory_;
  FaultingObject faulting_;
  void* out_ = nullptr;
};

TEST_F(HostileHostTest, ClassObjectAndInterfaceQuestions) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  using GetByPointer = HRESULT(STDMETHODCALLTYPE*)(const GUID*, const GUID*, void**);
  const auto get = reinterpret_cast<GetByPointer>(Environment::plugin().getClassObject);
  const GUID& wildId = *Wild<GUID>();
  magix::IEffect* effect = host_->effect();
  Expect({
      {"class object: no class identifier", [&] { return get(nullptr, &IID_IClassFactory, &out_); }, E_FAIL},
      {"class object: a wild class identifier", [&] { return get(Wild<GUID>(), &IID_IClassFactory, &out_); },
       E_FAIL},
      {"class object: a wild interface identifier", [&] { return get(&magix::kCLSID_Effect, Wild<GUID>(), &out_); },
       E_FAIL},
      {"class object: a wild out pointer",
       [&] { return get(&magix::kCLSID_Effect, &IID_IClassFactory, Wild<void*>()); }, E_FAIL},
      {"class factory: a wild out pointer for an interface",
       [&] { return factory_->QueryInterface(IID_IUnknown, Wild<void*>()); }, E_FAIL},
      {"class factory: a wild out pointer for an effect",
       [&] { return factory_->CreateInstance(nullptr, magix::kIID_Effect, Wild<void*>()); }, E_FAIL},
      {"class factory: a wild interface identifier",
       [&] { return factory_->CreateInstance(nullptr, wildId, &out_); }, E_FAIL},
      {"effect: a wild out pointer", [&] { return effect->QueryInterface(IID_IUnknown, Wild<void*>()); }, E_FAIL},
      {"effect: a wild interface identifier", [&] { return effect->QueryInterface(wildId, &out_); }, E_FAIL},
  });
}

TEST_F(HostileHostTest, SitesInputsRendersAndCapabilities) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  // An effect without a site, as the host has it before SetSite.
  magix::IEffectSite* bareSite = nullptr;
  ASSERT_EQ(S_OK, factory_->CreateInstance(nullptr, magix::kIID_EffectSite, reinterpret_cast<void**>(&bareSite)));
  magix::IEffect* effect = host_->effect();
  magix::IEffectSetup* setup = host_->setup();
  magix::IBitmap* faultingBitmap = faulting_.as<magix::IBitmap>();
  magix::PropertyRequest wildValue = {sizeof(wildValue), 4, magix::kValueInt32, magix::kCapabilityEdit, 0, 0,
                                      Wild<void>()};
  Expect({
      {"site: none", [&] { return bareSite->SetSite(nullptr); }, E_POINTER},
      {"site: a wild site", [&] { return bareSite->SetSite(Wild<IUnknown>()); }, E_FAIL},
      {"site: a faulting site", [&] { return bareSite->SetSite(faulting_.as<IUnknown>()); }, E_FAIL},
      {"input: none", [&] { return effect->SetEffectInput(0, nullptr); }, E_FAIL},
      {"input: a wild bitmap", [&] { return effect->SetEffectInput(0, Wild<magix::IBitmap>()); }, E_FAIL},
      {"input: a faulting bitmap", [&] { return effect->SetEffectInput(0, faultingBitmap); }, E_FAIL},
      {"render: no output", [&] { return effect->RenderDispatch(&magix::kFormatFilter, 0, nullptr); }, E_POINTER},
      {"render: a wild output pointer",
       [&] { return effect->RenderDispatch(&magix::kFormatFilter, 0, Wild<magix::IBitmap*>()); }, E_FAIL},
      {"render: a faulting output",
       [&] {
         effect->SetEffectProperty(magix::kPropertyLength, 100);
         effect->SetEffectInput(0, &host_->source(0));
         return effect->RenderDispatch(&magix::kFormatFilter, 0, &faultingBitmap);
       },
       E_FAIL},
      // The effect has a length now, so the format is read.
      {"render: a wild format", [&] { return effect->RenderDispatch(Wild<GUID>(), 0, &faultingBitmap); }, E_FAIL},
      {"capability: no request", [&] { return setup->QueryCapability(0, nullptr); }, E_POINTER},
      {"capability: a wild request", [&] { return setup->QueryCapability(0, Wild<magix::PropertyRequest>()); },
       E_FAIL},
      {"capability: a wild value", [&] { return setup->QueryCapability(0, &wildValue); }, E_FAIL},
  });
  bareSite->Release();
}

}  // namespace
