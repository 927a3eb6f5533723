// The COM server as the editor meets it: the host object, the class object,
// the effect's interfaces and its capability.
#include <gtest/gtest.h>

#include <string>

#include "plugins/magix/testing/magix_test_env.h"

namespace {

using magix_test::Environment;
using magix_test::PluginTest;

// Drives the loaded plug-in through its exports and COM interfaces and checks result codes, out
// pointers, reference counts and the library's call log. The plug-in module is shared by the
// tests, and so are its host slot, its lock count and its single class object, which keeps the
// class named in the latest request. An effect is therefore made by asking for the class object
// with the right class first and calling CreateInstance next; Initialize follows as a separate
// step. References and locks taken in a test are given back before it ends.
constexpr GUID kOtherClass = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

class EffectTest : public PluginTest {};

TEST_F(EffectTest, TheHostObjectIsTakenOnce) {
  // The environment handed it over first.
  EXPECT_EQ(E_POINTER, Environment::plugin().setHost(&magix_host::App(), nullptr));
  // A null host gets the same answer as a second one.
  EXPECT_EQ(E_POINTER, Environment::plugin().setHost(nullptr, nullptr));
  // One reference is the application's own and one is the plug-in's; the refused call above added
  // none.
  EXPECT_EQ(2, magix_host::App().references());
}

TEST_F(EffectTest, TheVersionTextNamesTheHostAndTheBuild) {
  // The export is a variable holding a pointer, so GetProcAddress gives the address of that
  // pointer and the text is one step further.
  auto* slot = reinterpret_cast<const char* const*>(GetProcAddress(Environment::plugin().module, "gb_VersionString"));
  ASSERT_NE(nullptr, slot);
  const char* version = *slot;
  ASSERT_NE(nullptr, version);
  const std::string text = version;
  EXPECT_EQ(0u, text.find("$VER: Mirelanta-Magix 4.0.289"));
  // The last 12 characters are a ten-character date and its two brackets.
  EXPECT_EQ("(26.11.2020)", text.substr(text.size() - 12));
}

TEST_F(EffectTest, ClassObjectAnswersByInterfaceAndRemembersTheClass) {
  const auto get = Environment::plugin().getClassObject;
  // A non-null start value shows that the failed request below really cleared the out pointer.
  IClassFactory* factory = reinterpret_cast<IClassFactory*>(1);
  using Get = HRESULT(STDMETHODCALLTYPE*)(const GUID*, const GUID*, void**);
  // The export takes its identifiers as pointers, but the usual declaration has references, which
  // cannot be null; the cast makes a null class identifier possible.
  const Get byPointer = reinterpret_cast<Get>(get);
  EXPECT_EQ(E_FAIL, byPointer(nullptr, &IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(nullptr, factory);
  EXPECT_EQ(E_NOINTERFACE, get(magix::kCLSID_Effect, magix::kIID_Effect, reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(E_POINTER, get(magix::kCLSID_Effect, IID_IClassFactory, nullptr));

  // The class object is one; each request names the class it will make.
  IClassFactory* first = nullptr;
  IUnknown* second = nullptr;
  // An unknown class is not refused here. The refusal comes from CreateInstance, as the end of
  // this test shows.
  ASSERT_EQ(S_OK, get(kOtherClass, IID_IClassFactory, reinterpret_cast<void**>(&first)));
  ASSERT_EQ(S_OK, get(magix::kCLSID_Effect, IID_IUnknown, reinterpret_cast<void**>(&second)));
  EXPECT_EQ(static_cast<IUnknown*>(first), second);
  magix::IEffect* effect = nullptr;
  // This works through `first`, which was requested for another class, because the later request
  // for the effect's class replaced the remembered one.
  EXPECT_EQ(S_OK, first->CreateInstance(nullptr, magix::kIID_Effect, reinterpret_cast<void**>(&effect)));
  ASSERT_NE(nullptr, effect);
  effect->Release();
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            first->CreateInstance(&magix_host::App(), IID_IUnknown, reinterpret_cast<void**>(&effect)));
  // The pointer still held the released effect's address, so null here means that the refused call
  // cleared it.
  EXPECT_EQ(nullptr, effect);
  EXPECT_EQ(E_NOINTERFACE, first->CreateInstance(nullptr, kOtherClass, reinterpret_cast<void**>(&effect)));

  second->Release();
  ASSERT_EQ(S_OK, get(kOtherClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  // The latest request named the unknown class again, so creation fails even for an interface the
  // effect has.
  EXPECT_EQ(E_FAIL, factory->CreateInstance(nullptr, magix::kIID_Effect, reinterpret_cast<void**>(&effect)));
  factory->Release();
  first->Release();
}

TEST_F(EffectTest, InterfacesOfTheEffect) {
  auto host = MakeHost(false, false);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, host->effect()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  // COM identity: asking for IUnknown has to give the same pointer whichever interface is asked,
  // and here it is the effect interface's own.
  EXPECT_EQ(static_cast<IUnknown*>(host->effect()), unknown);
  unknown->Release();
  void* setup = nullptr;
  ASSERT_EQ(S_OK, host->effect()->QueryInterface(magix::kIID_EffectSetup, &setup));
  EXPECT_EQ(static_cast<void*>(host->setup()), setup);
  // Gives back the reference that QueryInterface added; `setup` is an untyped pointer to the same
  // interface.
  host->setup()->Release();
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, host->setup()->QueryInterface(kOtherClass, &other));
  EXPECT_EQ(nullptr, other);
  // The operations the host never needs.
  EXPECT_EQ(E_NOTIMPL, host->effect()->Reserved3());
  EXPECT_EQ(E_NOTIMPL, host->effect()->Reserved11());
  // Unlike the reserved operations of the effect interface, this one reports success.
  EXPECT_EQ(S_OK, host->setup()->Reserved6());
}

TEST_F(EffectTest, EachEffectTakesAUseAndSendsTheSettingsWithHostNumber16) {
  auto host = MakeHost(true, false);
  const std::vector<std::string> expected = {"Ql_SetV_iai key=1 value=4 size=4", "Ql_SetV_iai key=3 value=400 size=4",
                                             "Ql_SetV_iai key=2 value=1 size=4", "Ql_Slie_i host=16"};
  // MakeHost has created the effect without initialising it, so these settings go out at creation.
  // Log compares the arguments too, whereas Calls gives the names alone.
  EXPECT_EQ(expected, Log());
  standin_.ClearLog();
  EXPECT_EQ(S_OK, host->Initialize());
  // Initialisation adds the library instance and sends no setting again.
  EXPECT_EQ(std::vector<std::string>{"Ql_NewInstance"}, Calls());
  // The host's site services and state object are held until the effect goes.
  EXPECT_EQ(3, host->site().references());
  EXPECT_EQ(2, host->site().state.references());
  standin_.ClearLog();
  host.reset();
  // Destroying the effect gives back its one use of the library.
  EXPECT_EQ(std::vector<std::string>{"Ql_Free_h"}, Calls());
}

TEST_F(EffectTest, InitialisationNeedsAnInstanceAndTheStateObject) {
  auto host = MakeHost(false, false);
  standin_.FailCalls("Ql_NewInstance", 1);
  EXPECT_EQ(E_FAIL, host->Initialize());
  // A failed initialisation leaves the effect fit for another try.
  EXPECT_EQ(S_OK, host->Initialize());

  // Without a site there is no state object to ask for.
  magix_host::TestHost bare(Environment::plugin(), false);
  magix::IEffectSite* site = nullptr;
  ASSERT_EQ(S_OK, bare.effect()->QueryInterface(magix::kIID_EffectSite, reinterpret_cast<void**>(&site)));
  EXPECT_EQ(E_POINTER, site->SetSite(nullptr));
  site->Release();
}

TEST_F(EffectTest, TheEditCapabilityIsTheOnlyOne) {
  auto host = MakeHost(false, false);
  // Type and number both have to match: 17 as a 32-bit integer is answered with 1, while another
  // number or another type fails and leaves the value at 0.
  const struct {
    uint32_t type;
    uint32_t number;
    HRESULT result;
    int32_t value;
  } cases[] = {
      {magix::kValueInt32, 17, S_OK, 1},
      {magix::kValueInt32, 16, E_FAIL, 0},
      {magix::kValueDouble, 17, E_FAIL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    int32_t value = 0;
    magix::PropertyRequest request = {sizeof(request), 4, c.type, c.number, 0, 0, &value};
    EXPECT_EQ(c.result, host->setup()->QueryCapability(0, &request));
    EXPECT_EQ(c.value, value);
  }
  // A request without a place for the value still learns that the capability exists.
  magix::PropertyRequest noValue = {sizeof(noValue), 4, magix::kValueInt32, 17, 0, 0, nullptr};
  EXPECT_EQ(S_OK, host->setup()->QueryCapability(0, &noValue));
  EXPECT_EQ(E_POINTER, host->setup()->QueryCapability(0, nullptr));
}

TEST_F(EffectTest, TheServerStaysLockedWhileObjectsOrLocksLive) {
  // The environment's effect keeps one lock all along.
  EXPECT_EQ(S_FALSE, Environment::plugin().canUnloadNow());
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, Environment::plugin().getClassObject(magix::kCLSID_Effect, IID_IClassFactory,
                                                        reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  // The factory reference goes while the lock stays: the lock is counted for the server, not for
  // the pointer it was taken through.
  factory->Release();
  EXPECT_EQ(S_FALSE, Environment::plugin().canUnloadNow());
  ASSERT_EQ(S_OK, Environment::plugin().getClassObject(magix::kCLSID_Effect, IID_IClassFactory,
                                                        reinterpret_cast<void**>(&factory)));
  // Undoes the lock from a newly requested pointer, so the shared count ends where it began.
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  factory->Release();
}

}  // namespace
