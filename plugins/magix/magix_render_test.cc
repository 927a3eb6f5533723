// Renders as the editor asks them: the sources and the output described as
// the library's images, the timing, the stored state loaded once per
// generation, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/magix/testing/magix_test_env.h"
#include "plugins/testing/hostile_objects.h"
#include "qllib/ql_records.h"

namespace {

using dssupport_standin::Field;
using dssupport_standin::RecordOf;
using magix_test::PluginTest;
using magix_test::StateBytes;
using magix_test::Text;

class RenderTest : public PluginTest {};

using dssupport_standin::InvertedHex;

TEST_F(RenderTest, FilterRendersItsSourceRightWayUpWithTheRecordsOfThePart) {
  auto host = MakeHost(false);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render(25, 100));
  const std::vector<std::string> expected = {
      "Ql_SetV_iai",           "Ql_ObtainPrj_hi",       "Ql_GetPrjInfo_ha", "Ql_BeginRenderDef_h",
      "Ql_SetRenderInput_ha",  "Ql_SetRenderInput_ha",  "Ql_SetRenderOutput_ha",
      "Ql_SetV_iai",           "Ql_SetRenderInfo_ha",   "Ql_Render_h"};
  EXPECT_EQ(expected, Calls());
  EXPECT_EQ("2", Field(LinesOf("Ql_ObtainPrj_hi").at(0), "kind"));
  EXPECT_EQ("15", Field(LinesOf("Ql_GetPrjInfo_ha").at(0), "mask"));

  // The filter gives its one source as both inputs, bottom-up: the pointer at
  // the picture's top row (the last in memory), the stride negative.
  const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const QlImageDesc input = RecordOf<QlImageDesc>(inputs.at(index));
    EXPECT_EQ(index, input.index);
    EXPECT_EQ(QlFormat_Rgb32, input.format);
    EXPECT_EQ(host->source(0).PictureRow(0), input.pixels);
    EXPECT_EQ(-32, input.stride);
    EXPECT_EQ(8, input.width);
    EXPECT_EQ(4, input.height);
    EXPECT_EQ(nullptr, input.plane);
  }
  const QlImageDesc output = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
  EXPECT_EQ(QlFormat_Rgb32, output.index);
  EXPECT_EQ(0, output.format);
  EXPECT_EQ(host->output().PictureRow(0), output.pixels);
  EXPECT_EQ(-32, output.stride);

  const QlRenderInfo info = RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha").at(0));
  EXPECT_EQ(25.0, info.framesPerSecond);
  EXPECT_EQ(0.25, info.position);
  EXPECT_EQ(-4.5, info.time);  // minus the stand-in's project duration
  EXPECT_EQ(1.0f, info.one);
  EXPECT_EQ(8, info.width);
  EXPECT_EQ(4, info.height);
  EXPECT_EQ(0x40, info.flags);
  EXPECT_FLOAT_EQ(static_cast<float>(4.0 / 3.0) * 4.0f / 8.0f, info.pixelAspect);
  EXPECT_EQ(2, info.two);
  EXPECT_EQ("2", Field(LinesOf("Ql_SetRenderInfo_ha").at(0), "kind"));

  // Right way up: the output's top row is the inverse of the source's.
  EXPECT_EQ(InvertedHex(host->source(0).PictureRow(0), 8), host->output().RowHex(0));
  EXPECT_EQ(InvertedHex(host->source(0).PictureRow(3), 8), host->output().RowHex(3));
  // The output's flag 0x8 is cleared and its whole picture marked changed.
  EXPECT_EQ(0x1u, host->output().flags_);
  EXPECT_EQ(0, host->output().changed.left);
  EXPECT_EQ(8, host->output().changed.right);
  EXPECT_EQ(4, host->output().changed.bottom);
}

TEST_F(RenderTest, TransitionTakesItsLowerHalfFromTheSecondSource) {
  auto host = MakeHost(true);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render(50, 100));
  const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
  ASSERT_EQ(2u, inputs.size());
  EXPECT_EQ(host->source(1).PictureRow(0), RecordOf<QlImageDesc>(inputs[1]).pixels);
  EXPECT_EQ(1, RecordOf<QlImageDesc>(inputs[1]).index);
  EXPECT_EQ(0.5, RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha").at(0)).position);
  EXPECT_EQ("1", Field(LinesOf("Ql_Render_h").at(0), "kind"));
  EXPECT_EQ(InvertedHex(host->source(0).PictureRow(0), 8), host->output().RowHex(0));
  EXPECT_EQ(InvertedHex(host->source(1).PictureRow(3), 8), host->output().RowHex(3));
}

TEST_F(RenderTest, BitmapKindsGiveTheirFormatCodesAndStrides) {
  const struct {
    const char* name;
    int32_t width, height, bits;
    bool mask;
    int32_t code, stride, descWidth, descHeight, planeStride;
  } cases[] = {
      {"32 bits", 8, 4, 32, false, QlFormat_Rgb32, -32, 8, 4, 0},
      // An odd height keeps every row: the bottom one is rendered too.
      {"32 bits, odd height", 8, 5, 32, false, QlFormat_Rgb32, -32, 8, 5, 0},
      {"24 bits, odd size", 9, 5, 24, false, QlFormat_Rgb24, -28, 8, 5, 0},
      {"32 bits with a mask", 9, 5, 32, true, QlFormat_Rgb32Mask, -36, 8, 5, -12},
      {"16 bits", 8, 4, 16, false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    magix_host::BitmapLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.bitsPerPixel = c.bits;
    layout.mask = c.mask;
    auto host = MakeHost(false, true, layout);
    standin_.ClearLog();
    host->Render();
    const QlImageDesc input = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderInput_ha").at(0));
    EXPECT_EQ(c.code, input.format);
    EXPECT_EQ(c.stride, input.stride);
    EXPECT_EQ(c.descWidth, input.width);
    EXPECT_EQ(c.descHeight, input.height);
    EXPECT_EQ(c.planeStride, input.planeStride);
    if (c.code != 0) EXPECT_EQ(host->source(0).PictureRow(0), input.pixels);
    if (c.mask) EXPECT_EQ(host->source(0).MaskPixels() + 12 * (c.height - 1), input.plane);
    const QlImageDesc output = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
    EXPECT_EQ(c.code, output.index);
    EXPECT_EQ(c.descHeight, output.height);
    if (c.code == QlFormat_Rgb32)
      EXPECT_EQ(InvertedHex(host->source(0).PictureRow(c.height - 1), 8), host->output().RowHex(c.height - 1));
  }
}

TEST_F(RenderTest, SourcesAreReleasedAfterEveryDispatch) {
  auto host = MakeHost(false);
  magix::IEffect* effect = host->effect();
  ASSERT_EQ(S_OK, host->Render());
  EXPECT_EQ(1, host->source(0).references());
  EXPECT_EQ(1, host->source(1).references());

  // A third source is refused; an unknown format still lets the two go.
  EXPECT_EQ(E_FAIL, effect->SetEffectInput(0, nullptr));
  EXPECT_EQ(S_OK, effect->SetEffectInput(0, &host->source(0)));
  EXPECT_EQ(S_OK, effect->SetEffectInput(0, &host->source(1)));
  EXPECT_EQ(E_FAIL, effect->SetEffectInput(0, &host->source(1)));
  const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  magix::IBitmap* out = &host->output();
  EXPECT_EQ(E_FAIL, effect->RenderDispatch(&other, 0, &out));
  EXPECT_EQ(1, host->source(0).references());
  EXPECT_EQ(1, host->source(1).references());
  EXPECT_EQ(S_OK, host->Render());
}

TEST_F(RenderTest, RefusedRendersReachNoLibrary) {
  auto filter = MakeHost(false);
  auto transition = MakeHost(true);
  auto uninitialised = MakeHost(false, false);
  standin_.ClearLog();
  magix::IBitmap* out = &filter->output();
  magix::IBitmap* none = nullptr;
  EXPECT_EQ(E_POINTER, filter->Render(25, 0));  // no length to divide by
  EXPECT_EQ(E_POINTER, filter->effect()->RenderDispatch(&magix::kFormatFilter, 0, nullptr));
  EXPECT_EQ(E_POINTER, filter->effect()->RenderDispatch(&magix::kFormatFilter, 0, &none));
  filter->effect()->SetEffectProperty(magix::kPropertyLength, 100);
  EXPECT_EQ(E_POINTER, filter->effect()->RenderDispatch(&magix::kFormatFilter, 0, &out));  // no source
  transition->effect()->SetEffectProperty(magix::kPropertyLength, 100);
  transition->effect()->SetEffectInput(0, &transition->source(0));
  EXPECT_EQ(E_POINTER, transition->effect()->RenderDispatch(&magix::kFormatTransition, 0, &out));
  EXPECT_EQ(1, transition->source(0).references());
  EXPECT_TRUE(Log().empty());
  // Without the state object the effect cannot render.
  EXPECT_EQ(E_FAIL, uninitialised->Render());
  EXPECT_TRUE(LinesOf("Ql_Render_h").empty());
}

TEST_F(RenderTest, AnOutputWithoutPixelsOpensNoRenderDefinition) {
  auto host = MakeHost(false);
  host->output().DropPixels();
  standin_.ClearLog();
  EXPECT_EQ(E_FAIL, host->Render());  // the stand-in has no output to render into
  const std::vector<std::string> expected = {"Ql_SetV_iai", "Ql_ObtainPrj_hi", "Ql_GetPrjInfo_ha",
                                             "Ql_SetV_iai", "Ql_SetRenderInfo_ha", "Ql_Render_h"};
  EXPECT_EQ(expected, Calls());
}

TEST_F(RenderTest, TheStoredProjectLoadsOncePerGeneration) {
  auto host = MakeHost(true);
  host->site().state.bytes = StateBytes(5, Text("proj-a"), magix_test::kOwnGuiState);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  EXPECT_EQ("70726f6a2d61", Field(LinesOf("Ql_ObtainPrj_hai")[0], "bytes"));
  EXPECT_EQ("1", Field(LinesOf("Ql_SetV_iai").at(0), "value"));  // key 4 before the load: a transition

  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty());
  EXPECT_TRUE(LinesOf("Ql_GetPrjInfo_ha").empty());  // still valid

  host->site().state.bytes = StateBytes(6, Text("proj-b"), magix_test::kOwnGuiState);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  EXPECT_EQ("70726f6a2d62", Field(LinesOf("Ql_ObtainPrj_hai")[0], "bytes"));
  EXPECT_EQ(1u, LinesOf("Ql_GetPrjInfo_ha").size());
}

TEST_F(RenderTest, AStateThatFailsItsChecksLeavesTheDefaultProject) {
  auto host = MakeHost(false);
  host->site().state.bytes = StateBytes(5, Text("abc"), magix_test::kOwnGuiState);  // project length 3
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty());
  EXPECT_EQ(1u, LinesOf("Ql_ObtainPrj_hi").size());
}

TEST_F(RenderTest, AFaultInTheRenderAnswersFailedLeavesACrashReportAndFreesTheLock) {
  auto host = MakeHost(false);
  ASSERT_EQ(S_OK, host->Render());
  standin_.FailCalls("RenderFault", 1);
  EXPECT_EQ(E_FAIL, host->Render());
  // The crash reporter wrote its report (and a dump when it was this
  // program's first fault).
  EXPECT_TRUE(plugins_testing::HasAccessViolationReport(magix_test::Environment::capture().texts()));
  EXPECT_EQ(1, host->source(0).references());
  // Another effect renders on another thread: the lock is free.
  EXPECT_EQ(S_OK, magix_test::RenderElsewhere());
}

// A source the host cannot give a reference to is not kept: the fault stays
// inside the plug-in, and a later dispatch finds no stale source.
TEST_F(RenderTest, ASourceThatFaultsIsRefusedAndNotKept) {
  auto host = MakeHost(false);
  plugins_testing::FaultingObject faulting;
  for (magix::IBitmap* image : {plugins_testing::Wild<magix::IBitmap>(), faulting.as<magix::IBitmap>()})
    EXPECT_EQ(E_FAIL, host->effect()->SetEffectInput(0, image));
  EXPECT_TRUE(plugins_testing::HasAccessViolationReport(magix_test::Environment::capture().texts()));
  ASSERT_EQ(S_OK, host->Render());
  EXPECT_EQ(1, host->source(0).references());
}

}  // namespace
