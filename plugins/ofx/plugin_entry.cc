// The plug-in's entry: the library entry that brings the component framework
// up and down, the two OpenFX exports, the one plug-in factory with its
// identity and descriptions, the host description, and the dispatch of the
// host's actions to the effect instances, each under the entry guard.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "base/export_boundary.h"
#include "effect_base.h"
#include "mirelanta_plugin.h"
#include "ofx_support.h"
#include "plugin_state.h"
#include "tessark/com_server.h"
#include "tessark/exception.h"
#include "tessark/trace.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// The code of the recognised host (0 unknown). Nothing reads it.
int32_t OfxHostCode = 0;

namespace {

using ofx_support::PropertySet;

// Hosts recognise a plug-in in saved projects by this identifier together with the major version,
// so changing either cuts existing projects off from it.
constexpr char kPluginIdentifier[] = "com.Korval:Mirelanta";
constexpr unsigned kMajorVersion = 1;
constexpr unsigned kMinorVersion = 0;
constexpr char kEditLabel[] = "         Edit...         ";

// The Vegas editor's OpenFX host name is its maker's reverse-domain
// identifier; this is the text compared with.
constexpr char kVegasHostName[] = "Vegas";

struct HostRow {
  const char* name;
  int32_t code;
};
// Names are compared whole, ignoring case, and no two rows are equal under that comparison, so the
// order of the rows doesn't affect the result.
constexpr HostRow kHosts[] = {
    {"DaVinciResolveLite", 0x00010001},
    {"MAGIX Video deluxe", 0x00020000},
    {"MAGIX Video deluxe Plus", 0x00010001},
    {kVegasHostName, 0x00030000},
};

// Unequal lengths are rejected first, which keeps "MAGIX Video deluxe" (18 characters) from
// matching "MAGIX Video deluxe Plus" (23) and keeps the loop inside both texts. The casts to
// unsigned char are needed because tolower is undefined for negative char values.
bool SameTextNoCase(const std::string& a, const char* b) {
  const size_t length = strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The host member of OfxHost is the handle of the host's own property set. Before a host is set
// this gives an invalid set, which callers test with valid().
PropertySet HostProperties() {
  const OfxHost* host = ofx_support::Suites().host;
  return PropertySet(host != nullptr ? host->host : nullptr);
}

// Runs on the load action, so SetHost must have filled the suites by then. It writes what the host
// says of itself to the trace and debug output, then looks its name up in kHosts. Without host
// properties or a property suite it returns early, and the load still succeeds.
void ConstructHost() {
  const SourceLocation here =
      TESSARK_HERE("..\\..\\src\\RudoviHost", "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::ConstructHost");
  const uint32_t mask = GetGlobalObserverLevel();
  const PropertySet host = HostProperties();
  if (!host.valid() || ofx_support::Suites().property == nullptr) return;
  const std::string name = host.TryString(kOfxPropName);
  // The report is put together only when info tracing is on, which saves the property queries
  // otherwise. TryInt answers 0 for a flag the host doesn't have, so an absent flag and a cleared
  // one print alike.
  if ((mask & kTraceInfo) != 0) {
    const char* flags[] = {kOfxImageEffectHostPropIsBackground,        kOfxImageEffectPropSupportsOverlays,
                           kOfxImageEffectPropSupportsMultiResolution, kOfxImageEffectPropSupportsTiles,
                           kOfxImageEffectPropTemporalClipAccess,     kOfxImageEffectPropSupportsMultipleClipDepths,
                           kOfxImageEffectPropSupportsMultipleClipPARs, kOfxImageEffectPropSetableFrameRate,
                           kOfxImageEffectPropSetableFielding,        kOfxParamHostPropSupportsStringAnimation,
                           kOfxParamHostPropSupportsCustomInteract,   kOfxParamHostPropSupportsChoiceAnimation,
                           kOfxParamHostPropSupportsBooleanAnimation, kOfxParamHostPropSupportsCustomAnimation,
                           "OfxImageEffectPropProgressSuite",         "OfxImageEffectPropTimeLineSuite",
                           "OfxImageEffectPropMessageSuiteV2"};
    std::string text = "ImageEffectHostDescription:\n\t\"" + name + "\"\n";
    for (const char* flag : flags) text += "\t" + std::to_string(host.TryInt(flag)) + "\n";
    TracePrint(kTraceInfo, &here, "%s", text.c_str());
  }
  DebugOutputF("\tContexts:\n");
  // Dimension throws when the property is absent. Asking Has first turns that case into an empty
  // list, so a host that doesn't state its contexts can still load the plug-in. The two lists
  // below do the same.
  const int contexts =
      host.Has(kOfxImageEffectPropSupportedContexts) ? host.Dimension(kOfxImageEffectPropSupportedContexts) : 0;
  for (int i = 0; i < contexts; ++i) {
    const std::string context = host.TryString(kOfxImageEffectPropSupportedContexts, i, "?");
    // A context that ContextNumber doesn't know is printed as "?", not under its own name.
    DebugOutputF("\t\t%s\n", ContextNumber(context) != kContextNone ? context.c_str() : "?");
  }
  DebugOutputF("\tPixelComponents:\n");
  const int components =
      host.Has(kOfxImageEffectPropSupportedComponents) ? host.Dimension(kOfxImageEffectPropSupportedComponents) : 0;
  for (int i = 0; i < components; ++i) {
    DebugOutputF("\t\t%s\n", host.TryString(kOfxImageEffectPropSupportedComponents, i, "?").c_str());
  }
  DebugOutputF("\tBitDepths:\n");
  const int depths =
      host.Has(kOfxImageEffectPropSupportedPixelDepths) ? host.Dimension(kOfxImageEffectPropSupportedPixelDepths) : 0;
  for (int i = 0; i < depths; ++i) {
    DebugOutputF("\t\t%s\n", host.TryString(kOfxImageEffectPropSupportedPixelDepths, i, "?").c_str());
  }
  DebugOutputF("\n\n");
  // Reset before the search, so a repeated load with an unknown host doesn't keep the code of the
  // previous one. The warning below relies on 0 meaning no row matched.
  OfxHostCode = 0;
  for (const HostRow& row : kHosts) {
    if (SameTextNoCase(name, row.name)) {
      OfxHostCode = row.code;
      break;
    }
  }
  if (OfxHostCode == 0 && (mask & kTraceWarning) != 0) {
    TracePrint(kTraceWarning, &here, "Unknown OFX Host: %s\n", name.c_str());
  }
}

// Fills the descriptor for the describe action. Labels set with required false may be refused
// without harm; a refusal of any other property throws SuiteError, and MainEntry answers the host
// with that status.
void Describe(OfxImageEffectHandle handle) {
  const PropertySet host = HostProperties();
  if (host.valid()) {
    const std::string name = host.TryString(kOfxPropName);
    // The search is case-sensitive: "MAGIX Video deluxe" returns here with the descriptor
    // untouched, while a name that also contains "VEGAS" goes on. Dispatch answers OK either way.
    if (name.find("MAGIX") != std::string::npos && name.find("VEGAS") == std::string::npos) return;
  }
  const ofx_support::ImageEffect effect(handle);
  const PropertySet& p = effect.properties();
  p.SetString(kOfxPropLabel, "Mirelanta v4");
  p.SetString(kOfxPropShortLabel, "Mirelanta", 0, false);
  p.SetString(kOfxPropLongLabel, "Mirelanta", 0, false);
  p.SetString(kOfxImageEffectPluginPropGrouping, "Korval");
  p.SetString(kOfxPropPluginDescription, "Mirelanta v4", 0, false);
  // The lists are set whole: a host may describe twice on one descriptor.
  // Only the depths the effect renders are claimed.
  p.SetStrings(kOfxImageEffectPropSupportedContexts, {kOfxImageEffectContextFilter, kOfxImageEffectContextTransition});
  p.SetStrings(kOfxImageEffectPropSupportedPixelDepths, {kOfxBitDepthByte, kOfxBitDepthFloat});
  p.SetInt(kOfxImageEffectPluginPropSingleInstance, 0);
  // Zero tells the host not to split one frame among several threads of its own.
  p.SetInt(kOfxImageEffectPluginPropHostFrameThreading, 0);
  p.SetInt(kOfxImageEffectPropSupportsMultiResolution, 1);
  // Without tile support the host has to supply whole images instead of parts of them.
  p.SetInt(kOfxImageEffectPropSupportsTiles, 0);
  p.SetInt(kOfxImageEffectPropTemporalClipAccess, 1);
  p.SetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 1);
  p.SetInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
  p.SetInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
  // Instance safe lets the host render different instances at the same time, but not one instance
  // on two threads at once. Code shared between instances therefore has to stand concurrent
  // renders.
  p.SetString(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderInstanceSafe);
}

// Shared by the filter's one input and the transition's two, so they carry the same limits: RGBA
// only, no access to other times, whole frames, and both fields together.
void DefineSourceClip(const ofx_support::ImageEffect& effect, const char* name) {
  const PropertySet clip = effect.DefineClip(name);
  clip.SetString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
  clip.SetInt(kOfxImageEffectPropTemporalClipAccess, 0);
  clip.SetInt(kOfxImageEffectPropSupportsTiles, 0);
  clip.SetInt(kOfxImageClipPropIsMask, 0);
  clip.SetString(kOfxImageClipPropFieldExtraction, kOfxImageFieldBoth);
}

void SetLabels(const PropertySet& p, const char* label) {
  p.SetString(kOfxPropLabel, label);
  p.SetString(kOfxPropShortLabel, label);
  p.SetString(kOfxPropLongLabel, label);
}

// Defines the clips and parameters of one context. The input clips differ by context, and
// "Transition" exists only for transitions; the output clip, the two hidden parameters and the
// edit button are defined for any context. The clip names are those the host connects its footage
// to, so they must stay as they are.
void DescribeInContext(OfxImageEffectHandle handle, int32_t context) {
  const ofx_support::ImageEffect effect(handle);
  if (context == kContextFilter) DefineSourceClip(effect, "Source");
  if (context == kContextTransition) {
    DefineSourceClip(effect, "SourceFrom");
    DefineSourceClip(effect, "SourceTo");
    const PropertySet transition = effect.DefineParam(kOfxParamTypeDouble, "Transition");
    SetLabels(transition, "Transition");
    // The default lies midway in the 0 to 1 range; the display limits repeat the hard limits, so a
    // slider spans the full range.
    transition.SetDouble(kOfxParamPropDefault, 0.5);
    transition.SetDouble(kOfxParamPropMin, 0);
    transition.SetDouble(kOfxParamPropMax, 1);
    transition.SetDouble(kOfxParamPropDisplayMin, 0);
    transition.SetDouble(kOfxParamPropDisplayMax, 1);
  }
  const PropertySet output = effect.DefineClip("Output");
  output.SetString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
  output.SetInt(kOfxImageEffectPropSupportsTiles, 0);
  output.SetString(kOfxImageClipPropFieldExtraction, kOfxImageFieldBoth);
  // These two parameters carry the effect's state in the host's project: the custom one holds
  // Base64 text, for example "a2Vw" for the bytes 6b 65 70. Renaming them would lose the state of
  // stored projects.
  const PropertySet stream = effect.DefineParam(kOfxParamTypeCustom, "StreamParam");
  const PropertySet modify = effect.DefineParam(kOfxParamTypeInteger, "StreamModifyParam");
  // Not animating keeps a single value for the whole clip, and secret keeps the parameters out of
  // the host's user interface while they are still stored.
  for (const PropertySet* hidden : {&stream, &modify}) {
    hidden->SetInt(kOfxParamPropAnimates, 0);
    hidden->SetInt(kOfxParamPropSecret, 1);
  }
  SetLabels(effect.DefineParam(kOfxParamTypePushButton, "EditParam"), kEditLabel);
}

// Reads back the pointer CreateInstance stored on the effect. The result is null if the property
// holds none; a handle or property the host refuses throws SuiteError instead.
OfxImageFilterEffectBase* InstanceOf(const void* handle) {
  const ofx_support::ImageEffect effect(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)));
  return static_cast<OfxImageFilterEffectBase*>(effect.properties().GetPointer(kOfxPropInstanceData));
}

// Builds the effect object and ties it to the host's handle. From then on the host's instance data
// property holds the only pointer to it kept here, and the destroy action deletes it.
OfxStatus CreateInstance(const void* handle) {
  auto* effectHandle = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  const ofx_support::ImageEffect effect(effectHandle);
  const int32_t context = ContextNumber(effect.properties().GetString(kOfxImageEffectPropContext));
  OfxImageFilterEffectBase* instance = NewMirelantaPlugin(effectHandle, context);
  if (instance == nullptr) return kOfxStatErrMemory;
  // This step runs before the pointer is published, so a failure can delete the object without
  // leaving the host a dangling pointer.
  if (FAILED(instance->RunInBarrierSection())) {
    delete instance;
    return kOfxStatFailed;
  }
  effect.properties().SetPointer(kOfxPropInstanceData, instance);
  return kOfxStatOK;
}

// The actions an effect instance answers.
bool IsInstanceAction(const std::string& name) {
  // Each name here needs its own branch in Dispatch; one without a branch would end at the final
  // default reply.
  static const char* const kActions[] = {
      kOfxActionDestroyInstance,         kOfxImageEffectActionRender,
      kOfxActionInstanceChanged,         kOfxImageEffectActionGetClipPreferences,
      kOfxImageEffectActionInvokeAbout,  kOfxImageEffectActionInvokeHelp,
      kOfxActionSyncPrivateData,         kOfxImageEffectActionBeginSequenceRender,
      kOfxImageEffectActionEndSequenceRender,
  };
  for (const char* action : kActions)
    if (name == action) return true;
  return false;
}

// Time and the render window are required, so their absence ends the render with the host's
// status. A missing scale reads as 1.0 on both axes, and a missing OpenCL flag as off.
RenderArguments ReadRenderArguments(const PropertySet& in) {
  RenderArguments arguments;
  arguments.time = in.GetDouble(kOfxPropTime);
  arguments.scaleX = in.TryDouble(kOfxImageEffectPropRenderScale, 0, 1.0);
  arguments.scaleY = in.TryDouble(kOfxImageEffectPropRenderScale, 1, 1.0);
  // The four indices are x1, y1, x2, y2; a full 1920 by 1080 frame arrives as 0, 0, 1920, 1080.
  arguments.window = OfxRectI{in.GetInt(kOfxImageEffectPropRenderWindow, 0), in.GetInt(kOfxImageEffectPropRenderWindow, 1),
                              in.GetInt(kOfxImageEffectPropRenderWindow, 2), in.GetInt(kOfxImageEffectPropRenderWindow, 3)};
  arguments.openCL = in.TryInt(kOfxImageEffectPropOpenCLEnabled) != 0;
  return arguments;
}

// Handles actions in two groups. Load, unload, describe and create come first because no instance
// exists for them yet; the rest need the instance stored on the handle. Exceptions are left to
// MainEntry, which turns them into a status.
OfxStatus Dispatch(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                   OfxPropertySetHandle outArgs) {
  // A null action becomes an empty name, which matches nothing and gets the default reply.
  const std::string name = action != nullptr ? action : "";
  const PropertySet in(inArgs);
  if (name == kOfxActionLoad) {
    ConstructHost();
    return kOfxStatOK;
  }
  if (name == kOfxActionUnload) return kOfxStatOK;
  if (name == kOfxActionDescribe) {
    Describe(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)));
    return kOfxStatOK;
  }
  if (name == kOfxImageEffectActionDescribeInContext) {
    DescribeInContext(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)),
                      ContextNumber(in.GetString(kOfxImageEffectPropContext)));
    return kOfxStatOK;
  }
  if (name == kOfxActionCreateInstance) return CreateInstance(handle);
  // Any other action, on whatever handle (null, a descriptor), is left to the
  // host's default before the handle is looked at.
  if (!IsInstanceAction(name)) return kOfxStatReplyDefault;
  OfxImageFilterEffectBase* instance = InstanceOf(handle);
  // Reached when the handle is valid but carries no instance, as after a destroy action has
  // cleared the pointer.
  if (instance == nullptr) return kOfxStatErrBadHandle;
  // The object is deleted first, then the stored pointer is cleared. The clearing is best effort:
  // a host that refuses the write still gets OK, since the instance is already gone.
  if (name == kOfxActionDestroyInstance) {
    delete instance;
    ofx_support::ImageEffect(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)))
        .properties()
        .SetPointer(kOfxPropInstanceData, nullptr, 0, false);
    return kOfxStatOK;
  }
  if (name == kOfxImageEffectActionRender) {
    instance->render(ReadRenderArguments(in));
    return kOfxStatOK;
  }
  if (name == kOfxActionInstanceChanged) {
    // Type and name are required, but a missing reason is passed on as empty text. A change that
    // is neither a parameter nor a clip is accepted and ignored.
    const std::string type = in.GetString(kOfxPropType);
    const std::string changed = in.GetString(kOfxPropName);
    const std::string reason = in.TryString(kOfxPropChangeReason);
    if (type == kOfxTypeParameter) instance->changedParam(changed, reason);
    if (type == kOfxTypeClip) instance->changedClip(changed, reason);
    return kOfxStatOK;
  }
  if (name == kOfxImageEffectActionGetClipPreferences) {
    // This branch alone answers through outArgs: the instance writes its preferences into the
    // host's property set.
    instance->getClipPreferences(PropertySet(outArgs));
    return kOfxStatOK;
  }
  // A false result hands the request back to the host, which may then show its own about or help.
  if (name == kOfxImageEffectActionInvokeAbout) return instance->invokeAbout() ? kOfxStatOK : kOfxStatReplyDefault;
  if (name == kOfxImageEffectActionInvokeHelp) return instance->invokeHelp() ? kOfxStatOK : kOfxStatReplyDefault;
  if (name == kOfxActionSyncPrivateData) {
    instance->syncPrivateData();
    return kOfxStatOK;
  }
  if (name == kOfxImageEffectActionBeginSequenceRender) {
    instance->beginSequenceRender();
    return kOfxStatOK;
  }
  if (name == kOfxImageEffectActionEndSequenceRender) {
    instance->endSequenceRender();
    return kOfxStatOK;
  }
  return kOfxStatReplyDefault;
}

// Every action under the entry guard: a host status thrown inside is the
// answer; a fault is reported and answered as a failure, and the product
// lock levels it skipped are given back.
OfxStatus MainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs) {
  // The catch clauses sit inside the guard, so known exceptions become a precise status before the
  // guard sees them. Its own answer, kOfxStatFailed, is for what they don't cover, such as an
  // access violation.
  return GuardedEntry(gProductLock, OfxStatus{kOfxStatFailed}, [&]() -> OfxStatus {
    try {
      return Dispatch(action, handle, inArgs, outArgs);
    } catch (const ofx_support::SuiteError& error) {
      return error.status;
    } catch (const std::bad_alloc&) {
      return kOfxStatErrMemory;
    } catch (IException* exception) {
      FinishCaughtException(TESSARK_HERE("..\\..\\src\\ObjectMirelanta", "MainEntry"), exception);
      return kOfxStatFailed;
    }
  });
}

void SetHost(OfxHost* host) { ofx_support::SetHost(host); }

// The host keeps the returned address and calls back through it, so the record has static storage.
// The values follow the member order of OfxPlugin, with the set-host and main entry functions
// last.
OfxPlugin gPlugin = {kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion, kPluginIdentifier, kMajorVersion,
                     kMinorVersion, SetHost, MainEntry};

// The factory list, filled once.
bool gRegistered = false;

// Both exports call this, so either may come first. The flag is set last: if a call before it
// throws, the next export call tries again.
void RegisterPluginFactories() {
  if (gRegistered) return;
  SetGlobalObserverLevelFromSystem();
  SetGlobalObserverLevel(0x50);
  gRegistered = true;
}

}  // namespace

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

namespace ofx_plugin = Korval::Tessark::Media::Plugin::SonyOFX_Plugin;

extern "C" {

// The exports and the library entry answer their failure (no plug-in, no
// load) for a fault or any C++ exception of ours, as the actions do.
int OfxGetNumberOfPlugins(void) {
  return seh_ns::PlainExport(0, [] {
    ofx_plugin::RegisterPluginFactories();
    return 1;
  });
}

// Index 0 is the only valid one, matching the count of 1 from OfxGetNumberOfPlugins; any other
// index gives null. The cast gives the fallback the pointer type that the lambda returns.
OfxPlugin* OfxGetPlugin(int nth) {
  return seh_ns::PlainExport(static_cast<OfxPlugin*>(nullptr), [nth] {
    ofx_plugin::RegisterPluginFactories();
    return nth == 0 ? &ofx_plugin::gPlugin : nullptr;
  });
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Turns off the thread attach and detach notices, which this entry has no use for.
    DisableThreadLibraryCalls(instance);
    // Returning FALSE makes the load fail. Windows then calls this entry again with the detach
    // reason, so ReleaseComServer also has to cope with a CreateComServer that failed.
    return seh_ns::PlainExport(FALSE, [] { return SUCCEEDED(Korval::Tessark::CreateComServer()) ? TRUE : FALSE; });
  }
  if (reason == DLL_PROCESS_DETACH) seh_ns::PlainExport([] { Korval::Tessark::ReleaseComServer(); });
  return TRUE;
}

}  // extern "C"
