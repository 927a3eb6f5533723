// Frame renders as the editor asks them: the project of the current bin
// loaded before every frame, the host's top-down frames as the library's
// images, the timing with its field flags and pixel aspect, the bin checks,
// the thumbnail, and a fault inside the render.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/cyberlink/testing/cyberlink_test_env.h"
#include "qllib/ql_records.h"

namespace {

using cyberlink_test::InvertedHex;
using cyberlink_test::PluginTest;
using cyberlink_test::Text;
using dssupport_standin::Field;
using dssupport_standin::RecordOf;

class RenderTest : public PluginTest {};

TEST_F(RenderTest, FilterRendersItsOneSourceRightWayUpBeforeEveryFrameLoadingTheBin) {
  auto host = MakeHost(false);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  // The order matters: the project is obtained before its inputs, output and timing are set, and
  // released last. This host still has the empty default bin, so Ql_ObtainPrj_hi is used and no
  // project bytes are passed.
  const std::vector<std::string> expected = {
      "Ql_SetV_iai", "Ql_ObtainPrj_hi", "Ql_GetPrjInfo_ha", "Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha",
      "Ql_SetRenderOutput_ha", "Ql_SetRenderInfo_ha", "Ql_Render_h", "Ql_ReleasePrj_h"};
  EXPECT_EQ(expected, Calls());
  EXPECT_EQ("2", Field(Log()[0], "value"));  // a filter
  EXPECT_EQ("11", Field(LinesOf("Ql_GetPrjInfo_ha").at(0), "mask"));

  const QlImageDesc input = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderInput_ha").at(0));
  EXPECT_EQ(0, input.index);
  EXPECT_EQ(QlFormat_Rgb32Host, input.format);
  // The library reads the host's pixels in place, without a copy. The stride of 32 is 8 pixels of
  // 4 bytes.
  EXPECT_EQ(host->sources[0].pixels.data(), input.pixels);
  EXPECT_EQ(32, input.stride);
  EXPECT_EQ(8, input.width);
  EXPECT_EQ(4, input.height);
  const QlImageDesc output = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
  // In the output record the index field carries the pixel format, while in an input record it is
  // the number of the source.
  EXPECT_EQ(QlFormat_Rgb32Host, output.index);
  EXPECT_EQ(host->output.pixels.data(), output.pixels);
  EXPECT_EQ(32, output.stride);

  const QlRenderInfo info = RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha").at(0));
  EXPECT_EQ(25.0, info.framesPerSecond);
  EXPECT_EQ(0.25, info.position);  // 1 s of 4 s
  EXPECT_EQ(-4.5, info.time);
  EXPECT_EQ(1.0f, info.one);
  EXPECT_EQ(0, info.width);
  EXPECT_EQ(0, info.height);
  EXPECT_EQ(0x40, info.flags);
  // Pixel aspect is the picture's aspect times height over width: 4/3 * 4/8 = 0.667.
  EXPECT_FLOAT_EQ(4.0f / 3.0f * 4.0f / 8.0f, info.pixelAspect);
  EXPECT_EQ(2, info.two);
  // Comparing the first row with the first and the last with the last proves that the picture is
  // not flipped on the way.
  EXPECT_EQ(InvertedHex(host->sources[0].Row(0), 8), host->output.RowHex(0));
  EXPECT_EQ(InvertedHex(host->sources[0].Row(3), 8), host->output.RowHex(3));

  // The bin is loaded again before the next frame.
  host->SetCurrentBin(cyberlink_host::BinBytes(Text("proj")));
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  EXPECT_EQ("70726f6a", Field(LinesOf("Ql_ObtainPrj_hai")[0], "bytes"));
}

TEST_F(RenderTest, TransitionGivesItsSecondSourceOnlyWhenTheHostSetOne) {
  auto host = MakeHost(true);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
  ASSERT_EQ(2u, inputs.size());
  EXPECT_EQ(1, RecordOf<QlImageDesc>(inputs[1]).index);
  EXPECT_EQ(host->sources[1].pixels.data(), RecordOf<QlImageDesc>(inputs[1]).pixels);
  EXPECT_EQ("1", Field(LinesOf("Ql_Render_h").at(0), "kind"));
  EXPECT_EQ(InvertedHex(host->sources[1].Row(3), 8), host->output.RowHex(3));

  // A fresh transition whose host gave only source 0.
  auto single = MakeHost(true);
  // The record has one buffer field for both uses: it must point at the source pixels for
  // setSource and at the output before render. The handlers are called directly so that source 1
  // is never given.
  single->record().buffer = single->sources[0].pixels.data();
  ASSERT_EQ(S_OK, single->handlers().setSource(0, &single->record()));
  single->record().buffer = single->output.pixels.data();
  standin_.ClearLog();
  ASSERT_EQ(S_OK, single->handlers().render(&single->record()));
  EXPECT_EQ(1u, LinesOf("Ql_SetRenderInput_ha").size());
}

TEST_F(RenderTest, AnOddHeightRendersEveryRow) {
  auto host = MakeHost(false, true, 8, 5);
  ASSERT_EQ(S_OK, host->Render());
  const QlImageDesc output = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
  EXPECT_EQ(5, output.height);
  // Row 4 is the last of five; code that worked on pairs of rows would leave it out.
  EXPECT_EQ(InvertedHex(host->sources[0].Row(4), 8), host->output.RowHex(4));
}

TEST_F(RenderTest, FieldModesAspectsAndDurationsGiveTheTiming) {
  const struct {
    const char* name;
    int32_t fieldMode;
    uint32_t width, height, numerator, denominator;
    int64_t time, duration;
    int32_t flags;
    float aspect;
    double position;
  } cases[] = {
      {"first field", 1, 8, 4, 4, 3, 0, 40, 0x54, 4.0f / 3 * 4 / 8, 0.0},
      {"second field", 2, 8, 4, 4, 3, 30, 40, 0x58, 4.0f / 3 * 4 / 8, 0.75},
      {"other mode", 3, 8, 4, 4, 3, 10, 40, 0x40, 4.0f / 3 * 4 / 8, 0.25},
      {"16:9 at 1920 x 1080", 0, 1920, 1080, 16, 9, 0, 40, 0x40, 1.0f, 0.0},
      {"no aspect", 0, 8, 4, 0, 3, 0, 40, 0x40, 0.5f, 0.0},
      {"no duration", 0, 8, 4, 4, 3, 25, 0, 0x40, 4.0f / 3 * 4 / 8, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = MakeHost(false, true, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height));
    host->record().fieldMode = c.fieldMode;
    host->record().aspectNumerator = c.numerator;
    host->record().aspectDenominator = c.denominator;
    host->record().currentTime = c.time;
    host->record().duration = c.duration;
    standin_.ClearLog();
    ASSERT_EQ(S_OK, host->Render());
    const QlRenderInfo info = RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha").at(0));
    EXPECT_EQ(c.flags, info.flags);
    EXPECT_FLOAT_EQ(c.aspect, info.pixelAspect);
    EXPECT_EQ(c.position, info.position);
  }
}

TEST_F(RenderTest, BinsOutsideTheirLimitsAreRefused) {
  const struct {
    uint32_t size;
    HRESULT result;
  } cases[] = {{7, E_INVALIDARG}, {8, S_OK}, {0xFFFFF, S_OK}, {0x100000, E_INVALIDARG}};
  auto host = MakeHost(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // The buffer never gets shorter than the 8-byte header, so the size of 7 is a false statement
    // in readable memory, and it is the limit check that refuses it.
    std::vector<uint8_t> bin(c.size < 8 ? 8 : c.size, 0x41);
    memcpy(bin.data(), &c.size, 4);
    host->SetCurrentBin(bin);
    standin_.ClearLog();
    EXPECT_EQ(c.result, host->Render());
    // A refused bin must stop the frame before the library renders anything.
    EXPECT_EQ(c.result == S_OK ? 1u : 0u, LinesOf("Ql_Render_h").size());
  }
  const std::vector<std::string> errors = Errors();
  ASSERT_FALSE(errors.empty());
  // The last case, 0x100000, left this error; 0x80070057 is E_INVALIDARG.
  EXPECT_EQ(0u, errors.back().find("\aGetBin hr=0x80070057 failed at: .\\Support:"));

  host->SetCurrentBin({});
  // Having no current values at all is a different failure from a bad bin size, and answers
  // E_POINTER.
  host->record().currentParameter = nullptr;
  EXPECT_EQ(E_POINTER, host->Render());
}

TEST_F(RenderTest, RefusedInstanceOrRenderAnswersItsCode) {
  auto host = MakeHost(false, false);
  ASSERT_EQ(S_OK, host->handlers().check(&host->record()));
  // Only the next call fails, so the second create shows that a refused instance does not spoil
  // the record for another try.
  standin_.FailCalls("Ql_NewInstance", 1);
  EXPECT_EQ(E_OUTOFMEMORY, host->Create());
  EXPECT_EQ(S_OK, host->Create());
  standin_.FailCalls("Ql_Render_h", 1);
  standin_.ClearLog();
  EXPECT_EQ(E_FAIL, host->Render());
  // The project is released whatever the render answered.
  EXPECT_EQ(1u, LinesOf("Ql_ReleasePrj_h").size());
  host->output.pixels.clear();
  EXPECT_EQ(E_POINTER, host->Render());
}

TEST_F(RenderTest, TheThumbnailIsScaledFromTheTopRow) {
  auto host = MakeHost(false);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Thumbnail());
  // The thumbnail comes from the plug-in's own bitmap, without a single library call.
  EXPECT_TRUE(Log().empty());
  // The bitmap's pixel (x, y) holds x, y, 0x80; an 8 x 4 picture takes every
  // 31.875th column and every 64th row.
  const uint8_t columns[8] = {0, 31, 63, 95, 127, 159, 191, 223};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const uint8_t* pixel = host->output.Row(y) + x * 4;
      EXPECT_EQ(columns[x], pixel[0]);
      // The green byte holds the bitmap's row, so 0 in the first output row shows that the picture
      // starts at the top.
      EXPECT_EQ(y * 64, pixel[1]);
      EXPECT_EQ(0x80, pixel[2]);
      EXPECT_EQ(0xFF, pixel[3]);
    }
  }
  // A picture of no size is refused, as is a missing buffer.
  host->record().width = 0;
  EXPECT_EQ(E_INVALIDARG, host->Thumbnail());
  // The width is put back first, so that the next refusal can come only from the missing buffer.
  host->record().width = 8;
  host->output.pixels.clear();
  EXPECT_EQ(E_POINTER, host->Thumbnail());
}

TEST_F(RenderTest, AFaultInTheRenderAnswersFailedLeavesACrashReportAndFreesTheLock) {
  auto host = MakeHost(false);
  standin_.FailCalls("RenderFault", 1);
  EXPECT_EQ(E_FAIL, host->Render());
  // The crash reporter wrote its report (and a dump when it was this
  // program's first fault).
  EXPECT_TRUE(plugins_testing::HasAccessViolationReport(cyberlink_test::Environment::capture().texts()));
  // A lock still held after the fault would block later renders, so one elsewhere and one on this
  // same host must both succeed.
  EXPECT_EQ(S_OK, cyberlink_test::RenderElsewhere());
  EXPECT_EQ(S_OK, host->Render());
}

}  // namespace
