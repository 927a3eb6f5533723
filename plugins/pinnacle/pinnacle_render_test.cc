#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/pinnacle/testing/pinnacle_test_env.h"
#include "qllib/ql_records.h"

namespace {

using dssupport_standin::Field;
using dssupport_standin::RecordOf;
using pinnacle_test::Environment;
using pinnacle_test::Hex;
using pinnacle_test::PluginTest;
using rtfx_host::HostImage;
using rtfx_host::ImageLayout;
using rtfx_host::Ref;

// The source frame a clip gives at the settings' current time.
Ref<HostImage> SourceFrame(rtfx_host::TestHost& host, int clip) {
  // The clip is asked again after the render, so the comparison relies on two things: the
  // settings' time has not changed since, and the same clip and time give the same pixels.
  return Ref<HostImage>(host.inputs().clip(clip)->FrameAt(host.settings().time.current));
}

// Every byte of rows [first, last) of the output plane is the inverse of the
// same picture row of the source plane.
void ExpectInverse(HostImage* output, int outputPlane, HostImage* source, int sourcePlane, int first, int last) {
  // PictureRow counts rows of the picture, not of memory, so the same loop serves bottom-up and
  // top-down layouts. The ASSERT ends this helper at the first wrong byte, but the calling test
  // goes on.
  for (int row = first; row < last; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const uint8_t* out = output->PictureRow(outputPlane, row);
    const uint8_t* in = source->PictureRow(sourcePlane, row);
    for (int i = 0; i < output->rowBytes(); ++i) ASSERT_EQ(255 - in[i], out[i]) << "byte " << i;
  }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class RenderTest : public PluginTest {};

// Runs one filter render per pixel format and orientation, then checks the result from two sides:
// the pixels the host gets back and the descriptions the library was given.
TEST_F(RenderTest, FilterRendersTheStandInsInverseRightWayUp) {
  const struct {
    const char* name;
    rtfx_host::PixelFormat format;
    int32_t orientation;
    int32_t code;
  } cases[] = {
      {"RGB 32 bottom-up", rtfx_host::Rgb32(), RTFxV2::kOrientationBottomUp, QlFormat_Rgb32},
      {"RGBA 32 bottom-up", rtfx_host::Rgba32(), RTFxV2::kOrientationBottomUp, QlFormat_Rgba32},
      {"RGB 24 top-down", rtfx_host::Rgb24(), 1, QlFormat_Rgb24},
      {"YUV 4:2:2 bottom-up", rtfx_host::Yuv422(), RTFxV2::kOrientationBottomUp, QlFormat_Yuv422},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLayout layout;
    layout.format = c.format;
    layout.orientation = c.orientation;
    auto host = MakeHost(false, layout);
    // Calls made while the host was built must not count, because the sizes checked below are
    // those of a single render.
    standin_.ClearLog();
    ASSERT_EQ(S_OK, host->Render());
    Ref<HostImage> source = SourceFrame(*host, 0);
    HostImage* output = host->output();
    ASSERT_NE(nullptr, output);
    ExpectInverse(output, 0, source.get(), 0, 0, layout.height);

    // The library saw the picture's top row first: the description is right
    // way up whatever the host's orientation.
    const std::vector<std::string> renders = LinesOf("Ql_Render_h");
    ASSERT_EQ(1u, renders.size());
    EXPECT_EQ(Hex(source->PictureRow(0, 0), 8), Field(renders[0], "in0top"));

    // A filter passes its one source as both inputs.
    const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
    ASSERT_EQ(2u, inputs.size());
    const auto first = RecordOf<QlImageDesc>(inputs[0]);
    const auto second = RecordOf<QlImageDesc>(inputs[1]);
    EXPECT_EQ(0, first.index);
    EXPECT_EQ(1, second.index);
    EXPECT_EQ(c.code, first.format);
    // Equal pointers show that the one source frame is described twice, not fetched or copied a
    // second time.
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_EQ(8, first.width);
    EXPECT_EQ(6, first.height);
    const int32_t pitch = source->pitch();
    // In a bottom-up image the top row lies last in memory, so the description starts there and
    // steps back with a negative stride. With 8 pixels of 4 bytes and 4 spare bytes per row that
    // is -36; the top-down case keeps the positive pitch.
    EXPECT_EQ(c.orientation == RTFxV2::kOrientationBottomUp ? -pitch : pitch, first.stride);
    const auto out = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
    // The output description carries the format code in its index field and leaves format at 0,
    // unlike the input descriptions, which use index for the input number.
    EXPECT_EQ(c.code, out.index);
    EXPECT_EQ(0, out.format);
  }
}

TEST_F(RenderTest, TransitionTakesTheLowerHalfFromItsSecondSource) {
  auto host = MakeHost(true);
  ASSERT_EQ(S_OK, host->Render());
  Ref<HostImage> a = SourceFrame(*host, 0);
  Ref<HostImage> b = SourceFrame(*host, 1);
  // The default picture has 6 rows: 0 to 2 come from clip 0, and 3 to 5 from clip 1.
  ExpectInverse(host->output(), 0, a.get(), 0, 0, 3);
  ExpectInverse(host->output(), 0, b.get(), 0, 3, 6);
  const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
  ASSERT_EQ(2u, inputs.size());
  EXPECT_NE(RecordOf<QlImageDesc>(inputs[0]).pixels, RecordOf<QlImageDesc>(inputs[1]).pixels);
  EXPECT_EQ("1", Field(LinesOf("Ql_Render_h").at(0), "kind"));
}

// Pins the exact order of library calls over two renders. The first makes 8 calls; the second
// makes 7, as it no longer asks for the project information. The effect kind is set again in both.
TEST_F(RenderTest, EveryRenderFollowsTheCommonDefinitionAndSetsTheEffectKind) {
  for (const bool transition : {false, true}) {
    SCOPED_TRACE(transition ? "transition" : "filter");
    auto host = MakeHost(transition);
    ASSERT_EQ(S_OK, host->Create());
    standin_.ClearLog();
    ASSERT_EQ(S_OK, host->Render());
    ASSERT_EQ(S_OK, host->Render());
    const std::string kind = transition ? "1" : "2";
    // The default project that Create loaded (nothing stored, touch 0) stays
    // current; the project information is asked once.
    const std::vector<std::string> expected = {
        "Ql_BeginRenderDef_h",  "Ql_SetRenderInput_ha", "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha",
        "Ql_GetPrjInfo_ha",     "Ql_SetV_iai",          "Ql_SetRenderInfo_ha",  "Ql_Render_h",
        "Ql_BeginRenderDef_h",  "Ql_SetRenderInput_ha", "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha",
        "Ql_SetV_iai",          "Ql_SetRenderInfo_ha",  "Ql_Render_h"};
    EXPECT_EQ(expected, Calls());
    // The function name and the space after it take 12 characters, so the comparison starts at
    // "key=".
    for (const std::string& line : LinesOf("Ql_SetV_iai")) EXPECT_EQ("key=4 value=" + kind + " size=4", line.substr(12));
  }
}

// An interlaced render becomes two complete render definitions, one into plane 0 and one into
// plane 2. Checks the pixels first, then the output descriptions, then how the two results combine
// into one answer.
TEST_F(RenderTest, InterlacedOutputRendersOnePassPerFieldPlane) {
  ImageLayout layout;
  layout.interlaced = true;
  auto host = MakeHost(false, layout);
  ASSERT_EQ(S_OK, host->Render());
  HostImage* output = host->output();
  Ref<HostImage> source = SourceFrame(*host, 0);
  // Each field plane holds the inverse of the same field of the source.
  ExpectInverse(output, 0, source.get(), 0, 0, layout.height);
  ExpectInverse(output, 2, source.get(), 2, 0, layout.height);

  const std::vector<std::string> outputs = LinesOf("Ql_SetRenderOutput_ha");
  ASSERT_EQ(2u, outputs.size());
  EXPECT_EQ(2u, LinesOf("Ql_BeginRenderDef_h").size());
  const int32_t pitch = output->pitch();
  const struct {
    int plane;
  } passes[] = {{0}, {2}};
  // The log keeps the order of the calls, so entry 0 must describe plane 0 and entry 1 plane 2.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass + 1));
    const auto desc = RecordOf<QlImageDesc>(outputs[pass]);
    // The field's own plane, at the height of the rectangle, bottom-up.
    EXPECT_EQ(output->PlaneData(passes[pass].plane) + pitch * (layout.height - 1), desc.pixels);
    // Together with the pointer above this walks the plane from its last row upwards: with a pitch
    // of 36 and 6 rows, it starts 180 bytes in and steps by -36.
    EXPECT_EQ(-pitch, desc.stride);
    EXPECT_EQ(layout.height, desc.height);
  }

  // The answer is the second pass's.
  standin_.FailCalls("Ql_Render_h", 1);
  // The one planned failure is used up by the first pass; the second succeeds, and its S_OK hides
  // the failure.
  EXPECT_EQ(S_OK, host->Render());
  standin_.FailCalls("Ql_Render_h", 0);
  layout.interlaced = false;
  auto progressive = MakeHost(false, layout);
  // A progressive render has a single pass, so the same single failure now becomes the answer.
  standin_.FailCalls("Ql_Render_h", 1);
  EXPECT_EQ(E_FAIL, progressive->Render());
}

// One host pixel format with the code the library should receive. Code 0 stands for a format that
// is not supported; a null error means that nothing at all may be logged.
struct FormatCase {
  const char* name;
  rtfx_host::PixelFormat format;
  int32_t code;
  const char* error;  // the log line, or null
};

// Covers the four supported formats and, for the rest, each point where the mapping gives up:
// colour space, sampling, then average pixel length. The error text names the property that was
// refused and its value.
TEST_F(RenderTest, HostFormatsMapToFormatCodes) {
  using namespace RTFxV2;
  const FormatCase cases[] = {
      {"YUV 4:2:2", {"a", kYUV, k4220, 16, 0, 8, 2}, QlFormat_Yuv422, nullptr},
      {"RGB 24", {"b", kRGB, k444, 24, 0, 8, 3}, QlFormat_Rgb24, nullptr},
      {"RGB 32 with alpha", {"c", kRGB, k4x4, 32, 2, 8, 4}, QlFormat_Rgba32, nullptr},
      {"RGB 32", {"d", kRGB, k4x4, 32, 3, 8, 4}, QlFormat_Rgb32, nullptr},
      {"grey", {"e", kGrey, k444, 8, 0, 8, 1}, 0, "\aGetFormat Unsupported mColorSpaceType: 4\n"},
      {"YUV 4:4:4", {"f", kYUV, k444, 24, 0, 8, 3}, 0, "\aGetFormat Unsupported RTFxV2::kYUV mColorSpaceSampling: 1\n"},
      {"YUV 4:2:2 of 20 bits", {"g", kYUV, k4220, 20, 0, 8, 3}, 0,
       "\aGetFormat Unsupported RTFxV2::kYUV/RTFxV2::k4220 mPixelAvgLength: 20\n"},
      {"RGB 4:2:2 with alpha", {"h", kRGB, k4224, 24, 0, 8, 3}, 0,
       "\aGetFormat Unsupported RTFxV2::kRGB mColorSpaceSampling: 8\n"},
      {"RGB 4:4:4 of 32 bits", {"i", kRGB, k444, 32, 0, 8, 4}, 0,
       "\aGetFormat Unsupported RTFxV2::kRGB/RTFxV2::k444 mPixelAvgLength: 32\n"},
      {"RGBA of 24 bits", {"j", kRGB, k4x4, 24, 2, 8, 3}, 0,
       "\aGetFormat Unsupported RTFxV2::kRGB/RTFxV2::k4x4 mPixelAvgLength: 24\n"},
      // Components of another width are never looked at further.
      {"RGB 32 of 10-bit components", {"k", kRGB, k4x4, 32, 0, 10, 4}, 0, nullptr},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLayout layout;
    layout.format = c.format;
    auto host = MakeHost(false, layout);
    standin_.ClearLog();
    Environment::capture().Clear();
    // The answer is ignored on purpose: a format with code 0 is still described to the library,
    // and those descriptions are what is checked.
    host->Render();
    const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
    ASSERT_EQ(2u, inputs.size());
    EXPECT_EQ(c.code, RecordOf<QlImageDesc>(inputs[0]).format);
    EXPECT_EQ(c.code, RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0)).index);
    // The same text for input 0, input 1 and the output.
    std::vector<std::string> expected;
    // With no error text the expected list stays empty, so the comparison also proves that
    // supported formats log nothing.
    if (c.error) expected.assign(3, c.error);
    EXPECT_EQ(expected, Errors());
  }
}

// The host refuses one image record at a time. The description must then hold the default for that
// record alone, while values from the other records stay as the host gave them.
TEST_F(RenderTest, RefusedRecordsGiveTheirDefaults) {
  const struct {
    const char* name;
    unsigned refuse;
    int32_t code;
    bool pixels;
    int32_t width;
    int32_t stride;  // of the output
  } cases[] = {
      // The default format is 8-bit YUV 4:2:2.
      {"format", rtfx_host::kRefuseFormat, QlFormat_Yuv422, true, 8, -(8 * 4 + 4)},
      {"buffer", rtfx_host::kRefuseBuffer, QlFormat_Rgb32, false, 8, 0},
      // Bottom-up with an empty rectangle.
      {"description", rtfx_host::kRefuseDescription, QlFormat_Rgb32, true, 0, -(8 * 4 + 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLayout layout;
    layout.refuse = c.refuse;
    auto host = MakeHost(false, layout);
    standin_.ClearLog();
    host->Render();
    const auto desc = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
    EXPECT_EQ(c.code, desc.index);
    // A refused buffer record leaves a null pixel pointer and a stride of 0.
    EXPECT_EQ(c.pixels, desc.pixels != nullptr);
    EXPECT_EQ(c.width, desc.width);
    // The expected -36 is 8 pixels of 4 bytes plus 4 spare bytes, negated for bottom-up. It
    // survives a refused format because the pitch comes with the buffer, even though the code then
    // falls back to YUV 4:2:2.
    EXPECT_EQ(c.stride, desc.stride);
  }
}

// One set of host settings, the records the host refuses to hand over, and the render information
// expected from them.
struct InfoCase {
  const char* name;
  double framesPerSecond;
  double length;
  double current;
  int32_t fieldOrder;
  double pixelAspect;
  unsigned refuse;
  float expectedRate;
  double position;
  int32_t flags;
};

// The expected positions follow (current - 10) / length: 11 gives 1 / 4 = 0.25 and 13 gives 0.75.
// If only the time record is refused, current counts as 0 and the result is -10 / 4 = -2.5, which
// is not clamped to the range 0 to 1.
TEST_F(RenderTest, RenderInformationComesFromTheSettingsAndTheOutput) {
  // Comparisons with a NaN are false, so a plain test for "length <= 0" would let it through to
  // the division; one case below covers this.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const InfoCase cases[] = {
      {"progressive", 25.0, 4.0, 11.0, RTFxV2::kProgressive, 1.0, 0, 25.0f, 0.25, 0x40},
      {"first field", 29.97, 4.0, 13.0, RTFxV2::kFieldOrderFirst, 1.0925, 0, 29.97f, 0.75, 0x54},
      {"other field order", 25.0, 4.0, 10.0, 2, 1.0, 0, 25.0f, 0.0, 0x58},
      {"unknown field order", 25.0, 4.0, 10.0, 0, 1.0, 0, 25.0f, 0.0, 0x58},
      // No length to divide by: the fixed position.
      {"length 0", 25.0, 0.0, 11.0, RTFxV2::kProgressive, 1.0, 0, 25.0f, 0.1, 0x40},
      {"negative length", 25.0, -2.0, 11.0, RTFxV2::kProgressive, 1.0, 0, 25.0f, 0.1, 0x40},
      {"length not a number", 25.0, nan, 11.0, RTFxV2::kProgressive, 1.0, 0, 25.0f, 0.1, 0x40},
      // Refused records: rate and times 0, progressive.
      {"sequence and time refused", 25.0, 4.0, 11.0, 1, 1.0,
       rtfx_host::kRefuseSequence | rtfx_host::kRefuseTime, 0.0f, 0.1, 0x40},
      {"time refused", 25.0, 4.0, 11.0, 1, 1.0, rtfx_host::kRefuseTime, 25.0f, -2.5, 0x40},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLayout layout;
    layout.pixelAspect = c.pixelAspect;
    auto host = MakeHost(false, layout);
    host->settings().sequence.framesPerSecond = c.framesPerSecond;
    host->settings().sequence.length = c.length;
    host->settings().time.current = c.current;
    host->settings().time.fieldOrder = c.fieldOrder;
    // The values set above stay in the host's settings; the mask only makes the host refuse to
    // hand over the chosen records.
    host->settings().refuse = c.refuse;
    standin_.ClearLog();
    ASSERT_EQ(S_OK, host->Render());
    const std::vector<std::string> infos = LinesOf("Ql_SetRenderInfo_ha");
    ASSERT_EQ(1u, infos.size());
    const auto info = RecordOf<QlRenderInfo>(infos[0]);
    // The rate passes through a float on its way to the record's wider field, so 29.97 arrives as
    // 29.97f and would not equal the double 29.97.
    EXPECT_EQ(static_cast<double>(c.expectedRate), info.framesPerSecond);
    EXPECT_DOUBLE_EQ(c.position, info.position);
    EXPECT_EQ(-4.5, info.time);  // minus the project duration the library reported
    EXPECT_EQ(1.0f, info.one);
    EXPECT_EQ(0, info.width);
    EXPECT_EQ(0, info.height);
    EXPECT_EQ(c.flags, info.flags);
    EXPECT_EQ(static_cast<float>(c.pixelAspect), info.pixelAspect);
    EXPECT_EQ(2, info.two);
    EXPECT_EQ(0u, info.reserved48);
  }
}

// The touch number, not the bytes, decides whether a stored project is loaded again. The steps
// share one host and build on each other, so their order matters.
TEST_F(RenderTest, StoredProjectIsLoadedWhenItsTouchChanges) {
  auto host = MakeHost(false);
  const struct {
    const char* step;
    int32_t touch;
    const char* bin;
    std::vector<std::string> loads;  // the project loads this step makes
  } steps[] = {
      {"first render with nothing stored", 0, "", {"Ql_ObtainPrj_hi h? arg=0 kind=2 -> 1"}},
      {"nothing stored, still touch 0", 0, "", {}},
      {"a stored project", 5, "xyz", {"Ql_ObtainPrj_hai h? bytes=78797a -> 1"}},
      {"the same touch", 5, "xyz", {}},
      {"same bytes, new touch", 6, "xyz", {"Ql_ObtainPrj_hai h? bytes=78797a -> 1"}},
      {"new bytes under the old touch", 6, "abc", {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    // Stands for what the host has stored at the time of this render. In the last step the bytes
    // change but touch stays 6, so the effect must keep the project it has.
    host->params().Set(s.touch, s.bin);
    standin_.ClearLog();
    ASSERT_EQ(S_OK, host->Render());
    std::vector<std::string> loads;
    for (const std::string& line : Log()) {
      // These 14 characters are common to both load calls, the stored project's (hai) and the
      // default's (hi), so either kind is collected.
      if (line.compare(0, 14, "Ql_ObtainPrj_h") != 0) continue;
      // The instance's number depends on the tests before.
      const size_t handle = line.find(' ') + 1;
      // Keeps the function name and its space, puts "h?" in place of the handle, and goes on from
      // the next space with the arguments and the result.
      loads.push_back(line.substr(0, handle) + "h?" + line.substr(line.find(' ', handle)));
    }
    EXPECT_EQ(s.loads, loads);
  }
}

// A failed load still counts as handled for its touch, so later renders neither repeat it nor load
// the default again.
TEST_F(RenderTest, ProjectThatFailsToLoadIsNotRetriedUnderTheSameTouch) {
  auto host = MakeHost(true);
  host->params().Set(7, "broken");
  // Just one failure is planned; the render still succeeds, because the default project takes
  // over.
  standin_.FailCalls("Ql_ObtainPrj_hai", 1);
  ASSERT_EQ(S_OK, host->Render());
  // The default project of a transition stands in for it.
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hi").size());
  EXPECT_EQ("1", Field(LinesOf("Ql_ObtainPrj_hi").at(0), "kind"));
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty());
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hi").empty());

  // A touch that cannot be read counts as 0: every call loads again.
  host->params().refuseTouch = true;
  // Two rounds are needed: the first load could be explained by the touch going from 7 to 0, the
  // second could not.
  for (int i = 0; i < 2; ++i) {
    standin_.ClearLog();
    ASSERT_EQ(S_OK, host->Render());
    EXPECT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  }
}

// Which pointers a call is given (false means null), the answer, and the argument names expected
// in the error texts.
struct ArgumentCase {
  const char* name;
  bool result, inputs, param, store, settings, host;
  HRESULT answer;
  std::vector<std::string> missing;  // names in the texts, in order
};

// All missing arguments are reported, not just the first, and in a fixed order that differs from
// the parameter list: outResult comes last although it is the first parameter.
TEST_F(RenderTest, ProcessCallsCheckTheirArgumentsInTheHostsOrder) {
  auto host = MakeHost(false);
  const ArgumentCase cases[] = {
      {"all given", true, true, true, true, true, true, S_OK, {}},
      {"no parameters", true, true, false, true, true, true, E_POINTER, {"inParam"}},
      {"nothing but the result", true, false, false, false, false, false, E_POINTER,
       {"inParam", "inDataStore", "inSettings", "inHost", "inInputs"}},
      {"no result", false, true, true, true, true, true, E_POINTER, {"outResult"}},
      {"nothing at all", false, false, false, false, false, false, E_POINTER,
       {"inParam", "inDataStore", "inSettings", "inHost", "inInputs", "outResult"}},
  };
  for (const ArgumentCase& c : cases) {
    for (const char* operation : {"ProcessBegin", "Process"}) {
      SCOPED_TRACE(std::string(c.name) + " " + operation);
      Environment::capture().Clear();
      Ref<RTFxV2::IRTFxResult> made;
      RTFxV2::IRTFxInputList* inputs = c.inputs ? &host->inputs() : nullptr;
      RTFxV2::IRTFxParamSet* param = c.param ? host->params().inParam() : nullptr;
      IUnknown* store = c.store ? host->dataStore() : nullptr;
      RTFxV2::IRTFxSettings* settings = c.settings ? &host->settings() : nullptr;
      RTFxV2::IRTFxHost* app = c.host ? &host->app() : nullptr;
      HRESULT answer;
      if (std::string(operation) == "ProcessBegin") {
        answer = host->effect()->ProcessBegin(c.result ? made.out() : nullptr, inputs, param, store, settings, app);
      } else {
        // Process needs a result to draw into, so a complete ProcessBegin makes one first. The
        // texts are cleared again afterwards so that only the call under test is measured.
        ASSERT_EQ(S_OK, host->effect()->ProcessBegin(made.out(), &host->inputs(), host->params().inParam(),
                                                     host->dataStore(), &host->settings(), &host->app()));
        Environment::capture().Clear();
        answer = host->effect()->Process(c.result ? made.get() : nullptr, inputs, param, store, settings, app);
      }
      EXPECT_EQ(c.answer, answer);
      std::vector<std::string> expected;
      for (const std::string& name : c.missing)
        expected.push_back("\aT_VideoFilter::" + std::string(operation) + " Error: " + name + " == NULL\n");
      EXPECT_EQ(expected, Errors());
    }
  }

  // A filter host with no inputs at all. The pointer to the input list is valid, so the null
  // checks pass and the count is what gets refused.
  auto empty = std::unique_ptr<rtfx_host::TestHost>(
      new rtfx_host::TestHost(Environment::create(), pinnacle_ns::kClassFilter, 0));
  Environment::capture().Clear();
  // The literal does not fit a signed 32-bit value, hence the cast. The single text from
  // ProcessBegin below shows that the render stopped there.
  EXPECT_EQ(static_cast<HRESULT>(0x80100000), empty->Render());
  EXPECT_EQ(std::vector<std::string>{"\aT_VideoFilter::ProcessBegin Error: wrong inInputs->GetSize() [0]\n"},
            Errors());
}

// The fault comes from reading an image property during the render. It must turn into a failure
// code and one log text, and a lock left held would block later renders.
TEST_F(RenderTest, FaultInAHostObjectIsCaughtAndTheLockReleased) {
  ImageLayout layout;
  layout.faultInProperty = true;
  auto host = MakeHost(false);
  ASSERT_EQ(S_OK, host->Render());  // the result is made from a sound image
  // Changing the clip after a good first render makes the source frame the faulty object, so the
  // error is reported by RenderFrame.
  host->inputs().clip(0)->layout = layout;
  Environment::capture().Clear();
  EXPECT_EQ(E_UNEXPECTED, host->Render());
  EXPECT_EQ(std::vector<std::string>{"\aT_Ql::RenderFrame Exception\n"}, Errors());
  EXPECT_TRUE(pinnacle_test::LockIsFree());
}

// Create reports S_OK even though reading the project faulted; the log text is the only sign of
// it.
TEST_F(RenderTest, FaultWhileReadingTheStoredProjectIsCaughtAndTheLockReleased) {
  auto host = MakeHost(false);
  // A touch other than 0 with some bytes makes Create go and read the stored project, which is
  // where the fault waits.
  host->params().Set(3, "abc");
  host->params().faultOnBinCopy = true;
  EXPECT_EQ(S_OK, host->Create());
  EXPECT_EQ(std::vector<std::string>{"\aT_Ql::OpenProject Exception\n"}, Errors());
  EXPECT_TRUE(pinnacle_test::LockIsFree());
}

// A missing library instance must not be permanent: Create logs the failure at both levels, the
// handle first and then the project, and a later call tries again.
TEST_F(RenderTest, ProjectWithoutAnInstanceLeavesTheLockFree) {
  auto host = MakeHost(false);
  standin_.FailCalls("Ql_NewInstance", 1);
  EXPECT_EQ(S_OK, host->Create());
  const std::vector<std::string> expected = {"\aT_QlHandle::Open Ql_NewInstance failed\n",
                                             "\aT_Ql::OpenProject Error: OpenHandle() failed\n"};
  EXPECT_EQ(expected, Errors());
  EXPECT_TRUE(pinnacle_test::LockIsFree());
  // The next call makes the instance and loads the project.
  standin_.ClearLog();
  EXPECT_EQ(S_OK, host->Render());
  // One new instance in the cleared log shows that the failed attempt was not remembered and that
  // the render made no more than it needed.
  EXPECT_EQ(1u, LinesOf("Ql_NewInstance").size());
}

}  // namespace
