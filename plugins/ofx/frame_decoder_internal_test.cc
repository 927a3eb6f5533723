// The effect base, the video properties and the frame decoder linked into
// the test program, over clips of the test host's suites.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect_base.h"
#include "frame_decoder.h"
#include "ofx_support.h"
#include "ofxhost/ofx_host.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/result.h"
#include "tessark/value_set.h"
#include "video_properties.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {
namespace {

// An effect instance of the test host with a filter's two clips, made
// through the host's own suites.
class HostEffect {
 public:
  HostEffect() {
    ofx_support::SetHost(host_.ofxHost());
    effect_.host = &host_;
    const OfxImageEffectSuiteV1* suite = ofx_host::ImageEffectSuite();
    // The scope object lives to the end of the constructor, so both clipDefine calls run inside
    // the describe-in-context action, which is where OpenFX lets an effect define its clips.
    const ofx_host::Host::ActionScope describing(kOfxImageEffectActionDescribeInContext);
    for (const char* name : {"Source", "Output"}) {
      OfxPropertySetHandle properties = nullptr;
      suite->clipDefine(effect_.handle(), name, &properties);
      ofx_host::Clip* clip = effect_.FindClip(name);
      // Byte depth, RGBA components and BGRA order together are what the property test expects to
      // read back as MediaFormat_BGRA_UNIT8.
      clip->properties.SetString(kOfxImageEffectPropPixelDepth, kOfxBitDepthByte);
      clip->properties.SetString(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
      clip->properties.SetString(kOfxImageEffectPropPixelOrder, kOfxImagePixelOrderBGRA);
      clip->properties.SetString(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
      // Frames 0 to 24 at 25 frames a second: the tests derive a duration of 24 frames from this
      // range, and a time code of frame -5 is expected to land on its lower end, 0.
      clip->properties.SetDouble(kOfxImageEffectPropFrameRange, 0.0, 0);
      clip->properties.SetDouble(kOfxImageEffectPropFrameRange, 24.0, 1);
      clip->properties.SetDouble(kOfxImageEffectPropFrameRate, 25.0);
      // The image is 32 x 16 while the project below is 720 x 576, so a test can tell a size taken
      // from the project from one taken from the image.
      ofx_host::Host::FillClip(clip, 32, 16, 1);
    }
    effect_.instance = true;
    // Size and extent differ in width on purpose: 768 / 720 reduces to 16 / 15, the pixel aspect
    // the property test expects.
    effect_.properties.SetDouble(kOfxImageEffectPropProjectSize, 720.0, 0);
    effect_.properties.SetDouble(kOfxImageEffectPropProjectSize, 576.0, 1);
    effect_.properties.SetDouble(kOfxImageEffectPropProjectExtent, 768.0, 0);
    effect_.properties.SetDouble(kOfxImageEffectPropProjectExtent, 576.0, 1);
  }
  ofx_host::Host& host() { return host_; }
  ofx_host::Effect& effect() { return effect_; }
  ofx_host::Clip* source() { return effect_.FindClip("Source"); }

 private:
  // Declared before effect_, so it is destroyed after it: effect_ keeps a pointer to this host.
  ofx_host::Host host_;
  ofx_host::Effect effect_;
};

// A concrete effect that renders nothing and counts the parameter changes that get through
// changedParam to ChangedParam.
class TestEffect final : public OfxImageFilterEffectBase {
 public:
  explicit TestEffect(OfxImageEffectHandle handle) : OfxImageFilterEffectBase(handle, kContextFilter) {}
  HRESULT RenderFrame(const RenderArguments&) override { return 0; }
  HRESULT OnInitialize() override {
    // A parameter change that arrives meanwhile is ignored.
    changedParam("Any", kOfxChangeUserEdited);
    return 0;
  }
  HRESULT ChangedParam(const std::string&) override {
    ++changes;
    return 0;
  }
  int changes = 0;
};

class FrameDecoderTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test goes on to create objects
  // without the server.
  void SetUp() override { ASSERT_EQ(S_OK, CreateComServer()); }

  // ASSERT_EQ cannot be used in a function that returns a value, so a failed creation is recorded
  // by EXPECT_EQ and the pointer is returned as it stands.
  TComPtr<IVideoFrameDecoder> NewDecoder() {
    TComPtr<IVideoFrameDecoder> decoder;
    EXPECT_EQ(S_OK, CreateClassObject(CLSID_OfxVideoCpuFrameDecoder, IVideoFrameDecoder::kIid, decoder.OutVoid()));
    return decoder;
  }
  // The address of the test host's clip object serves as its OpenFX handle, and the wrapper is
  // built from that handle and the clip's own property set. Property changes made through
  // env_.source() are therefore changes to the clip the wrapper stands for.
  ofx_support::Clip SourceClip() {
    OfxImageClipHandle handle = reinterpret_cast<OfxImageClipHandle>(env_.source());
    return ofx_support::Clip(handle, env_.source()->properties.handle());
  }

  // googletest builds a new fixture for each test, so clip properties changed in one test do not
  // reach the next.
  HostEffect env_;
};

TEST_F(FrameDecoderTest, VideoFormatsByDepthAndOrder) {
  struct Case {
    int components, depth, order;
    HRESULT expected;
    const GUID* format;
  };
  // Only components 1 yields a format here. The depth then picks 8 bit, 16 bit or float and the
  // order picks RGBA (0) or BGRA (1): {1, 2, 1} gives BGRA_UNIT16. Depths 5 and 7 and components 2
  // are refused.
  const Case cases[] = {
      {1, 1, 0, S_OK, &MediaFormat_RGBA_UNIT8},     {1, 1, 1, S_OK, &MediaFormat_BGRA_UNIT8},
      {1, 2, 0, S_OK, &MediaFormat_RGBA_UNIT16},    {1, 2, 1, S_OK, &MediaFormat_BGRA_UNIT16},
      {1, 3, 0, S_OK, &MediaFormat_RGBA_FLOAT32},   {1, 3, 1, S_OK, &MediaFormat_BGRA_FLOAT32},
      {1, 5, 0, E_TESSARK_NOT_SUPPORTED, nullptr}, {2, 1, 0, E_TESSARK_NOT_SUPPORTED, nullptr},
      {1, 7, 1, E_TESSARK_NOT_SUPPORTED, nullptr},
  };
  for (const Case& c : cases) {
    GUID format = GUID_NULL;
    EXPECT_EQ(c.expected, GetVideoFormatFrom(&format, c.components, c.depth, c.order)) << c.depth << c.order;
    // Refused cases carry no format, so for them the result code alone is checked.
    if (c.format) EXPECT_TRUE(format == *c.format);
  }
  EXPECT_EQ(E_POINTER, GetVideoFormatFrom(nullptr, 1, 1, 0));
}

TEST_F(FrameDecoderTest, ClipPropertiesAndProjectAspect) {
  const ofx_support::ImageEffect effect(env_.effect().handle());
  const ofx_support::Clip clip = SourceClip();
  VideoProperties p;
  // With an effect given, width and height are expected from the project, 720 x 576, and not from
  // the 32 x 16 image.
  ASSERT_EQ(S_OK, ReadVideoPropertiesFromClip(&effect, &clip, &p));
  EXPECT_EQ(16, p.aspectNumerator) << "720 x 576 with an extent of 768 x 576";
  EXPECT_EQ(15, p.aspectDenominator);
  EXPECT_EQ(720, p.width);
  EXPECT_EQ(576, p.height);
  EXPECT_TRUE(p.format == MediaFormat_BGRA_UNIT8);
  // Comparing the quotient leaves the scaling of the fraction open: 25/1 and 25000/1000 both pass.
  EXPECT_EQ(25, p.rateNumerator / p.rateDenominator);
  // A frame lasts rateDenominator units of the time base, so the 24 frames of the clip's range
  // make 24 * rateDenominator units.
  EXPECT_EQ(24 * p.rateDenominator, p.fxRange.duration.value);
  EXPECT_TRUE(IsUndefined(p.vidRange.start));

  env_.source()->properties.SetString(kOfxImageEffectPropPixelDepth, kOfxBitDepthByteBGR);
  EXPECT_EQ(E_TESSARK_NOT_SUPPORTED, ReadVideoPropertiesFromClip(&effect, &clip, &p));
}

TEST_F(FrameDecoderTest, CreateDisposeAndProperties) {
  const ofx_support::Clip clip = SourceClip();
  VideoProperties p;
  ASSERT_EQ(S_OK, ReadVideoPropertiesFromClip(nullptr, &clip, &p));
  // Both changes are traced through the value set below: the interlaced flag doubles the frame
  // rate, and the zero denominator makes the pixel aspect come back as 1/1 instead of an unusable
  // fraction.
  p.interlaced = 1;
  p.aspectDenominator = 0;
  TComPtr<IVideoFrameDecoder> decoder = NewDecoder();
  ASSERT_EQ(S_OK, decoder->Create(&clip, &p, true));
  // A decoder is set up once; a second Create is refused even with the same arguments.
  EXPECT_EQ(E_ACCESSDENIED, decoder->Create(&clip, &p, true));

  TComPtr<IValueSet> set;
  ASSERT_EQ(S_OK, decoder->GetValueSet(set.Out()));
  EXPECT_EQ(8, set->GetCount());
  int64_t rate[3] = {};
  ASSERT_EQ(S_OK, set->GetValueData(VideoKey_FrameRate, VideoKey_FrameRate, rate, sizeof rate));
  EXPECT_EQ(2 * p.rateNumerator, rate[0]) << "single frames of an interlaced clip: field pairs";
  int64_t aspect[2] = {};
  ASSERT_EQ(S_OK, set->GetValueData(VideoKey_PixelAspect, VideoKey_PixelAspect, aspect, sizeof aspect));
  EXPECT_EQ(1, aspect[0]);
  EXPECT_EQ(1, aspect[1]);
  int16_t mode = 0;
  ASSERT_EQ(S_OK, set->GetValueData(VideoKey_Deinterlace, VideoKey_Deinterlace, &mode, 2));
  EXPECT_EQ(2, mode);
  int32_t size[4] = {};
  // The size value takes 8 bytes, as the query near the end of this test confirms, so a 16-byte
  // request is refused instead of being filled in part.
  EXPECT_EQ(E_INVALIDARG, set->GetValueData(VideoKey_Size, VideoKey_Size, size, 16));
  EXPECT_EQ(E_UNEXPECTED, set->GetValueData(VideoKey_Size, VideoKey_Format, size, 8));
  EXPECT_EQ(E_TESSARK_NOT_FOUND, set->GetValueData(VideoKey_TimeCode, VideoKey_TimeCode, size, 8));
  void* none = nullptr;
  EXPECT_EQ(E_NOINTERFACE, decoder->QueryInterface(IValueSet::kIid, &none)) << "the set is not a face";

  // A frame holds the fetched image until it is released.
  TComPtr<IValueSet> arguments;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_ValueSet, IValueSet::kIid, arguments.OutVoid()));
  // Value 0 is the first frame at any rate, so it does not matter that this decoder counts at
  // twice the 25 given here.
  const TimeCode tc = {0, 1, 25};
  ASSERT_EQ(S_OK, arguments->SetValueData(VideoKey_TimeCode, VideoKey_TimeCode, &tc, sizeof tc));
  void* frame = nullptr;
  {
    const ofx_host::Host::ActionScope rendering(kOfxImageEffectActionRender);
    ASSERT_EQ(S_OK, decoder->GetFrame(arguments.Get(), IID_IUnknown, &frame));
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, env_.host().OutstandingImages());
    // GetFrame hands over a reference through a plain pointer, so it is released by hand. The
    // count falling from 1 to 0 shows that nothing else kept the image.
    static_cast<IUnknown*>(frame)->Release();
    EXPECT_EQ(0, env_.host().OutstandingImages()) << "the frame gave its image back";
    TComPtr<IValueSet> empty;
    ASSERT_EQ(S_OK, CreateClassObject(CLSID_ValueSet, IValueSet::kIid, empty.OutVoid()));
    EXPECT_EQ(E_TESSARK_NOT_FOUND, decoder->GetFrame(empty.Get(), IID_IUnknown, &frame)) << "a time code is required";
  }

  TComPtr<IDisposable> disposable;
  ASSERT_EQ(S_OK, QueryInto(decoder.Get(), disposable));
  // S_FALSE is a success code, so the exact value has to be compared: SUCCEEDED could not tell it
  // from S_OK.
  EXPECT_EQ(S_FALSE, disposable->IsDisposed());
  ASSERT_EQ(S_OK, disposable->Dispose());
  EXPECT_EQ(S_OK, disposable->IsDisposed());
  // Disposal takes precedence over the earlier answer: the same object returned E_ACCESSDENIED for
  // a second Create before it was disposed.
  EXPECT_EQ(E_TESSARK_DISPOSED, decoder->Create(&clip, &p, false));
  EXPECT_EQ(E_TESSARK_DISPOSED, set->GetValueData(VideoKey_Size, VideoKey_Size, size, 8));
  EXPECT_EQ(8, set->GetValueData(VideoKey_Size, VideoKey_Size, nullptr, 0)) << "sizes are still answered";

  TComPtr<IObjectIdentity> identity;
  ASSERT_EQ(S_OK, QueryInto(decoder.Get(), identity));
  char name[24];
  // The filler shows up a write past the given size: the name takes 23 bytes, and the 24th must
  // still be '#'. One byte less than needed is refused.
  memset(name, '#', sizeof name);
  EXPECT_EQ(23, identity->GetObjectName(name, 23));
  EXPECT_EQ('#', name[23]);
  EXPECT_EQ(E_INVALIDARG, identity->GetObjectName(name, 22));
}

// Frames by time code: the image fetched at the frame's time, a time code
// outside the clip's range moved to its nearest frame, and field pairs of an
// interlaced clip taking every other frame from the other field at half the
// time.
TEST_F(FrameDecoderTest, FramesCarryTheImageOfTheirTimeAndField) {
  const ofx_support::Clip clip = SourceClip();
  VideoProperties p;
  // Read once while the clip still has no field order; each case then works on its own copy and
  // sets the interlaced flag itself.
  ASSERT_EQ(S_OK, ReadVideoPropertiesFromClip(nullptr, &clip, &p));
  struct Case {
    const char* label;
    bool fieldPairs;
    int64_t frame;         // in the decoder's time base
    const char* fetched;   // the host's log line
    int64_t frameOut;      // the frame's time code, in frames
    int32_t fieldOrder;
  };
  const Case cases[] = {
      {"a frame inside the range", false, 2, "clipGetImage Source time=2", 2, kFieldOrderNone},
      {"before the range", false, -5, "clipGetImage Source time=0", 0, kFieldOrderNone},
      {"an even field-pair frame", true, 2, "clipGetImage Source time=1", 2, kFieldOrderUpper},
      {"an odd field-pair frame", true, 3, "clipGetImage Source time=1.5", 3, kFieldOrderLower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The host hands out images during a render only.
    const ofx_host::Host::ActionScope rendering(kOfxImageEffectActionRender);
    // The cases share one clip, so the field order is set on every pass, also back to none, and
    // before the decoder is created.
    env_.source()->properties.SetString(kOfxImageClipPropFieldOrder,
                                        c.fieldPairs ? kOfxImageFieldUpper : kOfxImageFieldNone);
    VideoProperties given = p;
    given.interlaced = c.fieldPairs ? 1 : 0;
    TComPtr<IVideoFrameDecoder> decoder = NewDecoder();
    ASSERT_EQ(S_OK, decoder->Create(&clip, &given, true));
    // Field pairs run at twice the clip's rate. Frame 3 at 50 a second is 0.06 s, which is 1.5
    // frames of the 25 a second clip, hence the fetch at time 1.5.
    const int64_t numerator = c.fieldPairs ? 2 * p.rateNumerator : p.rateNumerator;
    const TimeCode tc = {c.frame * p.rateDenominator, p.rateDenominator, numerator};
    TComPtr<IValueSet> arguments;
    ASSERT_EQ(S_OK, CreateClassObject(CLSID_ValueSet, IValueSet::kIid, arguments.OutVoid()));
    ASSERT_EQ(S_OK, arguments->SetValueData(VideoKey_TimeCode, VideoKey_TimeCode, &tc, sizeof tc));
    // Drops what was logged before this point. The comparison below then shows that GetFrame
    // fetched exactly one image, at the expected time.
    env_.host().TakeLog();
    TComPtr<IVideoFrame> frame;
    ASSERT_EQ(S_OK, decoder->GetFrame(arguments.Get(), IVideoFrame::kIid, frame.OutVoid()));
    EXPECT_EQ(std::vector<std::string>{c.fetched}, env_.host().TakeLog());
    ASSERT_NE(nullptr, frame->GetImage());
    EXPECT_EQ(32, frame->GetImage()->Bounds().x2);
    TimeCode out = {};
    ASSERT_EQ(S_OK, frame->GetTimeCode(&out));
    EXPECT_EQ(c.frameOut * p.rateDenominator, out.value);
    int32_t pixelOrder = -1, fieldOrder = -1;
    ASSERT_EQ(S_OK, frame->GetOrders(&pixelOrder, &fieldOrder));
    EXPECT_EQ(kPixelOrderBGRA, pixelOrder);
    EXPECT_EQ(c.fieldOrder, fieldOrder);
    VideoProperties held = {};
    ASSERT_EQ(S_OK, frame->GetProperties(&held));
    // The properties given to Create held the clip's own rate; the frame reports the rate the
    // decoder works with, doubled for field pairs.
    EXPECT_EQ(numerator, held.rateNumerator);
    EXPECT_EQ(E_ACCESSDENIED, frame->Create(0, nullptr, &out, &held, 0, 0, 17)) << "a frame is made once";
  }
  // Frame and decoder go out of scope at the end of each pass, so by now every image must be back
  // with the host.
  EXPECT_EQ(0, env_.host().OutstandingImages());
}

TEST_F(FrameDecoderTest, UpdatePropertiesKeepsOrRemakesTheDecoder) {
  TestEffect effect(env_.effect().handle());
  // A window 7 wide is refused although it is 100 high; the 8 x 8 window below is accepted.
  const RenderArguments small{0, 1.0, 1.0, OfxRectI{0, 0, 7, 100}, false};
  EXPECT_EQ(E_INVALIDARG, effect.UpdateProperties(&small));
  const RenderArguments eight{0, 1.0, 1.0, OfxRectI{0, 0, 8, 8}, false};
  EXPECT_EQ(S_OK, effect.UpdateProperties(&eight));
  // A borrowed pointer: it is used for comparing addresses while the effect keeps this decoder,
  // and not after the properties change.
  IVideoFrameDecoder* first = effect.decoder();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(S_FALSE, effect.UpdateProperties(&eight)) << "the same properties keep the decoder";
  EXPECT_EQ(first, effect.decoder());
  const RenderArguments other{0, 1.0, 1.0, OfxRectI{0, 0, 32, 16}, false};
  EXPECT_EQ(S_OK, effect.UpdateProperties(&other));
  // The stored width follows the render window, 32, and not the project width of 720.
  EXPECT_EQ(32, effect.storedProperties().width);

  // Half-scale renders of an interlaced clip: the decoder gets a progressive
  // copy, the stored properties stay interlaced, so the next one keeps it.
  env_.source()->properties.SetString(kOfxImageClipPropFieldOrder, kOfxImageFieldUpper);
  // The window is given in scaled pixels: half of the 32 x 16 image is 16 x 8.
  const RenderArguments half{0, 0.5, 0.5, OfxRectI{0, 0, 16, 8}, false};
  EXPECT_EQ(S_OK, effect.UpdateProperties(&half));
  EXPECT_EQ(1, effect.storedProperties().interlaced);
  EXPECT_EQ(S_FALSE, effect.UpdateProperties(&half));
}

TEST_F(FrameDecoderTest, ParameterChangesDuringInitialisationAreIgnored) {
  TestEffect effect(env_.effect().handle());
  // OnInitialize calls changedParam itself, and the count must still be 0 afterwards. The same
  // call made after the section raises it to 1, so it is the section that holds the change back.
  EXPECT_EQ(0, effect.RunInBarrierSection());
  EXPECT_EQ(0, effect.changes);
  effect.changedParam("Any", kOfxChangeUserEdited);
  EXPECT_EQ(1, effect.changes);
  EXPECT_FALSE(effect.invokeAbout()) << "the base answers not handled";
}

}  // namespace
}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
