// A plug-in whose render faults outside any guard of its own: what the host's
// guard around each action is for. It defines a filter with a source and an
// output clip and leaves every other action to the host's default.
#include <windows.h>

#include <cstring>

#include "ofx/ofx_api.h"

namespace {

OfxHost* gHost = nullptr;

void SetHost(OfxHost* host) { gHost = host; }

OfxStatus MainEntry(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    const auto* effects =
        static_cast<const OfxImageEffectSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxImageEffectSuite, 1));
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    OfxPropertySetHandle clip = nullptr;
    effects->clipDefine(effect, "Source", &clip);
    effects->clipDefine(effect, "Output", &clip);
    return kOfxStatOK;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) {
    *static_cast<volatile int*>(nullptr) = 1;
    return kOfxStatOK;
  }
  return kOfxStatReplyDefault;
}

OfxPlugin gPlugin = {kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion, "com.Korval:FaultyTest", 1, 0,
                     SetHost, MainEntry};

}  // namespace

extern "C" __declspec(dllexport) int OfxGetNumberOfPlugins(void) { return 1; }
extern "C" __declspec(dllexport) OfxPlugin* OfxGetPlugin(int nth) { return nth == 0 ? &gPlugin : nullptr; }
