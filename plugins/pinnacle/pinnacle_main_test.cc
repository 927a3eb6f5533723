// The plug-in DLL as the host loads it: every test of this program drives
// korval-mirelanta2.dll through its exports.
#include <gtest/gtest.h>

#include "dssupport/standin_client.h"
#include "plugins/pinnacle/testing/pinnacle_test_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const rtfx_host::PluginModule plugin =
      rtfx_host::LoadPlugin(dssupport_standin::WindowsPath(PINNACLE_PLUGIN_PATH));
  if (!plugin.create) {
    fprintf(stderr, "cannot load %s: %lu\n", PINNACLE_PLUGIN_PATH, GetLastError());
    return 1;
  }
  ::testing::AddGlobalTestEnvironment(new pinnacle_test::Environment(plugin.create));
  return RUN_ALL_TESTS();
}
