// The DSP module as the editor loads it: every test of this program drives
// KorvalMirelanta20.dll through its exports and handler tables.
#include <gtest/gtest.h>

#include "dssupport/standin_client.h"
#include "plugins/cyberlink/testing/cyberlink_test_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const cyberlink_host::PluginModule plugin =
      cyberlink_host::LoadPlugin(dssupport_standin::WindowsPath(CYBERLINK_PLUGIN_PATH));
  if (!plugin.init || !plugin.deinit) {
    fprintf(stderr, "cannot load %s: %lu\n", CYBERLINK_PLUGIN_PATH, GetLastError());
    return 1;
  }
  ::testing::AddGlobalTestEnvironment(new cyberlink_test::Environment(plugin));
  return RUN_ALL_TESTS();
}
