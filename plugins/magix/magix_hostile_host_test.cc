// A host that hands over null, wild, faulting and raising objects and
// records to every export and operation: each answers its failure code and
// the process lives on, with the lock free for the next render. Each test
// runs in a process of its own: the crash reporter answers only so many
// faults in one process.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/comref.h"
#include "plugins/magix/testing/magix_test_env.h"
#include "plugins/testing/host_raises.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using magix_host::RaiseHook;
using magix_host::TestHost;
using magix_test::Environment;
using plugins_testing::FaultingObject;
using plugins_testing::RaisingObject;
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

// A host object whose query hands over `answer` as the host asked for.
class LendingHost final : public magix_host::HostObject<IUnknown> {
 public:
  explicit LendingHost(IUnknown* answer) : answer_(answer) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = answer_;
    return S_OK;
  }

 private:
  IUnknown* answer_;
};

// Where the test host fails in C++, as the editor's own code does.
RaiseHook RaiseIn(unsigned operations) { return {operations, &plugins_testing::raised_detail::RaisingOperation}; }

// A host built by the other compiler fails in C++ by raising its exception.
// Each operation that calls such a host answers E_FAIL (the edit's image
// callback "no frame"): the exception is taken where it was raised and its
// object ended once, no crash report is written, and what the operation
// held is given back: the lock, the sources, the edit's GUI, the images held
// for the dialog and the dialog's flag.
TEST_F(HostileHostTest, AHostThatRaisesIsAnsweredAsAFailure) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  const plugins_testing::HostRaisesTaken taken("plugins_magix_tests");
  RaisingObject raising;
  magix::IBitmap* raisingBitmap = raising.as<magix::IBitmap>();
  // Its Release raises too: the one a held host object gets at unload.
  RaisingObject raisingEverywhere(RaisingObject::kEveryOperation);
  LendingHost lending(raisingEverywhere.as<IUnknown>());

  // The host slot of MXSetHost is taken in this module: a copy of the DLL
  // has a slot of its own.
  plugins_testing::TempFiles files("magix-raising");
  const std::string copy = files.Path("korval-mirelanta_x64.dll");
  ASSERT_TRUE(CopyFileA(dssupport_standin::WindowsPath(MAGIX_PLUGIN_PATH).c_str(), copy.c_str(), FALSE));
  const magix_host::PluginModule other = magix_host::LoadPlugin(copy);
  ASSERT_TRUE(other.setHost);

  T_ComRef<magix::IEffectSite> bareSite;
  ASSERT_EQ(S_OK, factory_->CreateInstance(nullptr, magix::kIID_EffectSite, bareSite.outVoid()));

  // A render of a fresh filter whose host `prepare` made hostile; the
  // sources go back whatever it answers.
  auto render = [&](const std::function<void(TestHost&)>& prepare) {
    auto host = MakeHost(false);
    prepare(*host);
    const HRESULT answer = host->Render();
    EXPECT_EQ(1, host->source(0).references());
    return answer;
  };
  // The same with the source and the output given (null: the host's own).
  auto renderWith = [&](magix::IBitmap* source, magix::IBitmap* output) {
    auto host = MakeHost(false);
    if (!source) source = &host->source(0);
    if (!output) output = &host->output();
    magix::IEffect* effect = host->effect();
    effect->SetEffectProperty(magix::kPropertyLength, 100);
    EXPECT_EQ(S_OK, effect->SetEffectInput(0, source));
    const HRESULT answer = effect->RenderDispatch(&magix::kFormatFilter, 0, &output);
    EXPECT_EQ(1, host->source(0).references());
    return answer;
  };
  // An edit the same way with the dialog's script: the GUI it made is freed
  // and the images it held released whatever it answers, and once the host
  // is well again, the effect renders (the dialog's flag is clear).
  auto edit = [&](const char* script, const std::function<void(TestHost&)>& prepare) {
    auto host = MakeHost(false);
    prepare(*host);
    standin_.SetEditScript(script);
    standin_.ClearLog();
    const HRESULT answer = host->Edit();
    EXPECT_EQ(1u, LinesOf("Ql_NewGui").size());
    EXPECT_EQ(1u, LinesOf("Ql_Free_g").size());
    EXPECT_EQ(1, host->source(0).references());
    host->site().raising = {};
    host->site().state.raising = {};
    host->site().imageInstead = nullptr;
    EXPECT_EQ(S_OK, host->Render());
    return answer;
  };
  auto noFrame = [](TestHost& host) {
    host.site().frameSize[0] = 0;
    host.site().frameSize[1] = 0;
  };

  std::vector<HostileCase> cases = {
      // Raising objects handed over.
      {"host object: raising", [&] { return other.setHost(raising.as<IUnknown>(), nullptr); }, E_FAIL},
      {"site: raising", [&] { return bareSite->SetSite(raising.as<IUnknown>()); }, E_FAIL},
      {"render: a raising source", [&] { return renderWith(raisingBitmap, nullptr); }, E_FAIL},
      {"render: a raising output", [&] { return renderWith(nullptr, raisingBitmap); }, E_FAIL},
      {"edit: a raising first frame",
       [&] {
         return edit("", [&](TestHost& host) {
           noFrame(host);
           host.site().imageInstead = raisingBitmap;
         });
       },
       E_FAIL},
      {"edit: a raising frame in the dialog",
       [&] {
         const HRESULT answer = edit("frame 0 0", [&](TestHost& host) { host.site().imageInstead = raisingBitmap; });
         EXPECT_EQ("0", dssupport_standin::Answer(LinesOf("callback").at(0)));
         return answer;
       },
       S_FALSE},
      // The test host raising in its own operations, in the middle of the
      // work.
      {"initialise: the state object",
       [&] {
         auto host = MakeHost(false, false);
         host->site().raising = RaiseIn(magix_host::kOpStateObject);
         return host->Initialize();
       },
       E_FAIL},
      {"render: the state's length",
       [&] { return render([](TestHost& host) { host.site().state.raising = RaiseIn(magix_host::kOpLength); }); },
       E_FAIL},
      {"render: the state's bytes",
       [&] { return render([](TestHost& host) { host.site().state.raising = RaiseIn(magix_host::kOpBytes); }); },
       E_FAIL},
      // Under the lock, with the project loaded and the images described.
      {"render: the frame rate",
       [&] { return render([](TestHost& host) { host.site().raising = RaiseIn(magix_host::kOpProperty); }); },
       E_FAIL},
      {"edit: the parent window",
       [&] { return edit("", [](TestHost& host) { host.site().raising = RaiseIn(magix_host::kOpParentWindow); }); },
       E_FAIL},
      {"edit: the state's length",
       [&] { return edit("", [](TestHost& host) { host.site().state.raising = RaiseIn(magix_host::kOpLength); }); },
       E_FAIL},
      {"edit: a property",
       [&] { return edit("", [](TestHost& host) { host.site().raising = RaiseIn(magix_host::kOpProperty); }); },
       E_FAIL},
      {"edit: the first frame",
       [&] {
         return edit("", [&](TestHost& host) {
           noFrame(host);
           host.site().raising = RaiseIn(magix_host::kOpSourceImage);
         });
       },
       E_FAIL},
      {"edit: a frame in the dialog",
       [&] {
         const HRESULT answer = edit("frame 0 0", [](TestHost& host) {
           host.site().raising = RaiseIn(magix_host::kOpSourceImage);
         });
         EXPECT_EQ("0", dssupport_standin::Answer(LinesOf("callback").at(0)));
         return answer;
       },
       S_FALSE},
      // After the dialog, which held a source image, with the changed
      // project taken from the library.
      {"edit: the new bytes of a changed edit",
       [&] {
         const HRESULT answer = edit("frame 0 0; set 6e6577", [](TestHost& host) {
           host.site().state.raising = RaiseIn(magix_host::kOpNewBytes);
         });
         EXPECT_EQ(1u, LinesOf("Ql_Apply_g").size());
         return answer;
       },
       E_FAIL},
  };
  // Each row reaches the host's raise once.
  for (HostileCase& c : cases) {
    c.call = [call = c.call] {
      const LONG before = plugins_testing::HostExceptionsRaised();
      const HRESULT answer = call();
      EXPECT_EQ(before + 1, plugins_testing::HostExceptionsRaised());
      return answer;
    };
  }
  Expect(cases);
  // The host slot stayed free; the host object held goes back at unload,
  // and its Release raises too.
  EXPECT_EQ(S_OK, other.setHost(&lending, nullptr));
  const LONG beforeUnload = plugins_testing::HostExceptionsRaised();
  EXPECT_TRUE(FreeLibrary(other.module));
  EXPECT_EQ(beforeUnload + 1, plugins_testing::HostExceptionsRaised());

  standin_.SetEditScript("");
  EXPECT_EQ(S_FALSE, host_->Edit());
  taken.Expect();
}

}  // namespace
