// The filter DLL as the host loads it: every test of this program drives
// vf-korval-mirelanta.dll through its entry.
#include <gtest/gtest.h>

#include "plugins/premiere/testing/premiere_test_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const premiere_host::PluginModule plugin =
      premiere_host::LoadPlugin(pluginsupport_standin::WindowsPath(PREMIERE_PLUGIN_PATH));
  if (!plugin.entry) {
    fprintf(stderr, "cannot load %s: %lu\n", PREMIERE_PLUGIN_PATH, GetLastError());
    return 1;
  }
  ::testing::AddGlobalTestEnvironment(new premiere_test::Environment(plugin));
  return RUN_ALL_TESTS();
}
