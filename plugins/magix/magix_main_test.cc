// The plug-in DLL as the editor loads it: every test of this program but the
// stored state's reader drives korval-mirelanta_x64.dll through its exports.
#include <gtest/gtest.h>

#include "dssupport/standin_client.h"
#include "plugins/magix/testing/magix_test_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const magix_host::PluginModule plugin = magix_host::LoadPlugin(dssupport_standin::WindowsPath(MAGIX_PLUGIN_PATH));
  if (!plugin.setHost || !plugin.getClassObject || !plugin.canUnloadNow) {
    fprintf(stderr, "cannot load %s: %lu\n", MAGIX_PLUGIN_PATH, GetLastError());
    return 1;
  }
  ::testing::AddGlobalTestEnvironment(new magix_test::Environment(plugin));
  return RUN_ALL_TESTS();
}
