// The bundle as an OpenFX host loads it: the test host reaches the plug-in
// only through its two exports and the actions, with the stand-in support
// library behind it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dssupport/standin_client.h"
#include "ofxhost/conformance.h"
#include "ofxhost/ofx_host.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "plugins/testing/host_process.h"
#include "qllib/ql_records.h"
#include "tessark/src/debug_output_capture.h"

namespace {

using dssupport_standin::Controls;
using ofx_host::Effect;
using ofx_host::Host;

// One host and one instance for the whole program: the instance holds the
// support library, so the stand-in's controls stay valid between tests.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<QlRegistrySetup>();
    registry_->Set(dssupport_standin::VariantPath("good"), "", "");
    host_ = std::make_unique<Host>();
    ASSERT_TRUE(host_->Load(dssupport_standin::WindowsPath(OFX_BUNDLE_PATH)));
    ASSERT_EQ(kOfxStatOK, host_->LoadAction());
    anchor_ = host_->CreateInstance(kOfxImageEffectContextFilter);
    ASSERT_NE(nullptr, anchor_);
    ASSERT_TRUE(Controls::Loaded().valid());
  }
  // The host goes first, while the registry set-up its plug-in was loaded under still stands.
  // After this host() has nothing to return.
  void TearDown() override {
    host_.reset();
    registry_.reset();
  }
  // Dereferences without a check, so it may be called between SetUp and TearDown, not from static
  // initialisers.
  static Host& host() { return *host_; }

 private:
  // Static, so that the fixture's static host() can reach the objects without holding the
  // Environment that GoogleTest owns.
  static inline std::unique_ptr<QlRegistrySetup> registry_;
  static inline std::unique_ptr<Host> host_;
  static inline Effect* anchor_ = nullptr;
};

class OfxPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_ = Controls::Loaded();
    standin_.SetEditScript("");
    standin_.SetEditHook(nullptr, nullptr);
    // The number is how many coming calls are to fail. Zero cancels a failure that an earlier test
    // planned but never used up.
    for (const char* call : {"Ql_Render_h", "Ql_NewInstance", "Ql_NewGui"}) standin_.FailCalls(call, 0);
    standin_.ClearLog();
    // The results are dropped on purpose: taking them empties the lists, so TearDown judges this
    // test alone.
    host().TakeLog();
    host().TakeFailures();
  }
  // The instances are destroyed before the checks, so a refused call or an unreleased image during
  // destruction counts against the test too. A test that provokes failures or lost images must
  // take or forget them itself before it ends.
  void TearDown() override {
    for (Effect* instance : made_) host().DestroyInstance(instance);
    EXPECT_EQ(std::vector<std::string>(), host().TakeFailures()) << "no call refused, no fault at the host";
    EXPECT_EQ(0, host().OutstandingImages()) << "every fetched image is given back";
    // Clears the count even when the check above failed, so one leak is reported by one test and
    // not by all that follow.
    host().ForgetImages(host().OutstandingImages());
  }
  static Host& host() { return Environment::host(); }

  // A new instance whose clips hold 64 x 48 test pictures.
  Effect* Make(const char* context) {
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
    // null is returned. Callers assert on the pointer before they use it.
    Effect* instance = host().CreateInstance(context);
    EXPECT_NE(nullptr, instance);
    if (!instance) return nullptr;
    // Recorded before the clips are filled, so that TearDown destroys the instance however the
    // test ends.
    made_.push_back(instance);
    uint8_t seed = 10;
    // The seed grows before each use: the first clip gets 50, the second 90, the third 130. With
    // different pictures, a mix-up of clips shows in the pixels.
    for (const std::string& clip : instance->clipOrder) Host::FillClip(instance->FindClip(clip), 64, 48, seed += 40);
    return instance;
  }
  // Both helpers read the whole log since the last ClearLog. Tests therefore clear it just before
  // the step they examine. Calls gives the names in the order of the calls, LinesOf the full lines
  // of one call with its arguments and answer.
  std::vector<std::string> Calls() const { return dssupport_standin::CallNames(standin_.Log()); }
  std::vector<std::string> LinesOf(const char* call) const { return dssupport_standin::LinesOf(standin_.Log(), call); }

  // A placeholder without a library behind it, until SetUp assigns the real controls.
  Controls standin_ = Controls(nullptr);
  // Plain pointers, since the instances are ended through the host's DestroyInstance and not by
  // delete.
  std::vector<Effect*> made_;
};

// A real host finds the plug-in, and understands what it sets and asks, by
// these texts and values: every name the plug-in uses is the standard's.
// (The pixel-order property, its values and the BGR depths, the about and
// help actions belong to one host's extension, not to the standard.)
TEST(OfxNames, AreTheStandardsTexts) {
  // Pairs the constant the code compiles with and the text a host compares against, written out as
  // a literal so that a wrong definition cannot agree with itself.
  struct Name {
    const char* ours;
    const char* standard;
  };
  // The text cannot be derived from the constant's name. For example,
  // kOfxImageEffectPropSupportsMultipleClipDepths has no "Supports" in its text,
  // kOfxImageFieldNone reads "OfxFieldNone", and kOfxImagePreMultiplied reads
  // "OfxImageAlphaPremultiplied". Check a new entry against the standard, not against its
  // neighbours.
  const Name names[] = {
      // Suites and the API.
      {kOfxPropertySuite, "OfxPropertySuite"},
      {kOfxImageEffectSuite, "OfxImageEffectSuite"},
      {kOfxParameterSuite, "OfxParameterSuite"},
      {kOfxMessageSuite, "OfxMessageSuite"},
      {kOfxImageEffectPluginApi, "OfxImageEffectPluginAPI"},
      // Actions.
      {kOfxActionLoad, "OfxActionLoad"},
      {kOfxActionUnload, "OfxActionUnload"},
      {kOfxActionDescribe, "OfxActionDescribe"},
      {kOfxActionCreateInstance, "OfxActionCreateInstance"},
      {kOfxActionDestroyInstance, "OfxActionDestroyInstance"},
      {kOfxActionInstanceChanged, "OfxActionInstanceChanged"},
      {kOfxActionSyncPrivateData, "OfxActionSyncPrivateData"},
      {kOfxImageEffectActionDescribeInContext, "OfxImageEffectActionDescribeInContext"},
      {kOfxImageEffectActionRender, "OfxImageEffectActionRender"},
      {kOfxImageEffectActionBeginSequenceRender, "OfxImageEffectActionBeginSequenceRender"},
      {kOfxImageEffectActionEndSequenceRender, "OfxImageEffectActionEndSequenceRender"},
      {kOfxImageEffectActionGetClipPreferences, "OfxImageEffectActionGetClipPreferences"},
      // Object types and general properties.
      {kOfxTypeClip, "OfxTypeClip"},
      {kOfxTypeParameter, "OfxTypeParameter"},
      {kOfxPropType, "OfxPropType"},
      {kOfxPropName, "OfxPropName"},
      {kOfxPropLabel, "OfxPropLabel"},
      {kOfxPropShortLabel, "OfxPropShortLabel"},
      {kOfxPropLongLabel, "OfxPropLongLabel"},
      {kOfxPropPluginDescription, "OfxPropPluginDescription"},
      {kOfxPropTime, "OfxPropTime"},
      {kOfxPropChangeReason, "OfxPropChangeReason"},
      {kOfxPropInstanceData, "OfxPropInstanceData"},
      // What the host describes of itself.
      {kOfxImageEffectHostPropIsBackground, "OfxImageEffectHostPropIsBackground"},
      {kOfxImageEffectPropSupportsOverlays, "OfxImageEffectPropSupportsOverlays"},
      {kOfxImageEffectPropSupportsMultiResolution, "OfxImageEffectPropSupportsMultiResolution"},
      {kOfxImageEffectPropSupportsTiles, "OfxImageEffectPropSupportsTiles"},
      {kOfxImageEffectPropTemporalClipAccess, "OfxImageEffectPropTemporalClipAccess"},
      {kOfxImageEffectPropSupportsMultipleClipDepths, "OfxImageEffectPropMultipleClipDepths"},
      {kOfxImageEffectPropSupportsMultipleClipPARs, "OfxImageEffectPropSupportsMultipleClipPARs"},
      {kOfxImageEffectPropSetableFrameRate, "OfxImageEffectPropSetableFrameRate"},
      {kOfxImageEffectPropSetableFielding, "OfxImageEffectPropSetableFielding"},
      {kOfxParamHostPropSupportsStringAnimation, "OfxParamHostPropSupportsStringAnimation"},
      {kOfxParamHostPropSupportsCustomInteract, "OfxParamHostPropSupportsCustomInteract"},
      {kOfxParamHostPropSupportsChoiceAnimation, "OfxParamHostPropSupportsChoiceAnimation"},
      {kOfxParamHostPropSupportsBooleanAnimation, "OfxParamHostPropSupportsBooleanAnimation"},
      {kOfxParamHostPropSupportsCustomAnimation, "OfxParamHostPropSupportsCustomAnimation"},
      {kOfxImageEffectPropSupportedContexts, "OfxImageEffectPropSupportedContexts"},
      {kOfxImageEffectPropSupportedPixelDepths, "OfxImageEffectPropSupportedPixelDepths"},
      {kOfxImageEffectPropSupportedComponents, "OfxImageEffectPropSupportedComponents"},
      // The plug-in's description.
      {kOfxImageEffectPluginPropGrouping, "OfxImageEffectPluginPropGrouping"},
      {kOfxImageEffectPluginPropSingleInstance, "OfxImageEffectPluginPropSingleInstance"},
      {kOfxImageEffectPluginPropHostFrameThreading, "OfxImageEffectPluginPropHostFrameThreading"},
      {kOfxImageEffectPluginPropFieldRenderTwiceAlways, "OfxImageEffectPluginPropFieldRenderTwiceAlways"},
      {kOfxImageEffectPluginRenderThreadSafety, "OfxImageEffectPluginRenderThreadSafety"},
      {kOfxImageEffectRenderInstanceSafe, "OfxImageEffectRenderInstanceSafe"},
      // Contexts.
      {kOfxImageEffectPropContext, "OfxImageEffectPropContext"},
      {kOfxImageEffectContextGenerator, "OfxImageEffectContextGenerator"},
      {kOfxImageEffectContextFilter, "OfxImageEffectContextFilter"},
      {kOfxImageEffectContextTransition, "OfxImageEffectContextTransition"},
      {kOfxImageEffectContextPaint, "OfxImageEffectContextPaint"},
      {kOfxImageEffectContextGeneral, "OfxImageEffectContextGeneral"},
      {kOfxImageEffectContextRetimer, "OfxImageEffectContextRetimer"},
      // Depths, components, premultiplication, fields.
      {kOfxBitDepthNone, "OfxBitDepthNone"},
      {kOfxBitDepthByte, "OfxBitDepthByte"},
      {kOfxBitDepthShort, "OfxBitDepthShort"},
      {kOfxBitDepthFloat, "OfxBitDepthFloat"},
      {kOfxImageComponentNone, "OfxImageComponentNone"},
      {kOfxImageComponentRGBA, "OfxImageComponentRGBA"},
      {kOfxImageComponentAlpha, "OfxImageComponentAlpha"},
      {kOfxImageEffectPropPreMultiplication, "OfxImageEffectPropPreMultiplication"},
      {kOfxImagePreMultiplied, "OfxImageAlphaPremultiplied"},
      {kOfxImageClipPropIsMask, "OfxImageClipPropIsMask"},
      {kOfxImageClipPropFieldExtraction, "OfxImageClipPropFieldExtraction"},
      {kOfxImageClipPropFieldOrder, "OfxImageClipPropFieldOrder"},
      {kOfxImageClipPropConnected, "OfxImageClipPropConnected"},
      {kOfxImageFieldNone, "OfxFieldNone"},
      {kOfxImageFieldUpper, "OfxFieldUpper"},
      {kOfxImageFieldBoth, "OfxFieldBoth"},
      // Clips, images, instances and renders.
      {kOfxImageEffectPropPixelDepth, "OfxImageEffectPropPixelDepth"},
      {kOfxImageEffectPropComponents, "OfxImageEffectPropComponents"},
      {kOfxImageEffectPropFrameRange, "OfxImageEffectPropFrameRange"},
      {kOfxImageEffectPropFrameRate, "OfxImageEffectPropFrameRate"},
      {kOfxImagePropData, "OfxImagePropData"},
      {kOfxImagePropBounds, "OfxImagePropBounds"},
      {kOfxImagePropRowBytes, "OfxImagePropRowBytes"},
      {kOfxImageEffectPropProjectSize, "OfxImageEffectPropProjectSize"},
      {kOfxImageEffectPropProjectExtent, "OfxImageEffectPropProjectExtent"},
      {kOfxImageEffectPropProjectPixelAspectRatio, "OfxImageEffectPropPixelAspectRatio"},
      {kOfxImageEffectInstancePropEffectDuration, "OfxImageEffectInstancePropEffectDuration"},
      {kOfxImageEffectPropRenderScale, "OfxImageEffectPropRenderScale"},
      {kOfxImageEffectPropRenderWindow, "OfxImageEffectPropRenderWindow"},
      {kOfxImageEffectPropOpenCLEnabled, "OfxImageEffectPropOpenCLEnabled"},
      {kOfxImageEffectFrameVarying, "OfxImageEffectFrameVarying"},
      // Parameters and messages.
      {kOfxParamTypeInteger, "OfxParamTypeInteger"},
      {kOfxParamTypeDouble, "OfxParamTypeDouble"},
      {kOfxParamTypeCustom, "OfxParamTypeCustom"},
      {kOfxParamTypePushButton, "OfxParamTypePushButton"},
      {kOfxParamPropType, "OfxParamPropType"},
      {kOfxParamPropDefault, "OfxParamPropDefault"},
      {kOfxParamPropMin, "OfxParamPropMin"},
      {kOfxParamPropMax, "OfxParamPropMax"},
      {kOfxParamPropDisplayMin, "OfxParamPropDisplayMin"},
      {kOfxParamPropDisplayMax, "OfxParamPropDisplayMax"},
      {kOfxParamPropAnimates, "OfxParamPropAnimates"},
      {kOfxParamPropSecret, "OfxParamPropSecret"},
      {kOfxMessageError, "OfxMessageError"},
  };
  // Compares the characters, not the pointers. EXPECT makes one run list all wrong names.
  for (const Name& name : names) EXPECT_STREQ(name.standard, name.ours);
  EXPECT_EQ(1, kOfxImageEffectPluginApiVersion);
  // The position in this list is the expected value, from kOfxStatOK at 0 to kOfxStatReplyDefault
  // at 14. An entry put in the middle shifts all that follow, so the order must stay.
  const int statuses[] = {kOfxStatOK, kOfxStatFailed, kOfxStatErrFatal, kOfxStatErrUnknown,
                          kOfxStatErrMissingHostFeature, kOfxStatErrUnsupported, kOfxStatErrExists,
                          kOfxStatErrFormat, kOfxStatErrMemory, kOfxStatErrBadHandle, kOfxStatErrBadIndex,
                          kOfxStatErrValue, kOfxStatReplyYes, kOfxStatReplyNo, kOfxStatReplyDefault};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(i, statuses[i]);
  // The bundle's layout: the binary in Contents/Win64 of Mirelanta.ofx.bundle.
  const std::string path = OFX_BUNDLE_PATH;
  // The leading slash makes the bundle's directory name match whole, so a directory whose name
  // merely ends the same way does not pass.
  const std::string tail = "/Mirelanta.ofx.bundle/Contents/Win64/Mirelanta.ofx";
  // Has to stop the test: the sizes are unsigned, so for a shorter path the subtraction below
  // would wrap to a huge offset and substr would throw.
  ASSERT_GT(path.size(), tail.size());
  EXPECT_EQ(tail, path.substr(path.size() - tail.size()));
}

// Follows the path of a host that scans for plug-ins: the two exports first, then describe, then
// describe in each supported context. The lists are compared as whole vectors, so a missing,
// extra, repeated or reordered entry fails.
TEST_F(OfxPluginTest, ListsIdentityContextsDepthsAndParameters) {
  OfxPlugin* plugin = host().plugin();
  EXPECT_STREQ("com.Korval:Mirelanta", plugin->pluginIdentifier);
  EXPECT_STREQ("OfxImageEffectPluginAPI", plugin->pluginApi);
  EXPECT_EQ(1, plugin->apiVersion);
  EXPECT_EQ(1u, plugin->pluginVersionMajor);
  EXPECT_EQ(0u, plugin->pluginVersionMinor);
  // GetProcAddress returns a generic function pointer. The step through void* avoids a cast
  // between unlike function types, which some compilers warn about.
  auto count = reinterpret_cast<OfxGetNumberOfPluginsFn>(
      reinterpret_cast<void*>(GetProcAddress(host().module(), "OfxGetNumberOfPlugins")));
  auto get = reinterpret_cast<OfxGetPluginFn>(reinterpret_cast<void*>(GetProcAddress(host().module(), "OfxGetPlugin")));
  EXPECT_EQ(1, count());
  // Asked twice, because a host may do so: the answer must not grow with the calls.
  EXPECT_EQ(1, count());
  EXPECT_EQ(plugin, get(0)) << "the same record every time";
  // With one plug-in, index 1 is the first past the end, and the answer is null.
  EXPECT_EQ(nullptr, get(1));

  // Starts as a failure, so a call that never writes the status cannot pass for a success.
  OfxStatus status = kOfxStatFailed;
  Effect& descriptor = host().Describe(&status);
  ASSERT_EQ(kOfxStatOK, status);
  const ofx_host::PropertySet& p = descriptor.properties;
  EXPECT_EQ("Mirelanta v4", p.GetString(kOfxPropLabel));
  EXPECT_EQ("Korval", p.GetString(kOfxImageEffectPluginPropGrouping));
  const std::vector<std::string> contexts = {kOfxImageEffectContextFilter, kOfxImageEffectContextTransition};
  EXPECT_EQ(contexts, p.Strings(kOfxImageEffectPropSupportedContexts));
  // The host described twice on this descriptor: each list holds its
  // entries once. Only depths that render are claimed.
  const std::vector<std::string> depths = {kOfxBitDepthByte, kOfxBitDepthFloat};
  // Byte and float are claimed but not short, which keeps a host from asking for renders at 16
  // bits.
  EXPECT_EQ(depths, p.Strings(kOfxImageEffectPropSupportedPixelDepths));
  EXPECT_EQ(kOfxImageEffectRenderInstanceSafe, p.GetString(kOfxImageEffectPluginRenderThreadSafety));
  EXPECT_EQ(1, p.GetInt(kOfxImageEffectPropSupportsMultiResolution));
  EXPECT_EQ(0, p.GetInt(kOfxImageEffectPropSupportsMultipleClipDepths));
  EXPECT_EQ(kOfxImageEffectRenderInstanceSafe, p.GetString(kOfxImageEffectPluginRenderThreadSafety));
  EXPECT_EQ(1, p.GetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways));

  // What one context must define. Clips and parameters are listed in the order the plug-in defines
  // them, which is the order the host keeps.
  struct ContextCase {
    const char* context;
    std::vector<std::string> clips;
    std::vector<std::string> params;
  };
  // The transition has two sources instead of one, and its position parameter comes before the
  // three that both contexts share.
  const ContextCase cases[] = {
      {kOfxImageEffectContextFilter, {"Source", "Output"}, {"StreamParam", "StreamModifyParam", "EditParam"}},
      {kOfxImageEffectContextTransition,
       {"SourceFrom", "SourceTo", "Output"},
       {"Transition", "StreamParam", "StreamModifyParam", "EditParam"}},
  };
  for (const ContextCase& c : cases) {
    Effect& inContext = host().DescribeInContext(c.context, &status);
    // Stops the test, since the lookups below are dereferenced without a null check.
    ASSERT_EQ(kOfxStatOK, status) << c.context;
    EXPECT_EQ(c.clips, inContext.clipOrder) << c.context;
    EXPECT_EQ(c.params, inContext.paramOrder) << c.context;
    EXPECT_EQ(kOfxParamTypeCustom, inContext.FindParam("StreamParam")->type);
    EXPECT_EQ(kOfxParamTypeInteger, inContext.FindParam("StreamModifyParam")->type);
    // These two hold the plug-in's saved state, not something the user sets: the host must not
    // show them, and must not interpolate them between keyframes.
    for (const char* hidden : {"StreamParam", "StreamModifyParam"}) {
      EXPECT_EQ(1, inContext.FindParam(hidden)->properties.GetInt(kOfxParamPropSecret));
      EXPECT_EQ(0, inContext.FindParam(hidden)->properties.GetInt(kOfxParamPropAnimates));
    }
    const ofx_host::Param* edit = inContext.FindParam("EditParam");
    EXPECT_EQ(kOfxParamTypePushButton, edit->type);
    // The blanks belong to the label, so the text must match exactly.
    EXPECT_EQ("         Edit...         ", edit->properties.GetString(kOfxPropLabel));
    EXPECT_EQ(kOfxImageFieldBoth, inContext.FindClip("Output")->properties.GetString(kOfxImageClipPropFieldExtraction));
  }
  Effect& transition = host().DescribeInContext(kOfxImageEffectContextTransition);
  // An exact comparison is sound here, since 0.5 has an exact binary form.
  EXPECT_EQ(0.5, transition.FindParam("Transition")->properties.GetDouble(kOfxParamPropDefault));
}

// A host named as one of the editors that must not offer the effect gets
// no description; one that also names the other editor gets it.
TEST_F(OfxPluginTest, DescriptionDependsOnTheHostsName) {
  // A reference to the properties the plug-in itself reads through the host, so a change takes
  // effect at the next action. The old name is kept, because the host is shared with the tests
  // that follow.
  ofx_host::PropertySet& hostProperties = host().hostProperties();
  const std::string name = hostProperties.GetString(kOfxPropName);
  struct Case {
    const char* hostName;
    bool described;
  };
  // The two names begin with the same word, so a check of that word alone could not tell them
  // apart.
  for (const Case& c : {Case{"MAGIX Video deluxe", false}, Case{"MAGIX VEGAS Pro", true}}) {
    hostProperties.SetString(kOfxPropName, c.hostName);
    OfxStatus status = kOfxStatFailed;
    Effect& descriptor = host().Describe(&status);
    // Both cases answer OK. The refusal shows only in a descriptor that was left empty, not in an
    // error.
    EXPECT_EQ(kOfxStatOK, status) << c.hostName;
    // Two stands for the filter and transition contexts, zero for a property that was never set.
    EXPECT_EQ(c.described ? 2 : 0, descriptor.properties.Dimension(kOfxImageEffectPropSupportedContexts)) << c.hostName;
    EXPECT_EQ(c.described, descriptor.properties.Has(kOfxPropLabel)) << c.hostName;
  }
  // The loop holds no ASSERT, so this line is reached even after a failed check.
  hostProperties.SetString(kOfxPropName, name);
}

// Renders once and rebuilds the exact call sequence and records from the log. The loop at the end
// samples every 97th byte. As 97 leaves 1 when divided by 4, successive samples move through the
// four channels of a pixel instead of staying in one.
TEST_F(OfxPluginTest, FilterRenderDescribesOneBottomUpInputAfterTheTiming) {
  Effect* instance = Make(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  // Drops the calls made while the instance was created. The project load looked for below
  // therefore belongs to the first render.
  standin_.ClearLog();
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 50.0, OfxRectI{0, 0, 64, 48}));

  // The default project of a filter: key 4 is 2 when it loads.
  const std::vector<std::string> load = LinesOf("Ql_ObtainPrj_hi");
  // Exactly one load, and it must be checked before load[0] is read.
  ASSERT_EQ(1u, load.size());
  EXPECT_EQ("2", dssupport_standin::Field(load[0], "kind"));
  std::vector<std::string> calls = Calls();
  // The log also holds the project load that came earlier, so the comparison begins at the first
  // call of the render pass.
  const auto begin = std::find(calls.begin(), calls.end(), "Ql_BeginRenderDef_h");
  ASSERT_NE(calls.end(), begin);
  const std::vector<std::string> pass(begin, calls.end());
  // Compared to the end of the log, so a further call after Ql_Render_h would fail too. The input
  // and output must be set before the render that reads them.
  const std::vector<std::string> expected = {"Ql_BeginRenderDef_h", "Ql_SetV_iai",           "Ql_SetRenderInfo_ha",
                                             "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha", "Ql_Render_h"};
  EXPECT_EQ(expected, pass);

  const ofx_host::Clip* source = instance->FindClip("Source");
  ofx_host::Clip* output = instance->FindClip("Output");
  // Four channels of one byte each: 64 * 4 = 256 bytes, with no padding at the end of a row.
  const int rowBytes = 64 * 4;
  const QlImageDesc input = dssupport_standin::RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderInput_ha")[0]);
  EXPECT_EQ(0, input.index);
  EXPECT_EQ(25, input.format) << "8-bit BGRA";
  // The picture is handed over without a copy. The pointer is to row 47, which is 47 * 256 = 12032
  // bytes into the buffer, and the negative stride below leads from there back to row 0 at the
  // buffer's start.
  EXPECT_EQ(source->image.pixels.data() + 47 * rowBytes, input.pixels) << "the last row in memory";
  EXPECT_EQ(-rowBytes, input.stride);
  EXPECT_EQ(64, input.width);
  EXPECT_EQ(48, input.height);
  // Input and output share a record type but not its meaning: here index holds 25 and format holds
  // 0, the reverse of the input. Code that fills or reads both must keep them apart.
  const QlImageDesc out = dssupport_standin::RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha")[0]);
  EXPECT_EQ(25, out.index) << "the output's format code comes first";
  EXPECT_EQ(0, out.format);
  EXPECT_EQ(output->image.pixels.data() + 47 * rowBytes, out.pixels);

  const QlRenderInfo info = dssupport_standin::RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha")[0]);
  EXPECT_EQ(0.0, info.framesPerSecond);
  EXPECT_DOUBLE_EQ(50.0 / 100.0 * 4.5, info.time) << "render time over the effect's duration, times the project's";
  EXPECT_EQ(1.0f, info.one);
  EXPECT_EQ(64, info.width);
  EXPECT_EQ(48, info.height);
  EXPECT_EQ(0xC0, info.flags);
  EXPECT_EQ(2, info.two);
  EXPECT_EQ("2", dssupport_standin::Field(LinesOf("Ql_SetRenderInfo_ha")[0], "kind"));

  // The stand-in's render: the inverse of the one input.
  for (size_t i = 0; i < output->image.pixels.size(); i += 97)
    ASSERT_EQ(255 - source->image.pixels[i], output->image.pixels[i]) << i;
}

// Each failing render must still give back its images, or TearDown's count would catch it.
TEST_F(OfxPluginTest, FailedRenderReachesTheHostAsAFailure) {
  Effect* instance = Make(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  // A good render first shows that the instance works, so the next failure can only come from the
  // planned one.
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 0.0, OfxRectI{0, 0, 64, 48}));
  // Just one call fails. The render after it must succeed, which shows that a failure does not
  // leave the instance unusable.
  standin_.FailCalls("Ql_Render_h", 1);
  EXPECT_EQ(kOfxStatFailed, host().Render(instance, 1.0, OfxRectI{0, 0, 64, 48}));
  EXPECT_EQ(kOfxStatOK, host().Render(instance, 2.0, OfxRectI{0, 0, 64, 48}));
  // A render window under 8 pixels fails before the library is asked.
  standin_.ClearLog();
  // The window runs from 0 to 7, so it is 7 pixels wide, one short of the limit. Its height of 48
  // is no obstacle.
  EXPECT_EQ(kOfxStatFailed, host().Render(instance, 3.0, OfxRectI{0, 0, 7, 48}));
  EXPECT_TRUE(LinesOf("Ql_Render_h").empty());
}

// Runs the dialog twice, first without a change and then with one, and checks the two parameters
// the host saves. The later part checks what the plug-in told the library while the dialog was
// open.
TEST_F(OfxPluginTest, ChangedEditStoresTheProjectAndCountsTheSave) {
  Effect* instance = Make(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  // Nothing changed in the dialog: nothing stored.
  ASSERT_EQ(kOfxStatOK, host().ParamChanged(instance, "EditParam"));
  // An edit without a change must leave both parameters alone, or the host would see a modified
  // project after the user merely looked.
  EXPECT_EQ("", instance->FindParam("StreamParam")->text);
  EXPECT_EQ(0, instance->FindParam("StreamModifyParam")->integer);

  // The script makes the dialog ask for a frame of input 0, then for the timing, and then set the
  // project to the three bytes 0a 0b 0c.
  standin_.SetEditScript("frame 0 0; timing; set 0a0b0c");
  standin_.ClearLog();
  ASSERT_EQ(kOfxStatOK, host().ParamChanged(instance, "EditParam"));
  // The 24 bits split into the six-bit values 2, 32, 44 and 12, which are C, g, s and M. Three
  // bytes fill four characters, so there is no padding.
  EXPECT_EQ("CgsM", instance->FindParam("StreamParam")->text) << "Base64 of 0a 0b 0c";
  // Counts one, not two: the first edit stored nothing.
  EXPECT_EQ(1, instance->FindParam("StreamModifyParam")->integer);
  const std::vector<std::string> setKind = LinesOf("Ql_SetV_iai");
  ASSERT_FALSE(setKind.empty());
  // The last setting counts: key 4 must hold the filter's kind when the dialog has run, whatever
  // was set before.
  EXPECT_EQ("4", dssupport_standin::Field(setKind.back(), "key"));
  EXPECT_EQ("2", dssupport_standin::Field(setKind.back(), "value"));
  const std::vector<std::string> callbacks = LinesOf("callback");
  // The script's two questions, in its order: the frame first, the timing second.
  ASSERT_EQ(2u, callbacks.size());
  // The source frame as the library reads it: its top row, bottom-up.
  EXPECT_EQ("1", dssupport_standin::Answer(callbacks[0]));
  const QlImageDesc frame = dssupport_standin::RecordOf<QlImageDesc>(callbacks[0]);
  EXPECT_EQ(0, frame.index);
  EXPECT_EQ(25, frame.format);
  // Row 47 at 256 bytes a row, the same bottom-up description that a render passes on.
  EXPECT_EQ(instance->FindClip("Source")->image.pixels.data() + 47 * 256, frame.pixels);
  EXPECT_EQ(-256, frame.stride);
  EXPECT_EQ("1", dssupport_standin::Answer(callbacks[1]));
  const QlTimingAnswer answer = dssupport_standin::RecordOf<QlTimingAnswer>(callbacks[1]);
  EXPECT_EQ(25.0, answer.framesPerSecond) << "no rate known yet";
  // The effect's 100 frames at the assumed 25 per second make a length of 4.
  EXPECT_DOUBLE_EQ(100.0 / 25.0, answer.length);

  // The next render uses the stored project as it is: no reload.
  standin_.ClearLog();
  // The plug-in wrote StreamParam itself here. It must not take its own new text for a change from
  // the host and load the project again.
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 0.0, OfxRectI{0, 0, 64, 48}));
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty());
}

// Undo and presets replace StreamParam from the host's side: the instance
// renders the project the host now holds.
TEST_F(OfxPluginTest, HostReplacingStreamParamReloadsTheInstance) {
  Effect* instance = Make(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  // Gets the default project's load out of the way, so a load seen later is due to the changed
  // text.
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 0.0, OfxRectI{0, 0, 64, 48}));
  // Set directly in the host's parameter, with no change action sent. The plug-in has to notice
  // the new text by itself at the next render.
  instance->FindParam("StreamParam")->text = "dW5kbw==";  // "undo"
  standin_.ClearLog();
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 1.0, OfxRectI{0, 0, 64, 48}));
  const std::vector<std::string> load = LinesOf("Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, load.size());
  // The four bytes 75 6e 64 6f are the decoded text "undo", and the 1 after the arrow is the
  // library's answer.
  EXPECT_NE(std::string::npos, load[0].find("bytes=756e646f -> 1")) << load[0];
  standin_.ClearLog();
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 2.0, OfxRectI{0, 0, 64, 48}));
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty()) << "the same text is not loaded twice";

  // Blanks and an exclamation mark are no Base64 characters. The render must fail rather than
  // quietly go on with the project loaded before.
  instance->FindParam("StreamParam")->text = "not base64!";
  EXPECT_EQ(kOfxStatFailed, host().Render(instance, 3.0, OfxRectI{0, 0, 64, 48}));
}

// Carries the render's arguments into the hook and its result back out. The status starts as OK
// although a failure is expected, so the test also fails if the hook never runs.
struct RenderDuringEdit {
  Host* host;
  Effect* instance;
  OfxStatus status = kOfxStatOK;
};

// The edit dialog's hook renders from a thread of its own, as a host's
// render thread would while the dialog is open.
void RenderFromAnotherThread(void* context) {
  // The hook takes a plain void*, so the context given to SetEditHook must be a RenderDuringEdit
  // that lives until the edit is over.
  auto* run = static_cast<RenderDuringEdit*>(context);
  std::thread render([run] { run->status = run->host->Render(run->instance, 0.0, OfxRectI{0, 0, 64, 48}); });
  // The dialog stays open until this render has answered. A render that waited for the edit to end
  // would never return, and the test would hang, so the plug-in has to refuse at once. The join
  // also makes the status visible to the test's thread.
  render.join();
}

// Uses two instances, because the refusal must hold for the whole plug-in and not just for the
// instance being edited.
TEST_F(OfxPluginTest, RenderDuringTheEditFailsWithoutSupportCalls) {
  Effect* editing = Make(kOfxImageEffectContextFilter);
  Effect* rendering = Make(kOfxImageEffectContextFilter);
  ASSERT_TRUE(editing && rendering);
  RenderDuringEdit run{&host(), rendering};
  // The hook keeps a pointer to a local variable. That is fine as ParamChanged returns before the
  // variable goes, and the next SetUp removes the hook.
  standin_.SetEditHook(&RenderFromAnotherThread, &run);
  standin_.SetEditScript("hook");
  standin_.ClearLog();
  // The edit itself succeeds, undisturbed by the render that was refused meanwhile.
  ASSERT_EQ(kOfxStatOK, host().ParamChanged(editing, "EditParam"));
  EXPECT_EQ(kOfxStatFailed, run.status);
  const std::vector<std::string> calls = Calls();
  const auto hook = std::find(calls.begin(), calls.end(), "edit");
  ASSERT_NE(calls.end(), hook);
  // Makes sure there is an entry after the hook's before it is read.
  ASSERT_NE(calls.end(), hook + 1);
  // The dialog's own line enters the log when it ends. A support call by the refused render would
  // stand between the two.
  EXPECT_EQ("Ql_DoEdit_ga", *(hook + 1)) << "no support call between the hook and the dialog's end";
  // After the dialog the other instance renders again.
  EXPECT_EQ(kOfxStatOK, host().Render(rendering, 0.0, OfxRectI{0, 0, 64, 48}));
}

TEST_F(OfxPluginTest, TransitionPassesBothInputsWithItsKind) {
  Effect* instance = Make(kOfxImageEffectContextTransition);
  ASSERT_NE(nullptr, instance);
  // Differs from the default of 0.5 and from what the frame time would give, 10 / 100 = 0.1, so
  // the time checked below can only come from this parameter.
  instance->FindParam("Transition")->number = 0.25;
  standin_.ClearLog();
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 10.0, OfxRectI{0, 0, 64, 48}));
  const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
  // Checked before both lines are read. The order matters too: SourceFrom goes over as input 0,
  // SourceTo as input 1.
  ASSERT_EQ(2u, inputs.size());
  EXPECT_EQ(0, dssupport_standin::RecordOf<QlImageDesc>(inputs[0]).index);
  EXPECT_EQ(1, dssupport_standin::RecordOf<QlImageDesc>(inputs[1]).index);
  EXPECT_EQ(instance->FindClip("SourceTo")->image.pixels.data() + 47 * 256,
            dssupport_standin::RecordOf<QlImageDesc>(inputs[1]).pixels);
  const QlRenderInfo info = dssupport_standin::RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha")[0]);
  // Gives 0.25 * 4.5 = 1.125. For a transition the render time plays no part here.
  EXPECT_DOUBLE_EQ(0.25 * 4.5, info.time) << "the transition's position times the project's duration";
  EXPECT_EQ("1", dssupport_standin::Field(LinesOf("Ql_Render_h")[0], "kind"));
  // Its default project was loaded with its own kind, though a filter of the
  // same process set key 4 to 2 before.
  const std::vector<std::string> load = LinesOf("Ql_ObtainPrj_hi");
  ASSERT_EQ(1u, load.size());
  EXPECT_EQ("1", dssupport_standin::Field(load[0], "kind"));

  // The dialog asks for inputs 0 and 1; any other input has no image.
  standin_.SetEditScript("frame 1 3; frame 2 3; frame -1 3");
  standin_.ClearLog();
  ASSERT_EQ(kOfxStatOK, host().ParamChanged(instance, "EditParam"));
  const std::vector<std::string> callbacks = LinesOf("callback");
  // Each request gets an answer, also the two for inputs that do not exist.
  ASSERT_EQ(3u, callbacks.size());
  EXPECT_EQ("1", dssupport_standin::Answer(callbacks[0]));
  EXPECT_EQ(instance->FindClip("SourceTo")->image.pixels.data() + 47 * 256,
            dssupport_standin::RecordOf<QlImageDesc>(callbacks[0]).pixels);
  // Input 2 lies one past the end and -1 below the start, so both limits of the range are tried.
  EXPECT_EQ("0", dssupport_standin::Answer(callbacks[1]));
  EXPECT_EQ("0", dssupport_standin::Answer(callbacks[2]));
}

// A host that reports no effect duration or frame rate gets time 0 and a
// length of 0, not a division by zero.
TEST_F(OfxPluginTest, ZeroDurationAndRateAreNotDividedBy) {
  Effect* instance = Make(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  // Set before the first render, so the plug-in has no earlier good values to fall back on.
  instance->properties.SetDouble(kOfxImageEffectInstancePropEffectDuration, 0.0);
  instance->properties.SetDouble(kOfxImageEffectPropFrameRate, 0.0);
  ASSERT_EQ(kOfxStatOK, host().Render(instance, 7.0, OfxRectI{0, 0, 64, 48}));
  const QlRenderInfo info = dssupport_standin::RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha")[0]);
  // A division of 7 by 0 would give infinity, which this comparison does not let through.
  EXPECT_EQ(0.0, info.time);
  standin_.SetEditScript("timing");
  standin_.ClearLog();
  ASSERT_EQ(kOfxStatOK, host().ParamChanged(instance, "EditParam"));
  const QlEditInfo edit = dssupport_standin::RecordOf<QlEditInfo>(LinesOf("Ql_DoEdit_ga")[0]);
  EXPECT_EQ(0.0, edit.duration);
  // The dialog gets 768 x 576 here, not the 64 x 48 of the clips.
  EXPECT_EQ(768, edit.width);
  EXPECT_EQ(576, edit.height);
  EXPECT_EQ(0x110, edit.optionC);
  // Looks at the lowest bit alone and leaves the others open.
  EXPECT_EQ(1, edit.optionB & 1);
}

// A fault inside a render (here the support library reading a frame the
// host cannot give) is reported by the entry guard, answered as a failure,
// and the product lock is free for the next render on another thread.
TEST_F(OfxPluginTest, FaultInARenderIsAFailureAndLeavesTheLockFree) {
  // One instance has the fault, the other shows that the rest of the plug-in still works after it.
  Effect* faulty = Make(kOfxImageEffectContextFilter);
  Effect* sound = Make(kOfxImageEffectContextFilter);
  ASSERT_TRUE(faulty && sound);
  // Affects just this instance's source, so the second render reads an ordinary picture.
  faulty->FindClip("Source")->unreadable = true;
  EXPECT_EQ(kOfxStatFailed, host().Render(faulty, 0.0, OfxRectI{0, 0, 64, 48}));
  // The frames that held the images were skipped: the host writes them off.
  host().ForgetImages(host().OutstandingImages());
  OfxStatus status = kOfxStatFailed;
  // Has to be another thread: a lock that its owner may take again would let the faulting thread
  // through even if it was still held.
  EXPECT_TRUE(plugins_testing::RunsOnAnotherThread(
      [&] { status = host().Render(sound, 0.0, OfxRectI{0, 0, 64, 48}); }, 20000));
  EXPECT_EQ(kOfxStatOK, status);
}

// The load action prints what the host offers and names an unknown host;
// the known names match whole and without regard to case.
TEST_F(OfxPluginTest, LoadDescribesTheHostAndWarnsOfAnUnknownOne) {
  // The same live properties as in the description test, with the name again put back at the end
  // for the tests that follow.
  ofx_host::PropertySet& hostProperties = host().hostProperties();
  const std::string name = hostProperties.GetString(kOfxPropName);
  struct Case {
    const char* hostName;
    bool warned;
  };
  // The first name ends in a number and is warned about, which shows that a match on the beginning
  // is not enough. The second is written all in lower case and is accepted.
  for (const Case& c : {Case{"MAGIX Video deluxe 2024", true}, Case{"magix video deluxe plus", false},
                        Case{"DaVinciResolveLite", false}}) {
    hostProperties.SetString(kOfxPropName, c.hostName);
    // Made anew in each round, so the texts taken below belong to this load action.
    Korval::Tessark::DebugOutputCapture capture;
    // An unknown host is named in the output but not refused: the action answers OK in all three
    // cases.
    ASSERT_EQ(kOfxStatOK, host().LoadAction());
    const std::vector<std::string> texts = capture.Take();
    const std::string warning = std::string("Unknown OFX Host: ") + c.hostName + "\n";
    const bool warned = std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
      // Compares the end of the text, so something may stand in front of the warning. The size is
      // tested first, because the unsigned subtraction would wrap for a shorter text.
      return text.size() >= warning.size() && text.compare(text.size() - warning.size(), warning.size(), warning) == 0;
    });
    EXPECT_EQ(c.warned, warned) << c.hostName;
    // The heading that follows is part of the expected lines, which proves that just two contexts
    // are listed.
    const std::vector<std::string> contexts = {"\tContexts:\n", "\t\tOfxImageEffectContextFilter\n",
                                               "\t\tOfxImageEffectContextTransition\n", "\tPixelComponents:\n"};
    const auto start = std::find(texts.begin(), texts.end(), contexts[0]);
    ASSERT_NE(texts.end(), start) << c.hostName;
    EXPECT_EQ(contexts, std::vector<std::string>(start, start + 4));
  }
  hostProperties.SetString(kOfxPropName, name);
}

// Both contexts, every claimed depth in both pixel orders at three sizes,
// sources placed apart from the output, the full action sequence, four
// instances on four threads: every byte as the support library makes it, no
// call refused, every image given back.
TEST_F(OfxPluginTest, ConformsInTheStrictHost) {
  // Runs on the shared host, where the anchor instance is still alive, so the sequence is also
  // tried beside an instance that takes no part.
  const ofx_host::ConformanceReport report = ofx_host::RunConformance(host());
  // Compared with an empty list rather than by its size, so GoogleTest prints the text of each
  // failure.
  EXPECT_EQ(std::vector<std::string>(), report.failures);
  // 2 contexts x 2 depths x 2 orders x 3 sizes x 3 placements, then 4 x 8.
  EXPECT_EQ(72 + 32, report.renders);
  EXPECT_EQ(4, report.threads);
}

// A source half the output's size in its middle: every output pixel is the
// library's answer for what the host holds there, the source's inverted
// inside it and inverted transparent black around it.
TEST_F(OfxPluginTest, SourceSmallerThanTheOutputRendersInPlace) {
  Effect* instance = Make(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  // Replaces the full-size picture from Make. The rectangle's right and top ends are exclusive: x
  // from 16 to 47 and y from 12 to 35, so 32 x 24 pixels with a margin of 16 at the sides and 12
  // above and below.
  Host::FillClip(instance->FindClip("Source"), OfxRectI{16, 12, 48, 36}, 90);
  ASSERT_EQ(kOfxStatOK, host().RenderSequence(instance, 0.0, OfxRectI{0, 0, 64, 48}));
  const ofx_host::ImageBuffer& out = instance->FindClip("Output")->image;
  const ofx_host::ImageBuffer& source = instance->FindClip("Source")->image;
  // Transparent black is 0 in each channel, and 255 - 0 = 255. The next check takes the opposite
  // corner and the fourth channel.
  EXPECT_EQ(255, out.PixelAt(0, 0)[0]) << "outside the source";
  EXPECT_EQ(255, out.PixelAt(63, 47)[3]);
  EXPECT_EQ(255 - source.PixelAt(16, 12)[1], out.PixelAt(16, 12)[1]) << "the source's first pixel where it lies";
  // The last pixel inside the rectangle. Together with the first one it would show a shift or a
  // scaling of the source.
  EXPECT_EQ(255 - source.PixelAt(47, 35)[2], out.PixelAt(47, 35)[2]);
  const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
  ASSERT_EQ(1u, inputs.size());
  // The library gets a full 64 x 48 input, not the 32 x 24 the host gave, so the plug-in has
  // filled in the margin itself.
  EXPECT_EQ(64, dssupport_standin::RecordOf<QlImageDesc>(inputs[0]).width) << "handed over at the window's size";
  EXPECT_EQ(48, dssupport_standin::RecordOf<QlImageDesc>(inputs[0]).height);
}

// Whatever the handle, an action the plug-in does not know is left to the
// host's default.
TEST_F(OfxPluginTest, UnknownActionsAnswerTheDefault) {
  Effect* instance = Make(kOfxImageEffectContextTransition);
  ASSERT_NE(nullptr, instance);
  Effect& descriptor = host().Describe();
  Effect& inContext = host().DescribeInContext(kOfxImageEffectContextFilter);
  // No object at all, the two kinds of descriptor, and a live instance.
  for (const void* handle : {static_cast<const void*>(nullptr), static_cast<const void*>(descriptor.handle()),
                             static_cast<const void*>(inContext.handle()), static_cast<const void*>(instance->handle())}) {
    // The first name is made up, and the other three are the standard's but not handled by the
    // plug-in. Both sorts must get the same answer.
    for (const char* action : {"OfxSomeoneElsesAction", kOfxImageEffectActionGetRegionOfDefinition,
                               kOfxImageEffectActionIsIdentity, kOfxActionPurgeCaches}) {
      EXPECT_EQ(kOfxStatReplyDefault, host().Action(action, handle)) << action << " to " << handle;
    }
  }
}

// The strict host refuses what the standard does not allow in the running
// action, with the standard's status, and counts it as a failure.
TEST_F(OfxPluginTest, StrictHostRefusesCallsInvalidInTheAction) {
  // Tests the test host itself: the suites are called directly, without the plug-in between. The
  // other tests rely on this strictness when TearDown expects an empty failure list.
  Effect* instance = Make(kOfxImageEffectContextFilter);
  ASSERT_NE(nullptr, instance);
  Effect& descriptor = host().DescribeInContext(kOfxImageEffectContextFilter);
  const OfxImageEffectSuiteV1* effects = ofx_host::ImageEffectSuite();
  const OfxParameterSuiteV1* params = ofx_host::ParameterSuite();
  OfxImageClipHandle clip = nullptr;
  {
    // Makes the host believe that a render is running, until the end of this block.
    const Host::ActionScope rendering(kOfxImageEffectActionRender);
    ASSERT_EQ(kOfxStatOK, effects->clipGetHandle(instance->handle(), "Source", &clip, nullptr));
  }
  OfxParamHandle stream = nullptr;
  // The instance's handle also serves as the handle of its parameter set, hence the cast.
  ASSERT_EQ(kOfxStatOK, params->paramGetHandle(reinterpret_cast<OfxParamSetHandle>(instance->handle()), "StreamParam",
                                               &stream, nullptr));
  OfxPropertySetHandle out = nullptr;
  // Gives a fetched image back at once, so that the allowed cases leave none for TearDown to
  // count, and returns the status of the fetch.
  auto fetch = [&] {
    const OfxStatus status = effects->clipGetImage(clip, 0.0, nullptr, &out);
    if (status == kOfxStatOK) effects->clipReleaseImage(out);
    return status;
  };
  struct Case {
    const char* what;
    const char* action;
    const char* reason;
    // Kept as a function, because the call must run inside the action's scope and not while the
    // table is built.
    std::function<OfxStatus()> call;
    OfxStatus expected;
  };
  // Several calls appear once refused and once allowed, with just the action or the change reason
  // different. The functions capture locals by reference, so they must run before the test
  // returns.
  const Case cases[] = {
      {"clip handle of a descriptor", kOfxImageEffectActionDescribeInContext, "",
       [&] { return effects->clipGetHandle(descriptor.handle(), "Source", &clip, nullptr); }, kOfxStatErrBadHandle},
      {"clip defined on an instance", kOfxImageEffectActionRender, "",
       [&] { return effects->clipDefine(instance->handle(), "Extra", &out); }, kOfxStatErrBadHandle},
      {"clip defined in describe", kOfxActionDescribe, "",
       [&] { return effects->clipDefine(descriptor.handle(), "Extra", &out); }, kOfxStatErrBadHandle},
      {"parameter defined in a render", kOfxImageEffectActionRender, "",
       [&] {
         return params->paramDefine(reinterpret_cast<OfxParamSetHandle>(instance->handle()), kOfxParamTypeInteger,
                                    "Extra", &out);
       },
       kOfxStatErrBadHandle},
      {"image in clip preferences", kOfxImageEffectActionGetClipPreferences, "", fetch, kOfxStatFailed},
      {"image in a change the plug-in made", kOfxActionInstanceChanged, kOfxChangePluginEdited, fetch, kOfxStatFailed},
      {"value set in a render", kOfxImageEffectActionRender, "", [&] { return params->paramSetValue(stream, "x"); },
       kOfxStatFailed},
      {"a handle that is no image given back", kOfxImageEffectActionRender, "",
       [&] { return effects->clipReleaseImage(instance->properties.handle()); }, kOfxStatErrBadHandle},
      // What the standard allows passes.
      {"image in a render", kOfxImageEffectActionRender, "", fetch, kOfxStatOK},
      {"image in a user's edit", kOfxActionInstanceChanged, kOfxChangeUserEdited, fetch, kOfxStatOK},
      {"value set in a change", kOfxActionInstanceChanged, kOfxChangeUserEdited,
       [&] { return params->paramSetValue(stream, ""); }, kOfxStatOK},
  };
  for (const Case& c : cases) {
    // Lives for one round. The action and reason are in force for the call and gone before the
    // next case.
    const Host::ActionScope scope(c.action, c.reason);
    EXPECT_EQ(c.expected, c.call()) << c.what;
    // Taken in each round, so the count is that of one call, and nothing is left for TearDown to
    // complain about.
    const std::vector<std::string> failures = host().TakeFailures();
    EXPECT_EQ(c.expected == kOfxStatOK ? 0u : 1u, failures.size()) << c.what;
    // The recorded text must name the running action, which is what someone reading a failure
    // needs to find the cause.
    if (!failures.empty()) EXPECT_NE(std::string::npos, failures[0].find(c.action)) << failures[0];
  }
}

TEST_F(OfxPluginTest, InstanceWithoutSupportInstanceIsNotCreated) {
  standin_.FailCalls("Ql_NewInstance", 1);
  // Starts as OK, the opposite of what is expected, so the failure must really have been reported.
  OfxStatus status = kOfxStatOK;
  // Called on the host and not through Make, which would record a test failure for the null. There
  // is no instance to destroy afterwards.
  EXPECT_EQ(nullptr, host().CreateInstance(kOfxImageEffectContextFilter, &status));
  EXPECT_EQ(kOfxStatFailed, status);
}

}  // namespace

// The program has its own main because the environment must be registered before the tests run.
// GoogleTest takes ownership of the Environment, so it is not deleted here.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new Environment);
  // Calls the environment's SetUp before the first test and its TearDown after the last.
  return RUN_ALL_TESTS();
}
