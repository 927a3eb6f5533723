#include "qllib/ql_lib.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/qllib/testing/ql_registry_setup.h"

namespace {

using dssupport_standin::Controls;
using dssupport_standin::VariantFolder;
using dssupport_standin::VariantPath;

const char* const kVariants[] = {"good", "underscore", "version2", "no-required", "no-optional"};

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(module, path, sizeof(path));
  return path;
}

// The variants this process has loaded now.
std::vector<std::string> LoadedVariants() {
  std::vector<std::string> loaded;
  for (const char* variant : kVariants)
    if (GetModuleHandleA(VariantPath(variant).c_str())) loaded.push_back(variant);
  return loaded;
}

class BindingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    lib_.UnloadSupportLibrary();
    EXPECT_TRUE(LoadedVariants().empty());
  }
  QlRegistrySetup registry_;
  T_QlLib lib_;
};

// Where each registry set-up finds the library. The variants differ so that
// the one bound tells which source gave it.
struct SearchCase {
  const char* name;
  std::string libraryPath;  // "DShowSupportDLL"
  std::string folder;       // "path"
  std::string folder40;     // "4.0" key's "path"
  const char* bound;        // the variant bound, or null for none
};

TEST_F(BindingTest, RegistrySourcesAreTriedInOrder) {
  const std::string missingFile = VariantFolder("good") + "\\NotThere.dll";
  const std::string missingFolder = VariantFolder("not-built");
  const SearchCase cases[] = {
      {"library path first", VariantPath("good"), VariantFolder("underscore"), VariantFolder("no-optional"), "good"},
      {"missing file falls back to path", missingFile, VariantFolder("underscore"), "", "underscore"},
      {"underscore names bind", VariantPath("underscore"), "", "", "underscore"},
      {"version 2 is skipped", VariantPath("version2"), VariantFolder("no-optional"), "", "no-optional"},
      {"missing required entry is skipped", VariantPath("no-required"), "", VariantFolder("good"), "good"},
      {"missing optional entry binds", VariantPath("no-optional"), VariantFolder("good"), "", "no-optional"},
      {"folder without the library falls back to 4.0", "", missingFolder, VariantFolder("underscore"), "underscore"},
      {"only the 4.0 key", "", "", VariantFolder("good"), "good"},
      {"every source refused", VariantPath("version2"), VariantFolder("no-required"), missingFolder, nullptr},
      {"no value at all", "", "", "", nullptr},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    registry_.Set(c.libraryPath, c.folder, c.folder40);
    T_QlLib lib;
    const int32_t loaded = lib.LoadSupportLibrary();
    EXPECT_EQ(c.bound ? 1 : 0, loaded);
    EXPECT_FALSE(lib.mayLoad());
    if (c.bound) {
      EXPECT_EQ(1, lib.useCount());
      EXPECT_EQ(VariantPath(c.bound), ModulePath(lib.module()));
      // Refused libraries were freed again: only the bound one stays.
      EXPECT_EQ(std::vector<std::string>{c.bound}, LoadedVariants());
      const std::vector<std::string> log = Controls(lib.module()).Log();
      ASSERT_FALSE(log.empty());
      EXPECT_EQ("Ql_Version -> 1", log[0]);
    } else {
      EXPECT_EQ(nullptr, lib.module());
      EXPECT_EQ(0, lib.useCount());
      EXPECT_TRUE(LoadedVariants().empty());
    }
    lib.ReleaseSupportLibrary();
    EXPECT_TRUE(LoadedVariants().empty());
  }
}

TEST_F(BindingTest, EveryEntryIsBoundInTableOrderAndOptionalOnesMayBeMissing) {
  const struct {
    const char* variant;
    int missing;  // the index left null, or -1
  } cases[] = {{"good", -1}, {"underscore", -1}, {"no-optional", 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    registry_.Set(VariantPath(c.variant), "", "");
    T_QlLib lib;
    ASSERT_EQ(1, lib.LoadSupportLibrary());
    const auto* table = reinterpret_cast<void* const*>(&lib.entries());
    for (int index = 0; index < kQlEntryCount; ++index) {
      SCOPED_TRACE(kQlEntryNames[index]);
      std::string exported = std::string(c.variant) == "underscore" ? "_" : "";
      exported += kQlEntryNames[index];
      void* expected = reinterpret_cast<void*>(GetProcAddress(lib.module(), exported.c_str()));
      EXPECT_EQ(index == c.missing ? nullptr : expected, table[index]);
      if (index != c.missing) EXPECT_NE(nullptr, table[index]);
    }
    if (c.missing >= 0) {
      // A call of a missing entry is skipped and answers 0.
      Controls standin(lib.module());
      standin.ClearLog();
      EXPECT_EQ(0, lib.Call(&QlEntryTable::Ql_SendCmd_gi, QlGuiHandle{}, int32_t{1}));
      EXPECT_TRUE(standin.Log().empty());
    }
    lib.ReleaseSupportLibrary();
    EXPECT_EQ(nullptr, lib.entries().Ql_Version);
  }
}

TEST_F(BindingTest, OverlongOrOddValuesSkipTheirSource) {
  const std::string longPath = "C:\\" + std::string(1100, 'a') + ".dll";
  // 1000 characters of folder leave no room for "\" and the file name.
  const std::string longFolder = "C:\\" + std::string(997, 'b');
  const std::string good = VariantPath("good");
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;  // stored as they stand, no terminator added
    const char* bound;
  } cases[] = {
      {"text longer than the buffer", REG_SZ, longPath + '\0', "underscore"},
      {"number", REG_DWORD, std::string("\x01\x00\x00\x00", 4), "underscore"},
      {"binary path", REG_BINARY, good + '\0', "underscore"},
      {"empty text", REG_SZ, std::string(1, '\0'), "underscore"},
      {"text without terminator", REG_SZ, good, "good"},
      {"expandable text", REG_EXPAND_SZ, "%QLLIB_TEST_DIR%\\Mirelanta40DsSupport.dll" + std::string(1, '\0'), "good"},
  };
  SetEnvironmentVariableA("QLLIB_TEST_DIR", VariantFolder("good").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry_.Set("", VariantFolder("underscore"), "");
    QlRegistrySetup::SetRaw(kQlProductKey, kQlLibraryPathValue, c.type,
                            reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size());
    T_QlLib lib;
    ASSERT_EQ(1, lib.LoadSupportLibrary());
    EXPECT_EQ(VariantPath(c.bound), ModulePath(lib.module()));
    lib.ReleaseSupportLibrary();
  }
  SCOPED_TRACE("folder too long for the file name");
  registry_.Set("", longFolder, VariantFolder("no-optional"));
  T_QlLib lib;
  ASSERT_EQ(1, lib.LoadSupportLibrary());
  EXPECT_EQ(VariantPath("no-optional"), ModulePath(lib.module()));
  lib.ReleaseSupportLibrary();
}

TEST_F(BindingTest, FailedLoadIsNotRepeatedUntilAReleaseUnloads) {
  registry_.Set("", "", "");
  EXPECT_EQ(0, lib_.LoadSupportLibrary());
  // The registry now names a library, but the failed attempt is not repeated,
  // and a release without a loaded library changes nothing.
  registry_.Set(VariantPath("good"), "", "");
  EXPECT_EQ(0, lib_.LoadSupportLibrary());
  lib_.ReleaseSupportLibrary();
  EXPECT_EQ(0, lib_.LoadSupportLibrary());
  EXPECT_TRUE(LoadedVariants().empty());

  // A fresh binding loads; the release that unloads lets the next user read
  // the registry again, which now fails, and once more is not repeated.
  T_QlLib lib;
  ASSERT_EQ(1, lib.LoadSupportLibrary());
  lib.ReleaseSupportLibrary();
  EXPECT_TRUE(lib.mayLoad());
  registry_.Set("", "", "");
  EXPECT_EQ(0, lib.LoadSupportLibrary());
  registry_.Set(VariantPath("good"), "", "");
  EXPECT_EQ(0, lib.LoadSupportLibrary());
}

TEST_F(BindingTest, UsersShareTheLibraryAndTheLastReleaseUnloadsIt) {
  registry_.Set(VariantPath("good"), "", "");
  ASSERT_EQ(1, lib_.LoadSupportLibrary());
  ASSERT_EQ(1, lib_.LoadSupportLibrary());
  EXPECT_EQ(2, lib_.useCount());
  const HMODULE first = lib_.module();

  lib_.ReleaseSupportLibrary();
  EXPECT_EQ(first, lib_.module());
  EXPECT_EQ(std::vector<std::string>{"good"}, LoadedVariants());
  lib_.ReleaseSupportLibrary();
  EXPECT_EQ(nullptr, lib_.module());
  EXPECT_EQ(nullptr, lib_.entries().Ql_Render_h);
  EXPECT_TRUE(LoadedVariants().empty());
  EXPECT_TRUE(lib_.mayLoad());

  // A third user loads again from the registry as it is now.
  registry_.Set(VariantPath("underscore"), "", "");
  ASSERT_EQ(1, lib_.LoadSupportLibrary());
  EXPECT_EQ(VariantPath("underscore"), ModulePath(lib_.module()));
  EXPECT_EQ(1, lib_.useCount());

  // The final unload frees it whatever the count and allows no later load.
  ASSERT_EQ(1, lib_.LoadSupportLibrary());
  lib_.UnloadSupportLibrary();
  EXPECT_EQ(nullptr, lib_.module());
  EXPECT_EQ(0, lib_.useCount());
  EXPECT_FALSE(lib_.mayLoad());
  EXPECT_EQ(0, lib_.LoadSupportLibrary());
}

TEST_F(BindingTest, OpenSendsTheSettingsOncePerLoadOfTheHolderThatLoaded) {
  registry_.Set(VariantPath("good"), "", "");
  const std::vector<std::string> settings = {
      "Ql_Version -> 1",
      "Ql_SetV_iai key=1 value=4 size=4",
      "Ql_SetV_iai key=3 value=400 size=4",
      "Ql_SetV_iai key=2 value=1 size=4",
      "Ql_Slie_i host=1",
  };
  uint8_t first = 0, second = 0;
  EXPECT_TRUE(lib_.Open(&first, QlHost_Pinnacle, T_QlLib::OpenStyle::kShareLoaded));
  EXPECT_EQ(1, first);
  Controls standin(lib_.module());
  EXPECT_EQ(settings, standin.Log());

  // A set flag answers at once; a second holder shares the loaded library
  // without a use and without settings.
  EXPECT_TRUE(lib_.Open(&first, QlHost_Pinnacle, T_QlLib::OpenStyle::kShareLoaded));
  EXPECT_TRUE(lib_.Open(&second, QlHost_Pinnacle, T_QlLib::OpenStyle::kShareLoaded));
  EXPECT_EQ(1, second);
  EXPECT_EQ(1, lib_.useCount());
  EXPECT_EQ(settings, standin.Log());

  // Holders that always load take a use each and send the settings each time.
  uint8_t third = 0;
  EXPECT_TRUE(lib_.Open(&third, QlHost_Avid, T_QlLib::OpenStyle::kAlwaysLoad));
  EXPECT_EQ(2, lib_.useCount());
  const std::vector<std::string> log = standin.Log();
  ASSERT_EQ(9u, log.size());
  EXPECT_EQ("Ql_SetV_iai key=1 value=4 size=4", log[5]);
  EXPECT_EQ("Ql_Slie_i host=11", log[8]);
}

TEST_F(BindingTest, OpenLeavesTheFlagClearWhenNothingLoads) {
  registry_.Set(VariantPath("version2"), "", "");
  uint8_t holder = 0;
  EXPECT_FALSE(lib_.Open(&holder, QlHost_Pinnacle, T_QlLib::OpenStyle::kShareLoaded));
  EXPECT_EQ(0, holder);
  EXPECT_FALSE(lib_.Open(&holder, QlHost_Pinnacle, T_QlLib::OpenStyle::kShareLoaded));
  EXPECT_EQ(0, holder);
}

}  // namespace
