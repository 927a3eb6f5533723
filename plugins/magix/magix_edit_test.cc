// The modal edit: the dialog's frame, its image callback, the state stored
// after a changed edit and nothing after an unchanged one, and renders
// refused while it is open.
#include <gtest/gtest.h>

#include "plugins/magix/testing/magix_test_env.h"
#include "qllib/ql_records.h"

namespace {

using dssupport_standin::Field;
using dssupport_standin::RecordOf;
using magix_test::PluginTest;
using magix_test::StateBytes;
using magix_test::Text;

class EditTest : public PluginTest {};

// The record after "rec=" in a callback line of the stand-in.
template <class Record>
Record CallbackRecord(const std::string& line) {
  return RecordOf<Record>(line);
}

TEST_F(EditTest, AChangedEditStoresTheNewProjectAndTheNextRenderLoadsIt) {
  auto host = MakeHost(false);
  // The steps run in order inside the dialog: the timing is asked, then frame 3 of input 0, and
  // the hex text, the bytes of "proj", becomes the project.
  standin_.SetEditScript("timing; frame 0 3; set 70726f6a");
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Edit());
  // The list is compared whole, so a missing, extra or reordered library call fails here. The
  // generation is read on both sides of the dialog, and the project is applied and read before
  // Ql_Free_g ends the GUI.
  const std::vector<std::string> expected = {
      "Ql_NewGui", "Ql_SetLink_gh", "Ql_SetV_iai", "Ql_SetV_iai", "Ql_ObtainPrj_hi", "Ql_ImageHandler_gisaa",
      "Ql_GetGernerationID_g", "Ql_DoEdit_ga", "callback", "callback", "edit", "Ql_DoEdit_ga",
      "Ql_GetGernerationID_g", "Ql_ImageHandler_gisaa", "Ql_Apply_g", "Ql_ReadPrjStore_hiisi",
      "Ql_ReadPrjStore_hiisi", "Ql_Free_g"};
  EXPECT_EQ(expected, Calls());

  const std::string dialog = LinesOf("Ql_DoEdit_ga").at(0);
  // The parent window is disabled while the dialog runs; the last check of this group sees that it
  // was enabled again afterwards.
  EXPECT_EQ("0", Field(dialog, "parentEnabled"));
  const QlEditInfo info = RecordOf<QlEditInfo>(dialog);
  EXPECT_EQ(magix_host::TestHost::window(), info.parent);
  EXPECT_EQ(25.0, info.framesPerSecond);
  // For a 4:3 picture of 720 by 576 pixels this is 1.3333 * 576 / 720, about 1.0667.
  EXPECT_DOUBLE_EQ(4.0 / 3.0 * 576 / 720, info.pixelAspect);
  EXPECT_EQ(4.0, info.duration);  // 100 frames at 25 per second
  EXPECT_EQ(720, info.width);
  EXPECT_EQ(576, info.height);
  EXPECT_EQ(0, info.optionA);
  EXPECT_EQ(0, info.optionB);
  EXPECT_EQ(0, info.optionC);
  EXPECT_TRUE(IsWindowEnabled(info.parent));

  // Timing: the frame rate and the length in frames.
  const std::vector<std::string> callbacks = LinesOf("callback");
  const QlTimingAnswer timing = CallbackRecord<QlTimingAnswer>(callbacks.at(0));
  EXPECT_EQ(25.0, timing.framesPerSecond);
  EXPECT_EQ(100.0, timing.length);
  // A frame: one field of the source, bottom-up, carrying the asked input.
  const QlImageDesc frame = CallbackRecord<QlImageDesc>(callbacks.at(1));
  EXPECT_EQ("1", dssupport_standin::Answer(callbacks[1]));
  EXPECT_EQ(0, frame.index);
  EXPECT_EQ(QlFormat_Rgb32, frame.format);
  EXPECT_EQ(host->source(0).PictureRow(0), frame.pixels);
  // The source is 8 by 4 pixels of 32 bits, so a row takes 32 bytes. Bottom-up makes the stride
  // -32, and taking every second row doubles it to -64; the field then has (4 + 1) / 2 = 2 rows.
  EXPECT_EQ(-64, frame.stride);
  EXPECT_EQ(2, frame.height);
  // Frame 3 of 100 becomes the relative time 0.03, and the filter's input 0 is the host's input 1.
  EXPECT_EQ(std::vector<std::string>{"image input=1 time=0.0300"},
            std::vector<std::string>(host->site().calls.end() - 1, host->site().calls.end()));
  // The image lent to the dialog has been given back: one reference is left.
  EXPECT_EQ(1, host->source(0).references());

  EXPECT_EQ(StateBytes(1, Text("proj"), magix_test::kOwnGuiState), host->site().state.bytes);
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  EXPECT_EQ("70726f6a", Field(LinesOf("Ql_ObtainPrj_hai")[0], "bytes"));
}

// The dialog's frame is one field from the top: of an odd height it holds
// the bottom row too.
TEST_F(EditTest, TheFieldOfAnOddHeightKeepsItsBottomRow) {
  magix_host::BitmapLayout layout;
  layout.height = 5;
  auto host = MakeHost(false, true, layout);
  standin_.SetEditScript("frame 0 0");
  standin_.ClearLog();
  EXPECT_EQ(S_FALSE, host->Edit());
  const QlImageDesc frame = CallbackRecord<QlImageDesc>(LinesOf("callback").at(0));
  EXPECT_EQ(host->source(0).PictureRow(0), frame.pixels);
  EXPECT_EQ(-64, frame.stride);
  EXPECT_EQ(3, frame.height);  // rows 0, 2 and 4
}

TEST_F(EditTest, AnUnchangedEditStoresNothing) {
  auto host = MakeHost(true);
  host->site().state.bytes = StateBytes(4, Text("kept"), {9, 9, 9, 9, 9});
  const std::vector<uint8_t> before = host->site().state.bytes;
  standin_.SetEditScript("frame 1 0");
  standin_.ClearLog();
  EXPECT_EQ(S_FALSE, host->Edit());
  EXPECT_EQ(0, host->site().state.newBytesCalls);
  EXPECT_EQ(before, host->site().state.bytes);
  EXPECT_TRUE(LinesOf("Ql_Apply_g").empty());
  // The GUI is freed although no project was applied.
  EXPECT_EQ(1u, LinesOf("Ql_Free_g").size());
  // A second, changed edit keeps the stored GUI state and raises the generation.
  standin_.SetEditScript("set 6e6577");
  EXPECT_EQ(S_OK, host->Edit());
  // The generation follows the stored one, 4 + 1 = 5, and the five GUI bytes are carried over
  // beside the new project.
  EXPECT_EQ(StateBytes(5, Text("new"), {9, 9, 9, 9, 9}), host->site().state.bytes);
}

// The host must not take an edit for saved when its state object refused the
// new bytes: it keeps what it stored, and the answer says the edit failed.
TEST_F(EditTest, AChangedEditThatCannotBeStoredAnswersFailed) {
  auto host = MakeHost(false);
  host->site().state.bytes = StateBytes(4, Text("kept"), magix_test::kOwnGuiState);
  const std::vector<uint8_t> before = host->site().state.bytes;
  host->site().state.refuseNewBytes = true;
  standin_.SetEditScript("set 6e6577");
  EXPECT_EQ(E_FAIL, host->Edit());
  EXPECT_EQ(before, host->site().state.bytes);
  // Once the host takes bytes again, the next changed edit is stored.
  host->site().state.refuseNewBytes = false;
  standin_.SetEditScript("set 6e657721");
  EXPECT_EQ(S_OK, host->Edit());
  // The generation is 5 and not 6: the refused edit left 4 in the host's state, and the next
  // number counts from what is stored.
  EXPECT_EQ(StateBytes(5, Text("new!"), magix_test::kOwnGuiState), host->site().state.bytes);
}

TEST_F(EditTest, AnotherModeAnswersNotImplementedAndShowsNothing) {
  auto host = MakeHost(false);
  standin_.ClearLog();
  EXPECT_EQ(E_NOTIMPL, host->Edit(1));
  EXPECT_TRUE(Log().empty());
  // When the library makes no GUI, the supported mode gets the same answer as an unknown one.
  standin_.FailCalls("Ql_NewGui", 1);
  EXPECT_EQ(E_NOTIMPL, host->Edit());
}

// Carries both hosts into the hook and their answers out. The results start as E_PENDING, so a
// hook that never ran cannot pass for a refused render.
struct DuringEdit {
  magix_host::TestHost* same;
  magix_host::TestHost* other;
  HRESULT sameResult = E_PENDING;
  HRESULT otherResult = E_PENDING;
};

TEST_F(EditTest, RendersAreRefusedWhileAnEditIsOpen) {
  auto host = MakeHost(true);
  auto other = MakeHost(false);
  DuringEdit during = {host.get(), other.get()};
  // The hook captures nothing and reaches the test's data through its context pointer, so `during`
  // has to outlive the edit.
  standin_.SetEditHook(
      [](void* context) {
        auto* d = static_cast<DuringEdit*>(context);
        d->sameResult = d->same->Render();
        d->otherResult = d->other->Render();
      },
      &during);
  standin_.SetEditScript("hook");
  EXPECT_EQ(S_FALSE, host->Edit());
  EXPECT_EQ(E_FAIL, during.sameResult);
  // The refusal covers the whole plug-in: an effect with no dialog of its own is turned away too.
  EXPECT_EQ(E_FAIL, during.otherResult);
  // A refused render still gives its source back.
  EXPECT_EQ(1, other->source(0).references());
  EXPECT_EQ(S_OK, other->Render());
  EXPECT_EQ(S_OK, host->Render());
}

TEST_F(EditTest, TheImageCallbackAsksTheHostForTheRightInputAndTime) {
  // The host counts inputs from 1. A transition's inputs 0 and 1 are the host's 1 and 2, while a
  // filter asks for host input 1 even for the dialog's input 1. The time is frame / length, 50 /
  // 100 = 0.5; frame 150 of 100 is held at 0.999, and a length of 0 gives time 0 instead of a
  // division by zero.
  const struct {
    const char* name;
    bool transition;
    int32_t lengthFrames;
    const char* step;
    const char* hostCall;
    int32_t index;
  } cases[] = {
      {"filter, input 1", false, 100, "frame 1 50", "image input=1 time=0.5000", 1},
      {"transition, input 1", true, 100, "frame 1 50", "image input=2 time=0.5000", 1},
      {"past the end", true, 100, "frame 0 150", "image input=1 time=0.9990", 0},
      {"no length", false, 0, "frame 0 5", "image input=1 time=0.0000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = MakeHost(c.transition);
    host->site().lengthFrames = c.lengthFrames;
    standin_.SetEditScript(c.step);
    standin_.ClearLog();
    EXPECT_EQ(S_FALSE, host->Edit());
    EXPECT_EQ(c.hostCall, host->site().calls.back());
    const std::string line = LinesOf("callback").at(0);
    EXPECT_EQ("1", dssupport_standin::Answer(line));
    // The record carries the input number the dialog asked for, not the host's number.
    EXPECT_EQ(c.index, CallbackRecord<QlImageDesc>(line).index);
  }
}

TEST_F(EditTest, WithoutAFrameSizeTheDialogTakesTheSourcesSize) {
  auto host = MakeHost(false);
  host->site().frameSize[0] = 0;
  host->site().frameSize[1] = 0;
  standin_.ClearLog();
  EXPECT_EQ(S_FALSE, host->Edit());
  const QlEditInfo info = RecordOf<QlEditInfo>(LinesOf("Ql_DoEdit_ga").at(0));
  EXPECT_EQ(8, info.width);
  EXPECT_EQ(4, info.height);
  EXPECT_DOUBLE_EQ(4.0 / 3.0 * 4 / 8, info.pixelAspect);
  // The size comes from the host's first image at time 0. The test scripts no frame step, so this
  // request is the edit's own.
  EXPECT_EQ("image input=1 time=0.0000", host->site().calls.back());
}

}  // namespace

namespace {

TEST_F(EditTest, AFaultInsideTheDialogAnswersFailedAndLetsRendersIn) {
  auto host = MakeHost(false);
  standin_.SetEditHook(dssupport_standin::FaultingHook, nullptr);
  standin_.SetEditScript("hook");
  EXPECT_EQ(E_FAIL, host->Edit());
  standin_.SetEditHook(nullptr, nullptr);
  EXPECT_EQ(S_OK, host->Render());
  // The second render runs on another thread, because a lock left held by this thread might still
  // let this thread in.
  EXPECT_EQ(S_OK, magix_test::RenderElsewhere());
}

}  // namespace
