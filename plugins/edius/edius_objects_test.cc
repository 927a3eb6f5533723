// The plug-in's objects as the host meets them: Startup's registration, the
// info answers, the interfaces each object answers, the icon, and the
// instance an effect takes.
#include <gtest/gtest.h>

#include "plugins/edius/edius_test_env.h"

namespace edius_test {
namespace {

std::unique_ptr<QlRegistrySetup> g_registry;
std::unique_ptr<edius_host::TestHost> g_host;
std::unique_ptr<edius_host::HostEffect> g_keeper;

}  // namespace

edius_host::TestHost& Host() { return *g_host; }

void Environment::SetUp() {
  g_registry.reset(new QlRegistrySetup);
  g_registry->Set(dssupport_standin::VariantPath("good"), "", "");
  g_host.reset(new edius_host::TestHost(PluginPath()));
  ASSERT_TRUE(g_host->loaded());
  ASSERT_EQ(1, g_host->Startup());
  g_keeper.reset(new edius_host::HostEffect);
  ASSERT_EQ(S_OK, g_host->MakeEffect(false, nullptr, g_keeper.get()));
  ASSERT_TRUE(dssupport_standin::Controls::Loaded().valid());
}

void Environment::TearDown() {
  g_keeper.reset();
  g_host.reset();
  g_registry.reset();
}

namespace {

using ObjectsTest = PluginTest;

}  // namespace
}  // namespace edius_test
