/*
 * Opens the effect's custom dialog through a test host and checks what the library is told, what
 * it gets back and what the host ends up storing. A script set on standin_ before Edit plays the
 * user's part: it asks for frames, changes the project, or calls a hook while the dialog is open.
 * The tests then read the library's call log, the captured error texts and the host's parameters,
 * so a script must be set before Edit and the log cleared when earlier calls would disturb the
 * lookup.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/pinnacle/testing/pinnacle_test_env.h"
#include "qllib/ql_records.h"

namespace {

using dssupport_standin::Answer;
using dssupport_standin::Field;
using dssupport_standin::RecordOf;
using pinnacle_test::Environment;
using pinnacle_test::Hex;
using pinnacle_test::PluginTest;
using rtfx_host::HostImage;
using rtfx_host::ImageLayout;
using rtfx_host::Ref;

// The calls of a log without the handles and answers.
std::vector<std::string> CallsAndArguments(const std::vector<std::string>& lines) {
  std::vector<std::string> calls;
  for (const std::string& line : lines) {
    std::string name = dssupport_standin::CallName(line);
    // Repeated calls to these functions are told apart by the one argument that matters, so a line
    // becomes "Ql_SetNotify_gaia 4" or "Ql_ImageHandler_gisaa null" and the order of the
    // registrations can be compared.
    if (name == "Ql_SetV_iai" || name == "Ql_SetNotify_gaia") name += " " + Field(line, name == "Ql_SetV_iai" ? "key" : "type");
    if (name == "Ql_ImageHandler_gisaa") name += " " + Field(line, "callback");
    calls.push_back(name);
  }
  return calls;
}

class EditTest : public PluginTest {};

// The script's 6e6577 is "new" in hex. The stored touch of 4 must become 5, since the counter goes
// up by one with the save.
TEST_F(EditTest, ChangedEditStoresTheNewProjectAndRaisesTheTouch) {
  auto host = MakeHost(false);
  host->params().Set(4, "old");
  standin_.SetEditScript("frame 0 0; set 6e6577");
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ(5, host->params().touch());
  EXPECT_EQ("new", host->params().bin());

  // The generation is read before and after the dialog, and the project is applied and read only
  // after that second look. The image handler is set to null as soon as the dialog returns, before
  // the apply, and the handle is freed last.
  const std::vector<std::string> expected = {
      "Ql_NewInstance", "Ql_NewGui", "Ql_ObtainPrj_hai", "Ql_GetPrjInfo_ha", "Ql_SetV_iai 4",
      "Ql_GetGernerationID_g", "Ql_SetLink_gh", "Ql_SetNotify_gaia 4", "Ql_SetNotify_gaia 2",
      "Ql_SetNotify_gaia 1", "Ql_ImageHandler_gisaa set", "Ql_DoEdit_ga", "callback", "edit", "Ql_DoEdit_ga",
      "Ql_GetGernerationID_g", "Ql_ImageHandler_gisaa null", "Ql_Apply_g", "Ql_Read_giisi", "Ql_Read_giisi",
      "Ql_ImageHandler_gisaa null", "Ql_Free_g"};
  EXPECT_EQ(expected, CallsAndArguments(Log()));
  // The first Ql_DoEdit_ga line shows the host's window disabled while the dialog is up;
  // afterwards it must be enabled and active again, or the user could not go on working in the
  // host.
  EXPECT_EQ("0", Field(LinesOf("Ql_DoEdit_ga").at(0), "parentEnabled"));
  EXPECT_TRUE(IsWindowEnabled(host->window()));
  EXPECT_EQ(host->window(), GetActiveWindow());

  // The next render loads what the host now stores.
  standin_.ClearLog();
  EXPECT_EQ(S_OK, host->Render());
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  EXPECT_EQ("6e6577", Field(LinesOf("Ql_ObtainPrj_hai")[0], "bytes"));
}

// The expected duration is the sequence's length less one frame: at 25 frames per second a frame
// takes 1 / 25 = 0.04 s, so 4.0 becomes 3.96. Without a frame rate there is no frame to take off
// and 4.0 stays. The image is 10 x 4 and the sequence 8 x 6, so the size tells which of the two
// was used.
TEST_F(EditTest, EditInformationDescribesTheSequenceAndTheFirstFrame) {
  ImageLayout layout;
  layout.pixelAspect = 1.0925;
  layout.width = 10;
  layout.height = 4;
  const struct {
    const char* name;
    double framesPerSecond;
    int32_t right;  // of the sequence's rectangle
    unsigned refuse;
    double duration;
    int32_t width;
    int32_t height;
  } cases[] = {
      {"sequence rectangle", 25.0, 8, 0, 4.0 - 0.04, 8, 6},
      {"empty rectangle: the first frame's", 25.0, 0, 0, 4.0 - 0.04, 10, 4},
      {"no frame rate", 0.0, 8, 0, 4.0, 8, 6},
      {"sequence refused", 25.0, 8, rtfx_host::kRefuseSequence, 0.0, 10, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = MakeHost(false, layout);
    host->settings().sequence.framesPerSecond = c.framesPerSecond;
    host->settings().sequence.right = c.right;
    host->settings().refuse = c.refuse;
    standin_.ClearLog();
    // This test sets no edit script, so nothing changes and Edit answers E_FAIL; the record handed
    // to the dialog is in the log all the same.
    EXPECT_EQ(E_FAIL, host->Edit());
    const auto info = RecordOf<QlEditInfo>(LinesOf("Ql_DoEdit_ga").at(0));
    EXPECT_EQ(host->window(), info.parent);
    EXPECT_EQ(1, info.optionA);
    EXPECT_EQ(1, info.optionB);
    EXPECT_EQ(0, info.optionC);
    EXPECT_EQ(c.refuse ? 0.0 : c.framesPerSecond, info.framesPerSecond);
    EXPECT_DOUBLE_EQ(c.duration, info.duration);
    // The aspect passes through a float on its way, and 1.0925 has no exact float form, so the
    // expected value has to be rounded the same way.
    EXPECT_EQ(static_cast<double>(static_cast<float>(1.0925)), info.pixelAspect);
    EXPECT_EQ(c.width, info.width);
    EXPECT_EQ(c.height, info.height);
  }
}

// The first two cases leave the generation alone, the second even though it asks for a frame and
// the timing. The host starts with touch 9 and "kept", and both must survive.
TEST_F(EditTest, UnchangedEditStoresNothing) {
  const struct {
    const char* script;
    HRESULT answer;
  } cases[] = {
      {"", E_FAIL},
      {"frame 0 1; timing", E_FAIL},
      // A new generation whose project reads as 0 bytes: nothing to store.
      {"touch; claim 0", S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto host = MakeHost(true);
    host->params().Set(9, "kept");
    standin_.SetEditScript(c.script);
    standin_.ClearLog();
    EXPECT_EQ(c.answer, host->Edit());
    EXPECT_EQ(0, host->params().writes());
    EXPECT_EQ(9, host->params().touch());
    EXPECT_EQ("kept", host->params().bin());
    // S_OK goes with a new generation, not with stored bytes: the third case applies the edit and
    // still writes nothing. The handle is freed on both ways out.
    EXPECT_EQ(c.answer == S_OK ? 1u : 0u, LinesOf("Ql_Apply_g").size());
    EXPECT_EQ(1u, LinesOf("Ql_Free_g").size());
  }
}

// Renders the effect from another thread while the dialog is open.
struct RenderDuringEdit {
  rtfx_host::TestHost* host;
  // The starting values are the opposite of what the test expects, so a hook that never ran cannot
  // pass for a success.
  bool finished = false;
  HRESULT result = E_PENDING;
  BOOL parentEnabled = TRUE;
};

// The hook runs inside the open dialog and renders from a second thread. If the dialog were run
// under the plug-in's lock, that render could not finish before the dialog closed.
TEST_F(EditTest, HostMayRenderWhileTheDialogIsOpen) {
  auto host = MakeHost(false);
  ASSERT_EQ(S_OK, host->Create());
  RenderDuringEdit during{host.get()};
  standin_.SetEditHook(
      [](void* context) {
        auto* job = static_cast<RenderDuringEdit*>(context);
        job->parentEnabled = IsWindowEnabled(job->host->window());
        job->finished = pinnacle_test::RunsOnAnotherThread([job] { job->result = job->host->Render(); });
      },
      &during);
  standin_.SetEditScript("hook; set 6f6b");
  EXPECT_EQ(S_OK, host->Edit());
  // The dialog runs outside the plug-in's lock: the render went through.
  EXPECT_TRUE(during.finished);
  EXPECT_EQ(S_OK, during.result);
  EXPECT_FALSE(during.parentEnabled);
  std::vector<std::string> calls = dssupport_standin::CallNames(Log());
  const auto render = std::find(calls.begin(), calls.end(), "Ql_Render_h");
  const auto closed = std::find(calls.begin(), calls.end(), "Ql_Apply_g");
  // A render missing from the log fails here too, because find then gives end(), which cannot lie
  // before another position.
  EXPECT_TRUE(render < closed);
  EXPECT_EQ("ok", host->params().bin());
}

// A script entry "frame 1 3" asks for frame 3 of input 1. Eight entries give eight callback lines,
// so answers[i] belongs to the i-th entry: four frames, the timing, two requests that must be
// refused and one notification.
TEST_F(EditTest, FrameCallbackAnswersOneFieldOfTheAskedInput) {
  ImageLayout layout;  // 8 x 6, bottom-up
  auto host = MakeHost(true, layout);
  const double start = host->settings().sequence.start;
  standin_.SetEditScript(
      "frame 0 2; frame 0 2; frame 1 3; frame 5 3; timing; request 7; nullrequest; notify 2 0.5");
  EXPECT_EQ(E_FAIL, host->Edit());
  const std::vector<std::string> answers = LinesOf("callback");
  ASSERT_EQ(8u, answers.size());

  // A row is 8 pixels of 4 bytes and 4 bytes of padding, 36 in all. One field skips every other
  // row, so the step is 72, negative because the image is stored bottom-up, and 6 rows leave 3.
  const int32_t pitch = 8 * 4 + 4;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(answers[i]);
    EXPECT_EQ("1", Answer(answers[i]));
    const auto desc = RecordOf<QlImageDesc>(answers[i]);
    EXPECT_EQ(static_cast<int32_t>(0xEEEEEEEE), desc.index);  // left as the library had it
    EXPECT_EQ(QlFormat_Rgb32, desc.format);
    EXPECT_EQ(-2 * pitch, desc.stride);
    EXPECT_EQ(3, desc.height);
    EXPECT_EQ(8, desc.width);
  }
  // Every second row from the last one in memory: picture rows 1, 3, 5.
  Ref<HostImage> frame2(host->inputs().clip(0)->FrameAt(start + 2 / 25.0));
  EXPECT_EQ(Hex(frame2->PictureRow(0, 1), 8), Field(answers[0], "top"));
  Ref<HostImage> frame3(host->inputs().clip(1)->FrameAt(start + 3 / 25.0));
  EXPECT_EQ(Hex(frame3->PictureRow(0, 1), 8), Field(answers[2], "top"));
  // An input above 1 counts as 1, and the same frame comes from the cache.
  EXPECT_EQ(Field(answers[2], "top"), Field(answers[3], "top"));
  // The frame at the start comes from the dialog's preparation. Frame 2 was asked for twice but
  // reaches the clip once, at start + 2 / 25 = start + 0.08 s.
  const std::vector<double> first = {start, start + 2 / 25.0};
  EXPECT_EQ(first, host->inputs().clip(0)->askedTimes());
  const std::vector<double> second = {start + 3 / 25.0};
  EXPECT_EQ(second, host->inputs().clip(1)->askedTimes());

  // Timing: frames per second and the effect's length in seconds.
  EXPECT_EQ("1", Answer(answers[4]));
  const auto timing = RecordOf<QlTimingAnswer>(answers[4]);
  EXPECT_EQ(25.0, timing.framesPerSecond);
  // The whole length of 4.0 s, without the one frame taken off that the edit information shows.
  EXPECT_EQ(4.0, timing.length);
  EXPECT_EQ(0, timing.width);
  // Neither an unknown request number nor a null request gets an answer.
  EXPECT_EQ("0", Answer(answers[5]));
  EXPECT_EQ("0", Answer(answers[6]));
  // The notifications reach a callback that does nothing with them.
  EXPECT_EQ("callback notify type=2 -> 0", answers[7]);
}

// The script asks for input 1, which a filter does not have, so the request must reach clip 0, at
// start + 4 / 25 = start + 0.16 s.
TEST_F(EditTest, FilterAnswersEveryInputFromItsOneSource) {
  auto host = MakeHost(false);
  const double start = host->settings().sequence.start;
  standin_.SetEditScript("frame 1 4");
  EXPECT_EQ(E_FAIL, host->Edit());
  EXPECT_EQ("1", Answer(LinesOf("callback").at(0)));
  const std::vector<double> asked = {start, start + 4 / 25.0};
  EXPECT_EQ(asked, host->inputs().clip(0)->askedTimes());
}

// With a rate of 0 the frame number cannot be divided into a time, so every number has to mean the
// start of the sequence.
TEST_F(EditTest, FrameNumbersWithoutAFrameRateGiveTheFirstFrame) {
  auto host = MakeHost(false);
  host->settings().sequence.framesPerSecond = 0.0;
  const double start = host->settings().sequence.start;
  standin_.SetEditScript("frame 0 5; timing");
  EXPECT_EQ(E_FAIL, host->Edit());
  EXPECT_EQ("1", Answer(LinesOf("callback").at(0)));
  // Frame 5 is the frame at the start, which the dialog's preparation asked.
  EXPECT_EQ(std::vector<double>{start}, host->inputs().clip(0)->askedTimes());
}

// The fault is switched on by the hook, after the preparation has fetched its first frame, so it
// strikes in the callback. Frame 9 was not asked for before, so the cache cannot hide it. The
// dialog carries on, and the bytes 6f6b, "ok", are still stored.
TEST_F(EditTest, FaultInTheFrameCallbackAnswersNoFrame) {
  auto host = MakeHost(false);
  standin_.SetEditHook([](void* clip) { static_cast<rtfx_host::HostClip*>(clip)->faultInGetElem = true; },
                       host->inputs().clip(0));
  standin_.SetEditScript("hook; frame 0 9; set 6f6b");
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ("0", Answer(LinesOf("callback").at(0)));
  EXPECT_EQ(std::vector<std::string>{"\aT_QlVideoSource::Callback_func Exception\n"}, Errors());
  EXPECT_EQ("ok", host->params().bin());
  EXPECT_TRUE(pinnacle_test::LockIsFree());
}

// Here the fault is on before Edit, so it strikes ahead of the dialog and ends the whole call with
// E_UNEXPECTED, where a fault in the callback costs only one frame.
TEST_F(EditTest, FaultDuringTheDialogsPreparationIsCaught) {
  auto host = MakeHost(false);
  host->inputs().clip(0)->faultInGetElem = true;
  EXPECT_EQ(E_UNEXPECTED, host->Edit());
  EXPECT_EQ(std::vector<std::string>{"\aT_VideoFilter::DisplayCustomDialog Exception\n"}, Errors());
  EXPECT_EQ(0, host->params().writes());
  EXPECT_TRUE(pinnacle_test::LockIsFree());
}

TEST_F(EditTest, NoSessionNoEdit) {
  const struct {
    const char* call;
    std::vector<std::string> errors;
  } cases[] = {
      {"Ql_NewInstance",
       {"\aT_QlHandle::Open Ql_NewInstance failed\n", "\aT_UI::DoModal Error: OpenHandle() failed\n"}},
      {"Ql_NewGui", {"\aT_QlGui::Open Ql_NewGui failed\n", "\aT_UI::DoModal Error: mGui.Open() failed\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    auto host = MakeHost(false);
    host->params().Set(2, "same");
    // The named call fails once, and each layer adds its own text: first the wrapper whose call
    // failed, then DoModal.
    standin_.FailCalls(c.call, 1);
    Environment::capture().Clear();
    EXPECT_EQ(E_FAIL, host->Edit());
    EXPECT_EQ(c.errors, Errors());
    EXPECT_EQ(0, host->params().writes());
    // A failed start must not leave the host's window disabled.
    EXPECT_TRUE(IsWindowEnabled(host->window()));
    EXPECT_TRUE(pinnacle_test::LockIsFree());
  }
}

// Missing settings, host and inputs are each reported in one call, in that fixed order, rather
// than only the first one found.
TEST_F(EditTest, DialogChecksItsArguments) {
  auto host = MakeHost(false);
  const struct {
    bool param, inputs, settings, app;
    std::vector<std::string> errors;
  } cases[] = {
      {true, true, false, true, {"\aT_VideoFilter::DisplayCustomDialog Error: inSettings == NULL\n"}},
      {true, false, false, false,
       {"\aT_VideoFilter::DisplayCustomDialog Error: inSettings == NULL\n",
        "\aT_VideoFilter::DisplayCustomDialog Error: inHost == NULL\n",
        "\aT_VideoFilter::DisplayCustomDialog Error: inInputs == NULL\n"}},
      {false, true, true, true, {"\aT_VideoFilter::DisplayCustomDialog Error: outParam == NULL\n"}},
  };
  for (const auto& c : cases) {
    Environment::capture().Clear();
    EXPECT_EQ(E_POINTER, host->dialog()->DisplayCustomDialog(c.param ? host->params().outParam() : nullptr,
                                                            c.inputs ? &host->inputs() : nullptr,
                                                            c.settings ? &host->settings() : nullptr,
                                                            c.app ? &host->app() : nullptr));
    EXPECT_EQ(c.errors, Errors());
  }
}

TEST_F(EditTest, HostWithoutAWindowGetsTheWholeWordOfOnes) {
  auto host = MakeHost(false);
  host->settings().refuse = rtfx_host::kRefuseWindow;
  standin_.SetEditScript("set 03");
  EXPECT_EQ(S_OK, host->Edit());
  const std::string line = LinesOf("Ql_DoEdit_ga").at(0);
  // The all-ones value goes to the library unchanged instead of becoming null. The log gives -1
  // for parentEnabled, as against 0 for a real window that was disabled.
  EXPECT_EQ(reinterpret_cast<HWND>(~static_cast<uintptr_t>(0)), RecordOf<QlEditInfo>(line).parent);
  EXPECT_EQ("-1", Field(line, "parentEnabled"));
}

// Each refused parameter gives its own text, and Edit still answers S_OK because the edit itself
// succeeded; a failed save shows only in the texts and the unchanged bytes.
TEST_F(EditTest, SaveFailuresLeaveTheHostsParametersAsTheyWere) {
  auto host = MakeHost(false);
  host->params().Set(1, "before");
  host->params().refuseParameters = true;
  standin_.SetEditScript("set 6f6b");
  Environment::capture().Clear();
  EXPECT_EQ(S_OK, host->Edit());
  const std::vector<std::string> expected = {"\aT_Ql::SaveProject param->GetParameter(, ParamID_Touch) failed\n",
                                             "\aT_Ql::SaveProject param->GetParameter(, ParamID_Bin) failed\n"};
  EXPECT_EQ(expected, Errors());
  EXPECT_EQ("before", host->params().bin());

  // A touch that cannot be read starts again at 1.
  host->params().refuseParameters = false;
  host->params().refuseTouch = true;
  Environment::capture().Clear();
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ(std::vector<std::string>{"\aT_Ql::SaveProject GetValue ParamID_Touch failed\n"}, Errors());
  // The stored touch was already 1, so counting on would have given 2; the 1 shows that the count
  // began again, and the bytes are stored regardless.
  EXPECT_EQ(1, host->params().touch());
  EXPECT_EQ("ok", host->params().bin());
}

}  // namespace
