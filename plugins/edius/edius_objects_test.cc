// The plug-in's objects as the host meets them: Startup's registration, the
// info answers, the interfaces each object answers, the icon, and the
// instance an effect takes.
#include <gtest/gtest.h>

#include "plugins/edius/edius_test_env.h"

namespace edius_test {
namespace {

// Built in this order by SetUp and taken down in reverse. The keeper is an effect that lives as
// long as the program's tests, so the library stays loaded when a test lets go of its own last
// effect.
std::unique_ptr<QlRegistrySetup> g_registry;
std::unique_ptr<edius_host::TestHost> g_host;
std::unique_ptr<edius_host::HostEffect> g_keeper;

}  // namespace

// Dereferences the pointer unchecked, so it may be called only after SetUp has made the host and
// before TearDown resets it.
edius_host::TestHost& Host() { return *g_host; }

void Environment::SetUp() {
  g_registry.reset(new QlRegistrySetup);
  // The registry entry is written before the host loads the plug-in and the keeper takes its
  // instance, so that it is there by the time the library is looked for.
  g_registry->Set(dssupport_standin::VariantPath("good"), "", "");
  g_host.reset(new edius_host::TestHost(PluginPath()));
  ASSERT_TRUE(g_host->loaded());
  ASSERT_EQ(1, g_host->Startup());
  g_keeper.reset(new edius_host::HostEffect);
  ASSERT_EQ(S_OK, g_host->MakeEffect(false, nullptr, g_keeper.get()));
  ASSERT_TRUE(dssupport_standin::Controls::Loaded().valid());
}

void Environment::TearDown() {
  // The keeper goes first: its release runs code in the plug-in and needs the host objects that
  // the next reset destroys.
  g_keeper.reset();
  g_host.reset();
  g_registry.reset();
}

namespace {

using ObjectsTest = PluginTest;
using dssupport_standin::Field;

TEST_F(ObjectsTest, PrototypesAnswerTheInfoOfTheirKind) {
  const struct {
    bool transition;
    int32_t type;
    const char* longName;
    const char* shortName;
  } cases[] = {
      {false, 1, "Korval Mirelanta Filter", "Mirelanta Filter"},
      {true, 4, "Korval Mirelanta Transition", "Mirelanta Transition"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longName);
    edius::ICtsPlugInInfo* info = Host().prototype(c.transition);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(c.type, info->GetEffectType());
    EXPECT_EQ(c.longName, edius_host::Narrow(info->GetLongName()));
    EXPECT_EQ(c.shortName, edius_host::Narrow(info->GetShortName()));
    EXPECT_EQ("\\Korval", edius_host::Narrow(info->GetCategory()));
    EXPECT_EQ("High Quality GPU Effects - Korval Mirelanta", edius_host::Narrow(info->GetDescription()));
    EXPECT_EQ("Korval GmbH", edius_host::Narrow(info->GetVendor()));
    EXPECT_EQ(0x20000, info->GetValue7());
    EXPECT_EQ(45, info->GetValue9());
  }
}

// The plug-in uses the service object long after Startup returned: it holds
// a reference of its own until Shutdown.
TEST_F(ObjectsTest, TheServiceObjectIsHeldFromStartup) {
  edius_host::HostServices& services = Host().services();
  services.AddRef();
  // Release returns the count that is left, so the pair reads the count without changing it: 2
  // rises to 3 with AddRef and comes back as 2.
  EXPECT_EQ(2u, services.Release());  // the host's own and the plug-in's
}

TEST_F(ObjectsTest, VersionTextNamesThePlugIn) {
  // The export is a variable holding a text pointer, not a function, so the address from
  // GetProcAddress has to be read once to reach the text.
  auto* slot = reinterpret_cast<const char* const*>(GetProcAddress(Host().module(), "gb_VersionString"));
  ASSERT_NE(nullptr, slot);
  const char* version = *slot;
  ASSERT_NE(nullptr, version);
  const std::string text = version;
  EXPECT_EQ(0u, text.find("$VER: Mirelanta-Edius 4.0.289"));
  // The bracketed date is 12 characters long, so finding it at size minus 12 means that nothing
  // follows it.
  EXPECT_EQ(text.size() - 12, text.rfind("(26.11.2020)"));
}

// A prototype answers only IUnknown and the info interface; an effect made
// by CreateInstance also its renderer and its own kind's video interface.
TEST_F(ObjectsTest, InterfacesAnsweredByPrototypesAndEffects) {
  for (const bool transition : {false, true}) {
    SCOPED_TRACE(transition ? "transition" : "filter");
    auto effect = MakeEffect(transition);
    // The two video interfaces swap roles with the kind, so one table covers both: a filter must
    // refuse the mixer interface and a transition the filter interface.
    const GUID& own = transition ? edius::kIID_PlugInVideoMixer : edius::kIID_PlugInVideoFilter;
    const GUID& other = transition ? edius::kIID_PlugInVideoFilter : edius::kIID_PlugInVideoMixer;
    const struct {
      const char* name;
      const GUID* iid;
      bool prototype;
      bool effect;
    } cases[] = {
        {"IUnknown", &IID_IUnknown, true, true},
        {"info", &edius::kIID_PlugInInfo, true, true},
        {"renderer", &edius::kIID_PlugInRenderer, false, true},
        {"own video", &own, false, true},
        {"other video", &other, false, false},
        {"unknown", &IID_IClassFactory, false, false},
    };
    IUnknown* objects[2] = {Host().prototype(transition), effect->renderer()};
    for (const auto& c : cases) {
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(std::string(c.name) + (i ? " of the effect" : " of the prototype"));
        // Starts as a non-null dummy, so the check below also proves that a refused query sets the
        // out pointer to null instead of leaving it untouched.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT result = objects[i]->QueryInterface(*c.iid, &out);
        EXPECT_EQ((i ? c.effect : c.prototype) ? S_OK : E_NOINTERFACE, result);
        EXPECT_EQ(result == S_OK, out != nullptr);
        // A successful query hands over a reference. Without this release the effect would outlive
        // its holder and keep its instance.
        if (out) static_cast<IUnknown*>(out)->Release();
      }
    }
  }
}

TEST_F(ObjectsTest, IconIsTheBitmapInAHostImageTopRowFirst) {
  edius::ICtsPlugInInfo* info = Host().prototype(false);
  EXPECT_EQ(E_POINTER, info->GetIcon(nullptr));
  edius::IHostImage* icon = nullptr;
  ASSERT_EQ(S_OK, info->GetIcon(&icon));
  ASSERT_NE(nullptr, icon);
  // The cast holds because the plug-in has its icon image made by the test host, as the log below
  // shows, so the object is the host's own class.
  auto* image = static_cast<edius_host::HostImage*>(icon);
  EXPECT_EQ((std::vector<std::string>{"description size 64 64", "description bits 32", "description aspect 1:1",
                                      "description format RGBA", "create image 1"}),
            Host().log().lines());
  // The bitmap's frame, and inside it blue and green growing with x and y:
  // row 2 comes before row 61 in memory.
  auto pixel = [image](int x, int y) {
    // Rows are 64 pixels of 4 bytes without padding: pixel (2, 61) starts at byte (61 * 64 + 2) *
    // 4 = 15624.
    const uint8_t* at = image->pixels().data() + (y * 64 + x) * 4;
    return std::vector<int>(at, at + 4);
  };
  EXPECT_EQ((std::vector<int>{0x30, 0x30, 0xC0, 0xFF}), pixel(0, 0));
  // Inside the frame the first byte is 4 * x and the second 4 * y: row 2 gives 8 and row 61 gives
  // 244, or 0xF4. Rows 2 and 61 mirror each other in 64 rows, so an upside-down copy would swap
  // these two results.
  EXPECT_EQ((std::vector<int>{8, 8, 0x80, 0xFF}), pixel(2, 2));
  EXPECT_EQ((std::vector<int>{8, 0xF4, 0x80, 0xFF}), pixel(2, 61));
  icon->Release();
}

// An effect takes its instance at once and loads its project when the first
// slot is taken: the stored block's bytes, or the default project of its kind.
TEST_F(ObjectsTest, EffectsLoadTheStoredProjectOrTheDefault) {
  edius_host::HostEffect source;
  ASSERT_EQ(S_OK, Host().MakeEffect(false, nullptr, &source));
  const std::vector<uint8_t> block = source.Save();
  std::vector<uint8_t> withProject = block;
  // Byte 304 takes the number of project bytes, here 3, and the bytes themselves are appended to
  // the block. Both must change together.
  withProject[304] = 3;
  withProject.insert(withProject.end(), {'a', 'b', 'c'});
  std::vector<uint8_t> wrongHeader = withProject;
  // Offset 4 holds the second header word, 32 in a saved block. The project behind it stays
  // intact, so loading the default shows that the header alone rejects the block.
  wrongHeader[4] = 31;
  const std::vector<uint8_t> empty;
  const struct {
    const char* name;
    bool transition;
    const std::vector<uint8_t>* block;
    std::string load;
  } cases[] = {
      {"no settings", false, nullptr, "Ql_ObtainPrj_hi kind=2"},
      {"no settings, transition", true, nullptr, "Ql_ObtainPrj_hi kind=1"},
      {"empty settings", false, &empty, "Ql_ObtainPrj_hi kind=2"},
      {"stored project", false, &withProject, "Ql_ObtainPrj_hai bytes=616263"},
      {"wrong header", false, &wrongHeader, "Ql_ObtainPrj_hi kind=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_.ClearLog();
    {
      // The inner scope ends the effect before the last check of the loop, which looks at the
      // calls made by its destruction.
      edius_host::HostEffect effect;
      ASSERT_EQ(S_OK, Host().MakeEffect(c.transition, c.block, &effect));
      const std::vector<std::string> made = Log();
      ASSERT_EQ(5u, made.size());
      EXPECT_EQ((std::vector<std::string>{"Ql_SetV_iai key=1 value=4 size=4", "Ql_SetV_iai key=3 value=400 size=4",
                                          "Ql_SetV_iai key=2 value=1 size=4", "Ql_Slie_i host=9"}),
                std::vector<std::string>(made.begin(), made.begin() + 4));
      EXPECT_EQ("Ql_NewInstance", dssupport_standin::CallName(made[4]));
      // The library's answer identifies the new instance. It is kept to check further down that
      // the project is loaded into this very instance.
      const std::string instance = dssupport_standin::Answer(made[4]);
      standin_.ClearLog();
      int32_t slot = -1;
      ASSERT_EQ(S_OK, effect.Acquire(&slot));
      // The call name is put together from its ending: "ai" loads given bytes, "i" a default by
      // kind. The choice compares block addresses, so only the withProject case expects the stored
      // bytes.
      EXPECT_EQ((std::vector<std::string>{"Ql_SetV_iai", "Ql_ObtainPrj_h" + std::string(c.block == &withProject ? "ai" : "i"),
                                          "Ql_GetPrjInfo_ha"}),
                Calls());
      const std::string load = LinesOf(c.block == &withProject ? "Ql_ObtainPrj_hai" : "Ql_ObtainPrj_hi").at(0);
      EXPECT_NE(std::string::npos, load.find(instance));
      if (c.block == &withProject)
        EXPECT_EQ("616263", Field(load, "bytes"));
      else
        EXPECT_EQ(c.transition ? "1" : "2", Field(load, "kind"));
      // The next slot finds the project loaded.
      ASSERT_EQ(S_OK, effect.ReleaseSlot(slot));
      // Releasing a slot calls the library too, so the log is emptied before the second Acquire,
      // which must make no call at all.
      standin_.ClearLog();
      ASSERT_EQ(S_OK, effect.Acquire(&slot));
      EXPECT_TRUE(Calls().empty());
      effect.ReleaseSlot(slot);
      // Drops the call of the slot's release, leaving only the effect's own end to be logged.
      standin_.ClearLog();
    }
    // The last release frees the instance and flushes; the library stays
    // loaded for the effects still alive.
    EXPECT_EQ((std::vector<std::string>{"Ql_Free_h", "Ql_Flush"}), Calls());
  }
}

TEST_F(ObjectsTest, SlotsComeRoundTheRingAndBadSlotsFail) {
  auto effect = MakeEffect(false);
  std::vector<int32_t> slots;
  for (int i = 0; i < 4; ++i) {
    int32_t slot = -1;
    EXPECT_EQ(S_OK, effect->Acquire(&slot));
    slots.push_back(slot);
  }
  // All four slots are held at once; numbering starts at 1 and wraps to 0 after 3.
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 0}), slots);
  for (int32_t slot : slots) EXPECT_EQ(S_OK, effect->ReleaseSlot(slot));
  EXPECT_EQ(4u, LinesOf("Ql_ReleasePrj_h").size());
  // The nearest numbers outside the range 0 to 3 are tried, one on each side.
  EXPECT_EQ(E_FAIL, effect->ReleaseSlot(4));
  EXPECT_EQ(E_FAIL, effect->ReleaseSlot(-1));
  auto image = Image(1);
  EXPECT_EQ(E_FAIL, effect->RenderCall(image.get(), image.get(), image.get(), 10, 1, edius::OrderValue(1, 0), 4));
  EXPECT_EQ(E_POINTER, effect->filter()->AcquireRenderSlot(nullptr));
}

// Without an instance (the library gave none) an effect still answers, but
// takes no slot.
TEST_F(ObjectsTest, AnEffectWithoutInstanceTakesNoSlot) {
  // Must come before MakeEffect, since an effect asks for its instance while it is being created.
  // Creation still succeeds, and the lack shows when a slot is asked for.
  standin_.FailCalls("Ql_NewInstance", 1);
  auto effect = MakeEffect(true);
  int32_t slot = -1;
  EXPECT_EQ(E_POINTER, effect->Acquire(&slot));
}

}  // namespace
}  // namespace edius_test
