// Renders as the host asks for them: a frame's field calls on threads of
// their own meeting in a render slot, the passes handed to the support
// library, and the host's copy where the library is not asked or fails.
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "plugins/edius/edius_test_env.h"
#include "plugins/testing/host_process.h"
#include "qllib/ql_records.h"

namespace edius_test {
namespace {

using dssupport_standin::RecordOf;

class RenderTest : public PluginTest {
 protected:
  edius_host::Ref<edius_host::HostImage> a_ = Image(0x10);
  edius_host::Ref<edius_host::HostImage> b_ = Image(0x20);
  edius_host::Ref<edius_host::HostImage> output_ = Image(0);

  std::vector<QlRenderInfo> Infos() const {
    std::vector<QlRenderInfo> infos;
    for (const std::string& line : LinesOf("Ql_SetRenderInfo_ha")) infos.push_back(RecordOf<QlRenderInfo>(line));
    return infos;
  }
};

// Two host threads rendering the two fields of one frame: one pair of passes
// through the library, by whichever call came last, and both calls succeed.
// The project's flag words decide the field handling.
TEST_F(RenderTest, TwoFieldCallsRenderOnePairOfPasses) {
  const struct {
    const char* name;
    int32_t flags;
    int32_t flags2;
    std::vector<int32_t> renderFlags;
    std::vector<double> positions;
    int32_t inputHeight;  // of the second pass
  } cases[] = {
      // Field splitting A: a pass per field, the second half a frame later.
      {"split", 0x10, 0x10, {0x54, 0x58}, {0.2, 0.21}, 4},
      // Without it the first pass is the only one.
      {"no split", 0x10, 0, {0x40}, {0.2}, 4},
      {"split, both 0x4", 0x14, 0x14, {0xD4, 0xD8}, {0.2, 0.21}, 4},
      // Field splitting B: no field flags, and from the first pass on the
      // sources are field pictures.
      {"split A and B", 0x30, 0x30, {0x40, 0x40}, {0.2, 0.21}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_.SetProjectFlags(c.flags, c.flags2);
    auto effect = MakeEffect(true);
    std::fill(output_->pixels().begin(), output_->pixels().end(), 0);
    EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK, S_OK}),
              effect->RenderFrame(a_.get(), b_.get(), output_.get(), 50, 10, 2));
    EXPECT_EQ(c.renderFlags.size(), LinesOf("Ql_Render_hi").size());
    const std::vector<QlRenderInfo> infos = Infos();
    ASSERT_EQ(c.renderFlags.size(), infos.size());
    for (size_t pass = 0; pass < infos.size(); ++pass) {
      EXPECT_EQ(c.renderFlags[pass], infos[pass].flags) << pass;
      EXPECT_DOUBLE_EQ(c.positions[pass], infos[pass].position) << pass;
      EXPECT_EQ(-4.5, infos[pass].time);  // minus the project's duration
      EXPECT_EQ(25.0, infos[pass].framesPerSecond);
      EXPECT_EQ(8, infos[pass].width);
      EXPECT_EQ(4, infos[pass].height);
      EXPECT_EQ(1.0f, infos[pass].one);
      EXPECT_EQ(2, infos[pass].two);
    }
    const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
    ASSERT_EQ(2 * infos.size(), inputs.size());
    EXPECT_EQ(c.inputHeight, RecordOf<QlImageDesc>(inputs.back()).height);
    // The stand-in's render reached the output: the inverse of source A.
    EXPECT_EQ("efefefefefefefef", output_->RowHex(0));
    EXPECT_TRUE(HostLines("copy").empty());
  }
}

TEST_F(RenderTest, AFilterGivesItsOneSourceAsBothInputs) {
  edius_host::ImageSetup setup;
  setup.aspectNumerator = 12;
  setup.aspectDenominator = 11;
  setup.rateNumerator = 30000;
  setup.rateDenominator = 1001;
  auto output = Image(0, setup);
  auto effect = MakeEffect(false);
  // A frame of one call renders at once, as the only pass, without field flags.
  EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK}), effect->RenderFrame(a_.get(), nullptr, output.get(), 0, 7, 1));
  // After the slot's project load: the pass, then the slot's release.
  const std::vector<std::string> calls = Calls();
  ASSERT_LE(3u, calls.size());
  EXPECT_EQ((std::vector<std::string>{"Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha", "Ql_SetRenderInput_ha",
                                      "Ql_SetRenderOutput_ha", "Ql_SetV_iai", "Ql_SetRenderInfo_ha", "Ql_Render_hi",
                                      "Ql_Render_h", "Ql_ReleasePrj_h"}),
            std::vector<std::string>(calls.begin() + 3, calls.end()));
  const std::vector<std::string> inputs = LinesOf("Ql_SetRenderInput_ha");
  const QlImageDesc first = RecordOf<QlImageDesc>(inputs.at(0));
  const QlImageDesc second = RecordOf<QlImageDesc>(inputs.at(1));
  EXPECT_EQ(0, first.index);
  EXPECT_EQ(1, second.index);
  EXPECT_EQ(first.pixels, second.pixels);
  EXPECT_EQ(QlFormat_Rgba32, first.format);
  EXPECT_EQ(32, first.stride);
  const QlImageDesc out = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
  EXPECT_EQ(QlFormat_Rgba32, out.index);
  EXPECT_EQ(0, out.format);
  const QlRenderInfo info = RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha").at(0));
  // A length of 0 frames: position 0 and -1 after it.
  EXPECT_EQ(0.0, info.position);
  EXPECT_EQ(-1.0, info.time);
  EXPECT_EQ(0x40, info.flags);
  EXPECT_FLOAT_EQ(12.0f / 11.0f, info.pixelAspect);
  EXPECT_DOUBLE_EQ(30000.0 / 1001.0, info.framesPerSecond);
  EXPECT_EQ("2", dssupport_standin::Field(LinesOf("Ql_SetV_iai").at(1), "value"));
}

TEST_F(RenderTest, ImageFormatsGiveTheirCodes) {
  const struct {
    int32_t bits;
    uint32_t fourCc;
    bool alpha;
    int32_t alphaKind;
    int32_t code;
  } cases[] = {
      {32, edius::kFormatRGBA, false, 0, 4},  {32, edius::kFormatBGRA, false, 0, 4},
      {32, edius::kFormatW210, false, 0, 22}, {32, edius::kFormatW210, true, 1, 24},
      {32, edius::kFormatW210, true, 0, 23},  {16, 0, false, 0, 6},
      {16, 0, true, 1, 9},                    {16, 0, true, 2, 10},
      {24, 0, false, 0, 3},                   {32, edius::FourCc('Y', 'U', 'Y', '2'), false, 0, 0},
      {8, edius::kFormatRGBA, false, 0, 0},
  };
  auto effect = MakeEffect(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    edius_host::ImageSetup setup;
    setup.bitsPerPixel = c.bits;
    setup.fourCc = c.fourCc;
    setup.alphaPlane = c.alpha;
    setup.alphaKind = c.alphaKind;
    auto output = Image(0, setup);
    standin_.ClearLog();
    effect->RenderFrame(a_.get(), nullptr, output.get(), 10, 1, 1);
    const QlImageDesc out = RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha").at(0));
    EXPECT_EQ(c.code, out.index);
    EXPECT_EQ(c.alpha && (c.code == 9 || c.code == 10 || c.code >= 23), out.plane != nullptr);
    EXPECT_EQ(c.alpha ? 8 : 0, out.planeStride);
  }
}

// While an edit is open the host's copy service takes the library's place.
TEST_F(RenderTest, ARenderDuringAnEditCopiesTheSourceThrough) {
  auto effect = MakeEffect(true);
  HWND window = edius_host::MakeHostWindow();
  ASSERT_EQ(S_OK, effect->renderer()->OpenEdit(window));
  standin_.ClearLog();
  EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK, S_OK}),
            effect->RenderFrame(a_.get(), b_.get(), output_.get(), 50, 10, 2));
  EXPECT_TRUE(LinesOf("Ql_Render_hi").empty());
  EXPECT_EQ((std::vector<std::string>{"copy args=7,7,3"}), HostLines("copy"));
  EXPECT_EQ("1010101010101010", output_->RowHex(0));
  EXPECT_EQ(S_OK, effect->renderer()->CloseEdit());
  DestroyWindow(window);

  // Closed: the library renders again.
  EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK}), effect->RenderFrame(a_.get(), b_.get(), output_.get(), 50, 10, 1));
  EXPECT_EQ(1u, LinesOf("Ql_Render_hi").size());
}

// Each field call of a frame may bring its own destination: during an edit
// the waiting call's destination gets the copy too, not only the last one's.
TEST_F(RenderTest, ARenderDuringAnEditCopiesTheSourceIntoEveryCallsDestination) {
  auto effect = MakeEffect(true);
  HWND window = edius_host::MakeHostWindow();
  ASSERT_EQ(S_OK, effect->renderer()->OpenEdit(window));
  edius_host::Ref<edius_host::HostImage> second = Image(0);
  edius_host::HostImage* destinations[2] = {output_.get(), second.get()};
  int32_t slot = -1;
  ASSERT_EQ(S_OK, effect->Acquire(&slot));
  HRESULT results[2] = {E_PENDING, E_PENDING};
  std::thread calls[2];
  for (int field = 0; field < 2; ++field)
    calls[field] = std::thread([&, field] {
      results[field] =
          effect->RenderCall(a_.get(), b_.get(), destinations[field], 50, 10, edius::OrderValue(2, field), slot);
    });
  for (std::thread& call : calls) call.join();
  effect->ReleaseSlot(slot);
  EXPECT_EQ(S_OK, results[0]);
  EXPECT_EQ(S_OK, results[1]);
  EXPECT_EQ(2u, HostLines("copy").size());
  EXPECT_EQ("1010101010101010", output_->RowHex(0));
  EXPECT_EQ("1010101010101010", second->RowHex(0));
  EXPECT_EQ(S_OK, effect->renderer()->CloseEdit());
  DestroyWindow(window);
}

// A pass that the library fails, or whose records it refuses, is replaced by
// the host's copy of source A; the host hears of no failure.
TEST_F(RenderTest, AFailedPassCopiesSourceAThrough) {
  const struct {
    const char* call;
    size_t renders;
  } cases[] = {{"Ql_Render_h", 1}, {"Ql_SetRenderInput_ha", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    auto effect = MakeEffect(true);
    standin_.FailCalls(c.call, 1);
    EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK}), effect->RenderFrame(a_.get(), b_.get(), output_.get(), 50, 10, 1));
    EXPECT_EQ(c.renders, LinesOf("Ql_Render_hi").size());
    EXPECT_EQ(1u, HostLines("copy").size());
    EXPECT_EQ("1010101010101010", output_->RowHex(0));
    Host().log().Clear();
  }
}

TEST_F(RenderTest, MissingSourcesAnswerEPointer) {
  auto effect = MakeEffect(true);
  EXPECT_EQ((std::vector<HRESULT>{S_OK, E_POINTER}), effect->RenderFrame(a_.get(), nullptr, output_.get(), 50, 10, 1));
  EXPECT_TRUE(LinesOf("Ql_BeginRenderDef_h").empty());
}

// A field call whose partner never comes gives up after 7 s: it takes its
// own entry out of the queue and copies its source, so that the late call
// of the frame renders only its own field and leaves that destination alone.
TEST_F(RenderTest, AFieldCallThatTimesOutLeavesTheQueue) {
  standin_.SetProjectFlags(0x10, 0x10);
  auto effect = MakeEffect(true);
  auto early = Image(0);
  int32_t slot = -1;
  ASSERT_EQ(S_OK, effect->Acquire(&slot));
  const DWORD start = GetTickCount();
  EXPECT_EQ(S_OK, effect->RenderCall(a_.get(), b_.get(), early.get(), 50, 10, edius::OrderValue(2, 1), slot));
  EXPECT_GE(GetTickCount() - start, 6900u);
  EXPECT_EQ("1010101010101010", early->RowHex(0));
  EXPECT_EQ(1u, HostLines("copy").size());

  EXPECT_EQ(S_OK, effect->RenderCall(a_.get(), b_.get(), output_.get(), 50, 10, edius::OrderValue(2, 0), slot));
  EXPECT_EQ(1u, LinesOf("Ql_Render_hi").size());
  EXPECT_EQ("efefefefefefefef", output_->RowHex(0));
  EXPECT_EQ("1010101010101010", early->RowHex(0));
  EXPECT_EQ(S_OK, effect->ReleaseSlot(slot));
}

// A fault inside the render is reported (a dump is left), answered as a
// failure, and leaves the plug-in lock and the slot free.
TEST_F(RenderTest, AFaultInARenderAnswersEFailAndLeavesADump) {
  auto effect = MakeEffect(true);
  auto faulting = Image(0);
  faulting->faultInPixels = true;
  FILETIME start;
  GetSystemTimeAsFileTime(&start);
  const int before = plugins_testing::CrashDumpsSince("plugins_edius_tests", start);
  int32_t slot = -1;
  ASSERT_EQ(S_OK, effect->Acquire(&slot));
  EXPECT_EQ(E_FAIL, effect->RenderCall(a_.get(), b_.get(), faulting.get(), 50, 10, edius::OrderValue(1, 0), slot));
  // Only a process's first report leaves a dump: this is the one fault of
  // the program, and run again in the same process it leaves none.
  static int dumps = 1;
  EXPECT_EQ(before + std::exchange(dumps, 0), plugins_testing::CrashDumpsSince("plugins_edius_tests", start));
  // The same slot and another thread go on.
  EXPECT_EQ(S_OK, effect->RenderCall(a_.get(), b_.get(), output_.get(), 50, 10, edius::OrderValue(1, 0), slot));
  EXPECT_EQ(S_OK, effect->ReleaseSlot(slot));
  std::vector<HRESULT> answers;
  EXPECT_TRUE(plugins_testing::RunsOnAnotherThread(
      [&] { answers = effect->RenderFrame(a_.get(), b_.get(), output_.get(), 50, 10, 2); }));
  EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK, S_OK}), answers);
}

}  // namespace
}  // namespace edius_test
