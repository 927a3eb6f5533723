/*
 * Checks the built DLL from the outside: the names it exports, the objects its creation entry
 * hands out, their reference count, and what Shutdown reports. Objects come either straight from
 * the creation entry or from a test host that holds the interfaces and lets them go at the end of
 * its scope. Results are compared with the captured debug texts, which are cleared before a step
 * so that only its own texts count.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "base/entry_point.h"
#include "dssupport/standin_client.h"
#include "pinnacle/identifiers.h"
#include "plugins/pinnacle/testing/pinnacle_test_env.h"

namespace {

using pinnacle_test::Environment;
using pinnacle_test::PluginTest;

// The names in the DLL's export directory.
std::set<std::string> ExportedNames(HMODULE module) {
  // Walks the headers of the module as the loader mapped it. The addresses in them are offsets
  // from the module's base, so adding the base gives a usable pointer. The module must be a loaded
  // 64-bit one with an export directory; the caller checks only that it is not null.
  std::set<std::string> names;
  auto* base = reinterpret_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  auto* nameTable = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  // The count is of names, so an export known by its ordinal alone would not show up here.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.insert(reinterpret_cast<const char*>(base + nameTable[i]));
  return names;
}

TEST(PluginModuleTest, ExportsExactlyTheHostEntriesAndTheVersionText) {
  HMODULE module = GetModuleHandleA(pinnacle_ns::kPluginFile);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ((std::set<std::string>{"CreateEffectInstance", "Shutdown", "gb_VersionString"}), ExportedNames(module));
  // For a data export GetProcAddress gives the address of the variable. The variable is itself a
  // pointer to the text, so it takes one more step to reach the characters.
  auto* slot = reinterpret_cast<const char* const*>(GetProcAddress(module, "gb_VersionString"));
  ASSERT_NE(nullptr, slot);
  const char* version = *slot;
  ASSERT_NE(nullptr, version);
  // 24 is the length of the prefix with its closing space, so the version number and date after it
  // may change without breaking the test.
  EXPECT_EQ(0, strncmp(version, "$VER: korval-mirelanta2 ", 24)) << version;
}

struct CreateCase {
  const char* name;
  GUID iid;
  GUID category;
  GUID cls;
  HRESULT result;
  std::vector<std::string> errors;
  const char* kind;  // the creation text's kind, or null when there is none
};

class CreateEffectTest : public PluginTest {};

// A wrong class or category is turned away before an object exists, so no creation text appears.
// An unknown interface is found out only after the filter was made: its creation text is logged,
// yet the caller gets null.
TEST_F(CreateEffectTest, ClassAndCategoryChooseTheEffectKind) {
  const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const CreateCase cases[] = {
      {"filter", RTFxV2::IID_IRTFxEffect, RTFxV2::kCategoryVideoEffect, pinnacle_ns::kClassFilter, S_OK, {},
       "Filter"},
      {"transition", RTFxV2::IID_IRTFxEffectBase, RTFxV2::kCategoryVideoEffect, pinnacle_ns::kClassTransition, S_OK,
       {}, "Transition"},
      {"dialog interface", RTFxV2::IID_IRTFxEffectDialog, RTFxV2::kCategoryVideoEffect, pinnacle_ns::kClassFilter,
       S_OK, {}, "Filter"},
      {"unknown interface", unknown, RTFxV2::kCategoryVideoEffect, pinnacle_ns::kClassFilter, E_NOINTERFACE,
       {"\aCreateEffectInstance error #4\n"}, "Filter"},
      {"unknown class", RTFxV2::IID_IRTFxEffect, RTFxV2::kCategoryVideoEffect, unknown, E_FAIL,
       {"\aCreateEffectInstance error #8\n"}, nullptr},
      {"other category", RTFxV2::IID_IRTFxEffect, unknown, pinnacle_ns::kClassFilter, E_FAIL,
       {"\aCreateEffectInstance error #8\n"}, nullptr},
  };
  const std::string thread = std::to_string(GetCurrentThreadId());
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Environment::capture().Clear();
    // Starts as a non-null value, so a failing call passes only if it sets the pointer to null
    // itself.
    void* object = reinterpret_cast<void*>(1);
    const HRESULT result = Environment::create()(c.iid, &object, c.category, c.cls);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.result == S_OK, object != nullptr);
    EXPECT_EQ(c.errors, Errors());
    // Every answer after the pointer check is logged with the object made.
    std::vector<std::string> expected;
    if (c.kind) expected.push_back("CreateEffectInstance thread=" + thread + " [" + c.kind + "]\n");
    char last[128];
    // The cast to unsigned keeps the low 32 bits of the pointer, so on 64-bit Windows the text
    // shows only part of the address.
    snprintf(last, sizeof(last), "CreateEffectInstance thread=%s obj=0x%x hr=0x%x\n", thread.c_str(),
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(object)), static_cast<unsigned>(result));
    expected.push_back(last);
    std::vector<std::string> plain;
    // Error texts start with the bell character and were compared above; what is left must be
    // exactly the creation text, if any, and the closing line.
    for (const std::string& text : DebugTexts())
      if (text[0] != '\a') plain.push_back(text);
    EXPECT_EQ(expected, plain);
    if (object) static_cast<IUnknown*>(object)->Release();
  }

  Environment::capture().Clear();
  // With nowhere to put the object the call stops at once: error #1 is the only text, without the
  // closing line the other answers get.
  EXPECT_EQ(E_FAIL, Environment::create()(RTFxV2::IID_IRTFxEffect, nullptr, RTFxV2::kCategoryVideoEffect,
                                          pinnacle_ns::kClassFilter));
  EXPECT_EQ(std::vector<std::string>{"\aCreateEffectInstance error #1\n"}, DebugTexts());
}

TEST_F(CreateEffectTest, OneObjectAnswersBothInterfacesWithOneCount) {
  auto host = MakeHost(false);
  RTFxV2::IRTFxEffect* effect = host->effect();
  ASSERT_NE(nullptr, effect);
  RTFxV2::IRTFxEffectDialog* dialog = host->dialog();
  ASSERT_NE(nullptr, dialog);

  // IUnknown must give the same pointer as the effect interface whichever way it is asked for,
  // since COM tells objects apart by it. The last entry is a category and not an interface, so it
  // must be refused with a null pointer.
  const struct {
    GUID iid;
    void* expected;
  } cases[] = {{IID_IUnknown, effect},
               {RTFxV2::IID_IRTFxEffect, effect},
               {RTFxV2::IID_IRTFxEffectBase, effect},
               {RTFxV2::IID_IRTFxEffectDialog, dialog},
               {RTFxV2::kCategoryVideoEffect, nullptr}};
  for (const auto& c : cases) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.expected ? S_OK : E_NOINTERFACE, effect->QueryInterface(c.iid, &object));
    EXPECT_EQ(c.expected, object);
    if (object) dialog->Release();  // one count, whichever interface releases
  }
  EXPECT_EQ(E_POINTER, effect->QueryInterface(IID_IUnknown, nullptr));
  // The host holds two references (effect and dialog interface).
  EXPECT_EQ(3u, dialog->AddRef());
  // Releasing through the other interface takes back the reference just added, from 3 to 2, and
  // leaves the host its own two.
  EXPECT_EQ(2u, effect->Release());
}

// Shutdown only reports: with two effects alive it answers S_OK and a count of 2, and the effects
// stay valid until their hosts leave the inner scope. A second call is allowed and then reports 0.
TEST_F(CreateEffectTest, ShutdownReportsTheLiveObjects) {
  auto shutdown = EntryPoint<RTFxV2::ShutdownFn>(GetModuleHandleA(pinnacle_ns::kPluginFile), "Shutdown");
  ASSERT_NE(nullptr, shutdown);
  {
    auto first = MakeHost(false);
    auto second = MakeHost(true);
    EXPECT_EQ(S_OK, first->Create());
    EXPECT_EQ(S_OK, second->Create());
    Environment::capture().Clear();
    EXPECT_EQ(S_OK, shutdown());
    const std::vector<std::string> expected = {"Shutdown thread=" + std::to_string(GetCurrentThreadId()) + "\n",
                                               "gbVideoFilterInstanceCount = 2\n"};
    EXPECT_EQ(expected, DebugTexts());
  }
  // Objects free their instances when they go; the library stays loaded.
  EXPECT_EQ(2u, LinesOf("Ql_Free_h").size());
  EXPECT_NE(nullptr, GetModuleHandleA("Mirelanta40DsSupport.dll"));
  Environment::capture().Clear();
  EXPECT_EQ(S_OK, shutdown());
  EXPECT_EQ("gbVideoFilterInstanceCount = 0\n", DebugTexts().back());
}

TEST_F(CreateEffectTest, PropertiesAreAcceptedButNotRead) {
  auto host = MakeHost(false);
  int record = 0;
  const struct {
    // Lambdas without captures convert to plain function pointers, which lets one table drive both
    // methods.
    HRESULT (*call)(RTFxV2::IRTFxEffectDialog*, int*);
    const char* error;
  } cases[] = {
      {[](RTFxV2::IRTFxEffectDialog* d, int* r) { return d->GetProperty(r); },
       "\aT_VideoFilter::GetProperty Error: outProp == NULL\n"},
      {[](RTFxV2::IRTFxEffectDialog* d, int* r) { return d->SetProperty(r); },
       "\aT_VideoFilter::SetProperty Error: inProp == NULL\n"},
  };
  for (const auto& c : cases) {
    Environment::capture().Clear();
    EXPECT_EQ(S_OK, c.call(host->dialog(), &record));
    EXPECT_EQ(0, record);
    EXPECT_EQ(E_POINTER, c.call(host->dialog(), nullptr));
    // Only the null call may leave a text: both calls ran since the last clear, and a single error
    // is expected.
    EXPECT_EQ(std::vector<std::string>{c.error}, Errors());
  }
  Environment::capture().Clear();
  EXPECT_EQ(E_POINTER, host->effect()->Create(nullptr));
  EXPECT_EQ(std::vector<std::string>{"\aT_VideoFilter::Create Error: inParam == NULL\n"}, Errors());
}

}  // namespace
