// Renders of filter and transition frames: the calls and records that reach
// the support library, the stored project, and the busy answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "avid/identifiers.h"
#include "base/testing/time_limits.h"
#include "plugins/avid/avid_test_env.h"
#include "qllib/ql_records.h"

namespace {

using avid_test::PluginTest;
using dssupport_standin::RecordOf;

using RenderTest = PluginTest;

void StoreData(avx2_host::TestHost& host, std::vector<uint8_t> bytes) {
  host.parameters().Find(avid_ns::kParamData)->bytes = bytes;
}
void StoreDataId(avx2_host::TestHost& host, int32_t dataId) {
  auto& bytes = host.parameters().Find(avid_ns::kParamDataId)->bytes;
  bytes.assign(reinterpret_cast<const uint8_t*>(&dataId), reinterpret_cast<const uint8_t*>(&dataId) + 4);
}

TEST_F(RenderTest, FilterAndTransitionDescribeOutputThenBothInputs) {
  for (const bool transition : {false, true}) {
    SCOPED_TRACE(transition ? "transition" : "filter");
    auto host = MakeHost(transition);
    ASSERT_EQ(avx2::kAvxOk, host->Render(12, 6.0, 0));
    EXPECT_EQ((std::vector<std::string>{"Ql_SetV_iai", "Ql_ObtainPrj_hi", "Ql_GetPrjInfo_ha", "Ql_BeginRenderDef_h",
                                        "Ql_SetRenderOutput_ha", "Ql_SetRenderInput_ha", "Ql_SetRenderInput_ha",
                                        "Ql_SetRenderInfo_ha", "Ql_Render_h"}),
              Calls());
    EXPECT_EQ(transition ? "1" : "2", dssupport_standin::Field(LinesOf("Ql_SetV_iai")[0], "value"));

    const auto output = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha")[0]);
    EXPECT_EQ(QlFormat_Rgb32Host, output.index);
    EXPECT_EQ(0, output.format);
    EXPECT_EQ(720 * 4, output.stride);
    const auto inputs = LinesOf("Ql_SetRenderInput_ha");
    const auto input0 = RecordOf<QlImageDesc>(inputs[0]);
    const auto input1 = RecordOf<QlImageDesc>(inputs[1]);
    EXPECT_EQ(0, input0.index);
    EXPECT_EQ(1, input1.index);
    EXPECT_EQ(QlFormat_Rgb32Host, input1.format);
    // A filter gives its one source twice; a transition its second clip.
    if (transition)
      EXPECT_NE(input0.pixels, input1.pixels);
    else
      EXPECT_EQ(input0.pixels, input1.pixels);
    // The clips were asked for the frame, the time value and the field mode.
    EXPECT_NE(host->log().end(),
              std::find(host->log().begin(), host->log().end(), "frame image input=0 frame=12 0 0"));
    EXPECT_EQ(transition, std::find(host->log().begin(), host->log().end(), "frame image input=1 frame=12 0 0") !=
                              host->log().end());

    const auto info = RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha")[0]);
    EXPECT_DOUBLE_EQ(25.0, info.framesPerSecond);
    EXPECT_DOUBLE_EQ(6.0 / 100.0, info.position);
    EXPECT_FLOAT_EQ(1.0f, info.one);
    EXPECT_EQ(2, info.two);
    EXPECT_EQ(0x40, info.flags);
    EXPECT_EQ(720, info.width);
    EXPECT_EQ(576, info.height);
  }
}

// Geometry, field flags and the image's row order, one case a row.
TEST_F(RenderTest, RenderInformationFollowsContextAndOutput) {
  const struct {
    const char* name;
    int32_t height;
    int32_t fieldMode;
    int32_t parity;  // against the time value 1
    bool bottomUp;
    int32_t depth;
    int32_t expectedHeight;
    int32_t expectedFlags;
    int32_t expectedFormat;
  } cases[] = {
      {"486 lines render as 480", 486, 0, 0, false, 4, 480, 0x40, QlFormat_Rgb32Host},
      {"field mode 1, same parity", 576, 1, 1, false, 4, 576, 0x54, QlFormat_Rgb32Host},
      {"field mode 1, other parity", 576, 1, 0, false, 4, 576, 0x58, QlFormat_Rgb32Host},
      {"field mode 2, same parity", 576, 2, 1, false, 2, 576, 0x64, QlFormat_Yuv422},
      {"field mode 6, other parity", 576, 6, 0, false, 10, 576, 0x68, QlFormat_Rgb24},
      {"field mode 3: no field flags", 576, 3, 1, true, 4, 576, 0x40, QlFormat_Rgb32Host},
      {"unknown depth", 576, 0, 0, true, 7, 576, 0x40, QlFormat_Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    avx2_host::ContextSetup setup;
    setup.height = c.height;
    setup.image.height = c.height;
    setup.image.fieldMode = c.fieldMode;
    setup.image.fieldParity = c.parity;
    setup.image.bottomUp = c.bottomUp;
    setup.image.depth = c.depth;
    auto host = MakeHost(false, setup);
    host->log().clear();
    // The library refuses a format it does not know; the records still reach it.
    EXPECT_EQ(c.expectedFormat != QlFormat_Unsupported ? avx2::kAvxOk : avx2::kAvxFailed, host->Render(3, 3.0, 1));
    const auto info = RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha")[0]);
    EXPECT_EQ(c.expectedHeight, info.height);
    EXPECT_EQ(c.expectedFlags, info.flags);
    // Display aspect x height / width, brought to the output's shape; doubled
    // for the field flags 0x20.
    const float aspect = (4.0f / 3.0f) * c.expectedHeight / 720.0f /
                         ((static_cast<float>(c.expectedHeight) / 720.0f) * (720.0f / c.height));
    EXPECT_NEAR((c.expectedFlags & 0x20) ? aspect * 2 : aspect, info.pixelAspect, 1e-5);
    const auto output = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha")[0]);
    const auto input = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderInput_ha")[0]);
    EXPECT_EQ(c.expectedFormat, output.index);
    EXPECT_EQ(c.expectedFormat, input.format);
    EXPECT_EQ(c.bottomUp ? -720 * 4 : 720 * 4, input.stride);
    // The frame image is asked with the output's field mode.
    const std::string asked = "frame image input=0 frame=3 1 " + std::to_string(c.fieldMode);
    EXPECT_NE(host->log().end(), std::find(host->log().begin(), host->log().end(), asked));
    const bool logged = std::find(host->log().begin(), host->log().end(), "logger 2 Unknown FieldMode = 3") !=
                        host->log().end();
    EXPECT_EQ(c.fieldMode == 3, logged);
  }
}

// The project is loaded when "DataID" or "ID" change, and only then.
TEST_F(RenderTest, StoredProjectLoadsOnlyWhenItsIdentityChanges) {
  auto host = MakeHost(false);
  StoreData(*host, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
  StoreDataId(*host, 7);
  ASSERT_EQ(avx2::kAvxOk, host->Render());
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  EXPECT_EQ("a1a2a3a4a5", dssupport_standin::Field(LinesOf("Ql_ObtainPrj_hai")[0], "bytes"));
  EXPECT_EQ(1u, LinesOf("Ql_GetPrjInfo_ha").size());

  standin_.ClearLog();
  ASSERT_EQ(avx2::kAvxOk, host->Render());
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty());
  EXPECT_TRUE(LinesOf("Ql_GetPrjInfo_ha").empty());

  // Fewer than four bytes: the library's default project.
  standin_.ClearLog();
  StoreData(*host, {1, 2, 3});
  StoreDataId(*host, 8);
  ASSERT_EQ(avx2::kAvxOk, host->Render());
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty());
  EXPECT_EQ(1u, LinesOf("Ql_ObtainPrj_hi").size());
  EXPECT_EQ(1u, LinesOf("Ql_GetPrjInfo_ha").size());

  // A refused project fails the render, and the next render tries again.
  standin_.ClearLog();
  StoreData(*host, {9, 9, 9, 9});
  StoreDataId(*host, 9);
  standin_.FailCalls("Ql_ObtainPrj_hai", 1);
  EXPECT_EQ(avx2::kAvxFailed, host->Render());
  EXPECT_TRUE(LinesOf("Ql_Render_h").empty());
  EXPECT_EQ(avx2::kAvxOk, host->Render());
  EXPECT_EQ(2u, LinesOf("Ql_ObtainPrj_hai").size());
}

TEST_F(RenderTest, FailuresAnswerTheHostsFailedCode) {
  auto host = MakeHost(true);
  standin_.FailCalls("Ql_Render_h", 1);
  EXPECT_EQ(avx2::kAvxFailed, host->Render());
  standin_.FailCalls("Ql_GetPrjInfo_ha", 1);
  ASSERT_EQ(avx2::kAvxOk, host->Reset());
  EXPECT_EQ(avx2::kAvxFailed, host->Render());  // reset: no instance until the next initialisation
  ASSERT_EQ(avx2::kAvxOk, host->Initialize());
  EXPECT_EQ(avx2::kAvxFailed, host->Render());  // no project information
  EXPECT_EQ(avx2::kAvxOk, host->Render());
}

// While another thread holds the plug-in's mutex a render and an
// initialisation give up after about two seconds with busy.
TEST_F(RenderTest, HeldMutexAnswersBusyAfterTwoSeconds) {
  HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto holder = MakeHost(false);
  auto other = MakeHost(false);
  // Only the holder reads parameters before the release: the others wait
  // for the mutex, under which the reads are made.
  const avx2_host::ScopedOperationHook blocking([&](const char* operation) {
    if (std::string(operation) != "parameter read") return;
    SetEvent(inside);
    WaitForSingleObject(release, 2 * test_limits::kAnswerMs);
  });
  std::atomic<avx2::AvxResult> held{avx2::kAvxUnexpected};
  std::thread thread([&] { held = holder->Render(); });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside, test_limits::kAnswerMs));

  for (const char* what : {"render", "initialize"}) {
    SCOPED_TRACE(what);
    const auto start = std::chrono::steady_clock::now();
    const avx2::AvxResult answer = std::string(what) == "render" ? other->Render() : other->Initialize();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(avx2::kAvxBusy, answer);
    EXPECT_GE(waited.count(), 1900);
    EXPECT_LT(waited.count(), 6000);
  }
  SetEvent(release);
  thread.join();
  EXPECT_EQ(avx2::kAvxOk, held.load());
  EXPECT_EQ(avx2::kAvxOk, other->Render());
  CloseHandle(inside);
  CloseHandle(release);
}

// A fault inside the render (here in a host object read under the mutex) is
// reported and answered as a failed render; the mutex is free again.
TEST_F(RenderTest, FaultInARenderAnswersFailedAndFreesTheMutex) {
  auto host = MakeHost(false);
  {
    const avx2_host::ScopedOperationHook faulting([](const char* operation) {
      if (std::string(operation) != "parameter read") return;
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    });
    EXPECT_EQ(avx2::kAvxFailed, host->Render());
  }
  EXPECT_TRUE(LinesOf("Ql_Render_h").empty());
  auto other = MakeHost(false);
  std::atomic<avx2::AvxResult> answer{avx2::kAvxUnexpected};
  std::thread thread([&] { answer = other->Render(); });
  thread.join();
  EXPECT_EQ(avx2::kAvxOk, answer.load());
}

}  // namespace
