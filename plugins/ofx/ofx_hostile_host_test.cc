// A host that hands over wild action names, handles and argument sets to the
// plug-in's main entry: each action answers a failure status and the process
// lives on, with the product lock free for the next render. It runs in a
// process of its own: the crash reporter answers only so many faults in one
// process.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "dssupport/standin_client.h"
#include "ofxhost/ofx_host.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using plugins_testing::Wild;

TEST(OfxHostileHostTest, EveryActionWithWildNamesHandlesAndArguments) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  ofx_host::Host host;
  ASSERT_TRUE(host.Load(dssupport_standin::WindowsPath(OFX_BUNDLE_PATH)));
  ASSERT_EQ(kOfxStatOK, host.LoadAction());
  OfxPluginEntryPoint* entry = host.plugin()->mainEntry;
  const void* wildHandle = Wild<void>();
  auto* wildArgs = Wild<OfxPropertySetStruct>();
  const struct {
    const char* name;
    const char* action;
    const void* handle;
    OfxPropertySetHandle in;
    OfxStatus status;
  } cases[] = {
      {"a wild action name", Wild<char>(), nullptr, nullptr, kOfxStatFailed},
      {"describe: a wild handle", kOfxActionDescribe, wildHandle, nullptr, kOfxStatFailed},
      {"describe in context: wild arguments", kOfxImageEffectActionDescribeInContext, wildHandle, wildArgs,
       kOfxStatFailed},
      {"create: a wild handle", kOfxActionCreateInstance, wildHandle, nullptr, kOfxStatFailed},
      {"render: a wild handle and arguments", kOfxImageEffectActionRender, wildHandle, wildArgs, kOfxStatFailed},
      {"changed: a wild handle and arguments", kOfxActionInstanceChanged, wildHandle, wildArgs, kOfxStatFailed},
      {"destroy: a wild handle", kOfxActionDestroyInstance, wildHandle, nullptr, kOfxStatFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, entry(c.action, c.handle, c.in, nullptr));
  }
  host.ForgetImages(host.OutstandingImages());
  // The plug-in lives on: an instance renders.
  ofx_host::Effect* instance = host.CreateInstance(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  for (const std::string& clip : instance->clipOrder) ofx_host::Host::FillClip(instance->FindClip(clip), 64, 48, 50);
  EXPECT_EQ(kOfxStatOK, host.Render(instance, 0.0, OfxRectI{0, 0, 64, 48}));
  host.DestroyInstance(instance);
}

}  // namespace
