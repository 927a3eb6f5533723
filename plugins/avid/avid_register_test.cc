// What the host learns at load, and the exports' answers to bad calls.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "avid/identifiers.h"
#include "plugins/avid/avid_test_env.h"

namespace {

using avx2_host::GuidText;
using avid_test::PluginTest;

using RegisterTest = PluginTest;

TEST_F(RegisterTest, PluginDefinitionNamesPluginVendorAndFile) {
  avx2_host::TestHost host(avid_test::PluginPath(), false);
  IUnknown* definition = nullptr;
  // The export is called directly rather than through Register(), so the host ends with one
  // definition record and no components.
  ASSERT_EQ(avx2::kAvxOk, host.registerPlugin(host.hostObject(), &definition));
  ASSERT_NE(nullptr, definition);
  // The test gives its reference back before reading anything: the record below is read from the
  // host's own list, not through this pointer.
  definition->Release();
  ASSERT_EQ(1u, host.definitions().size());
  const avx2_host::DefinitionRecord& plugin = *host.definitions()[0];
  EXPECT_EQ("plugin", plugin.kind);
  // Comparing the whole list fixes the number and order of the lines too: one initialize line,
  // then one attribute.
  EXPECT_EQ((std::vector<std::string>{
                "initialize {107C172D-C65A-46F8-8E03-69227BE9F016} 2 0 korval-mirelanta.avx "
                "{7D832E74-AF73-42AD-8E37-DFFC1AFEC01A} \"Korval Software GmbH\" 4 1",
                "attribute {3C099C4A-7FD2-11D6-9AEF-00306542A024} type={40C6B9BA-7103-11D6-BB30-0030658A6504} "
                "\"Mirelanta Effects\""}),
            plugin.lines);
}

// The four components in index order, each with its identifiers, and the
// effects with their inputs, layouts, edit UI and three parameters.
TEST_F(RegisterTest, FourComponentsInIndexOrder) {
  avx2_host::TestHost host(avid_test::PluginPath(), true);
  ASSERT_EQ(avx2::kAvxOk, host.Register());
  std::vector<const avx2_host::DefinitionRecord*> components;
  // Records of another kind, such as "plugin", are passed over, so that position i here can be set
  // against row i of kComponents. The pointers are borrowed from the host's records and are good
  // while host lives.
  for (const auto& record : host.definitions())
    if (record->kind == "effect" || record->kind == "edit") components.push_back(record.get());
  // This has to stop the test on a mismatch, because the code below indexes components 0 to 3
  // without a further check.
  ASSERT_EQ(4u, components.size());

  const struct {
    const char* kind;
    const char* name;
  } expected[4] = {{"effect", "Mirelanta Transition"},
                   {"edit", "Edit Effect ..."},
                   {"edit", "Edit Effect ..."},
                   {"effect", "Mirelanta Filter"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const avid_ns::ComponentRow& row = avid_ns::kComponents[i];
    EXPECT_EQ(expected[i].kind, components[i]->kind);
    EXPECT_EQ(expected[i].name, components[i]->name);
    EXPECT_EQ(GuidText(row.cls), GuidText(components[i]->cls));
    EXPECT_EQ(GuidText(row.component), GuidText(components[i]->component));
    // The type identifier follows the row's effect flag, while the expected kind comes from the
    // table above. A row whose flag disagreed with its registered kind would therefore fail here.
    const char* type = row.effect ? "{30F97600-68FC-11D5-8CC5-8AB41B9EF840}" : "{BF35E5C6-E6CC-11D6-AED1-00039383008C}";
    EXPECT_EQ("initialize " + GuidText(row.component) + " " + type + " 2 0 " + GuidText(row.cls) + " \"" +
                  expected[i].name + "\"",
              components[i]->lines[0]);
  }

  // The initialize line at index 0 was compared in the loop, so the copy starts at index 1.
  const std::vector<std::string> transition(components[0]->lines.begin() + 1, components[0]->lines.end());
  EXPECT_EQ((std::vector<std::string>{
                "attribute {A9DADEFC-D63D-46D9-BD5D-527B495FED97} type={40C6B9BA-7103-11D6-BB30-0030658A6504} "
                "\"Korval\"",
                "input {09F99B77-535D-4169-A4BD-83380F2FA911} InputOne 0",
                "input {CCEDD2DD-CA86-4F4B-8623-EB7FBB4FB9E3} InputTwo 0",
                "output {14A78479-D490-4429-8413-B25D4AF3EE89} Output 0",
                "layout 4 1 0",
                "layout 10 1 0",
                "layout 2 1 0",
                "attribute {B37C621C-E2A7-11D6-A33B-00306542A024} type={905DBB84-7104-11D6-AED3-0030658A6504} "
                "{DF36DFC9-01F2-406E-A416-BC36FBC3B0DD}",
                "attribute {B3ECFBE6-E2A7-11D6-9012-00306542A024} type={27A179D8-7103-11D6-94F7-0030658A6504} 1",
                "attribute {B39F36A2-E2A7-11D6-957C-00306542A024} type={27A179D8-7103-11D6-94F7-0030658A6504} 1",
                "parameter data",
                "parameter DataID",
                "parameter ID"}),
            transition);
  // The filter has one input and points at the filter's edit UI.
  const std::vector<std::string>& filter = components[3]->lines;
  // The trailing space is part of the six characters compared, so a line counts when its first
  // word is exactly "input". The transition's list above would give 2.
  EXPECT_EQ(1, std::count_if(filter.begin(), filter.end(), [](const std::string& line) {
              return line.compare(0, 6, "input ") == 0;
            }));
  // For the filter the line may stand anywhere in the list. Its attribute identifier and type are
  // those of the transition's line, and the value alone differs: {A2AFD716-...} here,
  // {DF36DFC9-...} there.
  EXPECT_NE(filter.end(), std::find(filter.begin(), filter.end(),
                                    "attribute {B37C621C-E2A7-11D6-A33B-00306542A024} "
                                    "type={905DBB84-7104-11D6-AED3-0030658A6504} "
                                    "{A2AFD716-5E2F-49CE-901D-2B4FEB25AAD4}"));

  // The parameters' types and defaults, which a host stores until an edit.
  const struct {
    // Defaults are compared as raw bytes. {1, 0, 0, 0} is the 32-bit value 1 with its low byte
    // first, and the ID default has the 16 bytes of a GUID. The single byte of "data" is below the
    // four that a stored project needs, so a render before the first edit takes the library's
    // default project.
    const char* name;
    const GUID* id;
    const char* type;
    std::vector<uint8_t> defaultValue;
  } parameters[3] = {
      {"data", &avid_ns::kParamData, "{C02F2CAA-7293-11D6-B4E4-0030658A6504}", {0}},
      {"DataID", &avid_ns::kParamDataId, "{4EB1A950-7103-11D6-A663-0030658A6504}", {1, 0, 0, 0}},
      {"ID", &avid_ns::kParamId, "{905DBB84-7104-11D6-AED3-0030658A6504}", std::vector<uint8_t>(16, 0)},
  };
  ASSERT_EQ(3u, components[0]->parameters.size());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(parameters[i].name);
    // Parameters are matched by position, so their order of registration must stay data, DataID,
    // ID.
    const avx2_host::ParameterRecord& parameter = components[0]->parameters[i];
    EXPECT_EQ(parameters[i].name, parameter.name);
    EXPECT_EQ(GuidText(*parameters[i].id), GuidText(parameter.id));
    EXPECT_EQ(parameters[i].type, GuidText(parameter.type));
    EXPECT_EQ(parameters[i].defaultValue, parameter.defaultValue);
  }
}

TEST_F(RegisterTest, BadCallsAnswerTheHostsCodes) {
  avx2_host::TestHost host(avid_test::PluginPath(), false);
  IUnknown* definition = nullptr;
  IUnknown* object = host.hostObject();
  void* out = nullptr;
  const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // The calls run while this table is being initialised, from top to bottom, and the loop
  // afterwards just compares the stored answers. The rows share definition and out, whose contents
  // are not looked at.
  const struct {
    const char* call;
    avx2::AvxResult answer;
    avx2::AvxResult expected;
  } cases[] = {
      {"plugin null host", host.registerPlugin(nullptr, &definition), avx2::kAvxNullPointer},
      {"plugin null out", host.registerPlugin(object, nullptr), avx2::kAvxNullPointer},
      {"component index 4", host.registerComponent(object, 4, &definition), avx2::kAvxBadArgument},
      {"component null out", host.registerComponent(object, 0, nullptr), avx2::kAvxNullPointer},
      {"factory null class", host.getClassFactory(object, nullptr, &avx2::kIID_ClassFactory, &out),
       avx2::kAvxNullPointer},
      {"factory unknown class", host.getClassFactory(object, &unknown, &avx2::kIID_ClassFactory, &out),
       CLASS_E_CLASSNOTAVAILABLE},
      {"unload null host", host.canUnloadNow(nullptr), avx2::kAvxNullPointer},
  };
  // EXPECT rather than ASSERT lets one run report each wrong row by its call text.
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.answer) << c.call;
}

// A factory holds the plug-in in memory; so does an aggregated object, which
// must be asked for IUnknown.
TEST_F(RegisterTest, LiveObjectsKeepThePluginLoaded) {
  avx2_host::TestHost host(avid_test::PluginPath(), false);
  IUnknown* object = host.hostObject();
  const avid_ns::ComponentRow& filter = avid_ns::kComponents[avid_ns::kFilterEffect];
  // The program's keeper holds objects: only the change is this test's.
  avx2::IClassFactory* factory = nullptr;
  ASSERT_EQ(avx2::kAvxOk, host.getClassFactory(object, &filter.cls, &avx2::kIID_ClassFactory,
                                               reinterpret_cast<void**>(&factory)));
  // The failed code is the refusal to unload while the factory is held. The process test covers
  // the other end, where the host has released its objects and the plug-in does unload.
  EXPECT_EQ(avx2::kAvxFailed, host.canUnloadNow(object));

  void* out = reinterpret_cast<void*>(1);
  // The second argument is the outer object. With one given, asking for IEffect is refused, since
  // the outer object needs the inner object's own IUnknown to control its lifetime.
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(object, object, avx2::kIID_Effect, &out));
  EXPECT_EQ(avx2::kAvxBadArgument, factory->CreateInstance(nullptr, nullptr, avx2::kIID_Effect, &out));
  IUnknown* inner = nullptr;
  ASSERT_EQ(avx2::kAvxOk, factory->CreateInstance(object, object, IID_IUnknown, reinterpret_cast<void**>(&inner)));
  avx2::IEffect* effect = nullptr;
  ASSERT_EQ(S_OK, inner->QueryInterface(avx2::kIID_Effect, reinterpret_cast<void**>(&effect)));
  // A non-null start value lets the check below show that a refused QueryInterface clears the
  // pointer.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(avx2::kAvxNoInterface, inner->QueryInterface(avx2::kIID_EditUI, &none));
  EXPECT_EQ(nullptr, none);
  // The effect's own IUnknown operations go to the outer object: the host's.
  void* outerAnswer = nullptr;
  // The effect is asked for an interface that the host object supplies, so S_OK shows that the
  // call was passed on to the outer object.
  EXPECT_EQ(S_OK, effect->QueryInterface(avx2::kIID_DefinitionFactory, &outerAnswer));
  static_cast<IUnknown*>(outerAnswer)->Release();
  effect->Release();  // a reference the outer object counts
  // The inner IUnknown goes after the effect pointer: its release can destroy the object, and a
  // later call through effect would then use freed memory.
  inner->Release();
  factory->Release();
}

// An aggregating object whose IUnknown operations throw: the effect's own
// IUnknown operations, which go to it, answer their failure instead of
// letting the exception into the host that called them, and the object
// serves its host as before.
struct ThrowingOuter : IUnknown {
  // The object keeps no reference count, so it can live on the test's stack, but it has to outlive
  // the inner object created with it.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { throw std::bad_alloc(); }
  ULONG STDMETHODCALLTYPE AddRef() override { throw std::bad_alloc(); }
  ULONG STDMETHODCALLTYPE Release() override { throw std::bad_alloc(); }
};

TEST_F(RegisterTest, AnOuterObjectThatThrowsGetsTheFailureAnswer) {
  avx2_host::TestHost host(avid_test::PluginPath(), false);
  IUnknown* object = host.hostObject();
  avx2::IClassFactory* factory = nullptr;
  ASSERT_EQ(avx2::kAvxOk, host.getClassFactory(object, &avid_ns::kComponents[avid_ns::kFilterEffect].cls,
                                               &avx2::kIID_ClassFactory, reinterpret_cast<void**>(&factory)));
  ThrowingOuter outer;
  IUnknown* inner = nullptr;
  ASSERT_EQ(avx2::kAvxOk, factory->CreateInstance(object, &outer, IID_IUnknown, reinterpret_cast<void**>(&inner)));
  avx2::IEffect* effect = nullptr;
  // The effect reference is counted by the outer object, whose AddRef throws, yet the query must
  // still give S_OK and a usable pointer.
  ASSERT_EQ(S_OK, inner->QueryInterface(avx2::kIID_Effect, reinterpret_cast<void**>(&effect)));
  ASSERT_NE(nullptr, effect);

  const struct {
    const char* call;
    // One signature serves all three calls. QueryInterface can report an error code, but AddRef
    // and Release return a count, so their failure answer is 0.
    std::function<long()> run;
    long failure;
  } cases[] = {
      {"QueryInterface",
       [&] {
         void* out = nullptr;
         return static_cast<long>(effect->QueryInterface(IID_IUnknown, &out));
       },
       avx2::kAvxUnexpected},
      {"AddRef", [&] { return static_cast<long>(effect->AddRef()); }, 0},
      {"Release", [&] { return static_cast<long>(effect->Release()); }, 0},
  };
  // Twenty rounds make 60 throwing calls. If a failed Release lowered the object's own count, the
  // object would be gone before the later calls reach it.
  for (int round = 0; round < 20; ++round) {
    for (const auto& c : cases) {
      // Starting at 1 keeps an escaped exception from passing as the 0 expected of AddRef and
      // Release.
      long answer = 1;
      EXPECT_NO_THROW(answer = c.run()) << c.call;
      EXPECT_EQ(c.failure, answer) << c.call;
    }
    // An ordinary call still answers as ever.
    EXPECT_EQ(avx2::kAvxBadArgument, effect->ResetEffect(nullptr));
  }
  void* again = nullptr;
  EXPECT_EQ(S_OK, inner->QueryInterface(avx2::kIID_Effect, &again));
  // The same pointer as before shows that the object survived the rounds as one instance.
  EXPECT_EQ(effect, again);
  // One release reaches zero because the creation reference is the one counted here. Neither the
  // two effect queries nor the failed calls may have changed this count, and effect and again must
  // not be used afterwards.
  EXPECT_EQ(0u, inner->Release());
  factory->Release();
}

}  // namespace
