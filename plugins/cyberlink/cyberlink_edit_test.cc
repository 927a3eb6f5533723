// The modal edit: the dialog's frame and image callback, the new project in
// the bin of every keyframe after a changed edit, nothing stored after an
// unchanged one or a read that gives nothing or too much, and renders
// refused while it is open.
#include <gtest/gtest.h>

#include <string>

#include "plugins/cyberlink/testing/cyberlink_test_env.h"
#include "qllib/ql_records.h"

namespace {

using cyberlink_host::BinBytes;
using cyberlink_test::PluginTest;
using cyberlink_test::Text;
using dssupport_standin::Field;
using dssupport_standin::RecordOf;

class EditTest : public PluginTest {};

TEST_F(EditTest, AChangedEditPutsTheNewProjectIntoEveryKeyframe) {
  auto host = MakeHost(false);
  host->SetCurrentBin(BinBytes(Text("old")));
  host->AddKeyframes(2);
  // A render hands the host's source over; the dialog sees it.
  ASSERT_EQ(S_OK, host->Render());
  standin_.SetEditScript("timing; frame 1 7; set 70726f6a");
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Edit());
  const std::vector<std::string> expected = {
      "Ql_SetV_iai", "Ql_ObtainPrj_hai", "Ql_NewGui", "Ql_SetLink_gh", "Ql_GetGernerationID_g",
      "Ql_ImageHandler_gisaa", "Ql_DoEdit_ga", "callback", "callback", "edit", "Ql_DoEdit_ga",
      "Ql_ImageHandler_gisaa", "Ql_GetGernerationID_g", "Ql_Free_h", "Ql_Apply_g", "Ql_Read_giisi",
      "Ql_Read_giisi", "Ql_Free_g"};
  EXPECT_EQ(expected, Calls());
  EXPECT_EQ("2", Field(Log()[0], "value"));

  const std::string dialog = LinesOf("Ql_DoEdit_ga").at(0);
  EXPECT_EQ("0", Field(dialog, "parentEnabled"));
  const QlEditInfo info = RecordOf<QlEditInfo>(dialog);
  EXPECT_EQ(cyberlink_host::TestHost::window(), info.parent);
  EXPECT_EQ(25.0, info.framesPerSecond);
  EXPECT_FLOAT_EQ(4.0f / 3.0f * 4.0f / 8.0f, static_cast<float>(info.pixelAspect));
  EXPECT_EQ(4.0, info.duration);
  EXPECT_EQ(8, info.width);
  EXPECT_EQ(4, info.height);
  EXPECT_EQ(0, info.optionA | info.optionB | info.optionC);
  EXPECT_TRUE(IsWindowEnabled(info.parent));

  const std::vector<std::string> callbacks = LinesOf("callback");
  const QlTimingAnswer timing = RecordOf<QlTimingAnswer>(callbacks.at(0));
  EXPECT_EQ(25.0, timing.framesPerSecond);
  EXPECT_EQ(4.0, timing.length);
  // A filter's dialog asking for input 1 gets a copy of source 0.
  EXPECT_EQ("1", dssupport_standin::Answer(callbacks.at(1)));
  EXPECT_EQ(host->sources[0].RowHex(0), Field(callbacks[1], "top"));
  const QlImageDesc frame = RecordOf<QlImageDesc>(callbacks[1]);
  EXPECT_EQ(QlFormat_Rgb32Host, frame.format);
  EXPECT_EQ(32, frame.stride);
  EXPECT_EQ(8, frame.width);
  EXPECT_EQ(4, frame.height);
  EXPECT_NE(host->sources[0].pixels.data(), frame.pixels);

  EXPECT_EQ(1, host->changed);
  const std::vector<std::string> keyframeCalls = {"count", "get 0", "add 100 arg=7", "get 1", "add 200 arg=7"};
  EXPECT_EQ(keyframeCalls, host->keyframes.calls);
  for (const cyberlink_host::Keyframe& keyframe : host->keyframes.keyframes)
    EXPECT_EQ(BinBytes(Text("proj")), keyframe.bin);

  // The instance went with the edit: the next render makes one and loads the bin.
  standin_.ClearLog();
  ASSERT_EQ(S_OK, host->Render());
  EXPECT_EQ(1u, LinesOf("Ql_NewInstance").size());
  EXPECT_EQ("70726f6a", Field(LinesOf("Ql_ObtainPrj_hai").at(0), "bytes"));
}

TEST_F(EditTest, WithoutKeyframesTheCurrentBinTakesTheProject) {
  auto host = MakeHost(true);
  standin_.SetEditScript("set 6e6577");
  ASSERT_EQ(S_OK, host->Edit());
  EXPECT_EQ(Text("new"), host->CurrentProject());
  EXPECT_EQ(1, host->changed);
  EXPECT_EQ(std::vector<std::string>{"count"}, host->keyframes.calls);
}

TEST_F(EditTest, NothingIsStoredOrFlaggedWhenNothingChangedOrTheReadGivesNoProject) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"unchanged", "frame 0 0"},
      // The library reports a change but has no bytes to give.
      {"size 0", "claim 0; touch"},
      // More than a bin can hold: the save is refused, the old bins kept.
      {"too large", "claim 1048568; touch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = MakeHost(false);
    host->SetCurrentBin(BinBytes(Text("kept")));
    host->AddKeyframes(2);
    host->changed = -5;
    standin_.SetEditScript(c.script);
    EXPECT_EQ(S_OK, host->Edit());
    EXPECT_EQ(-5, host->changed);
    EXPECT_EQ(Text("kept"), host->CurrentProject());
    for (const cyberlink_host::Keyframe& keyframe : host->keyframes.keyframes)
      EXPECT_EQ(BinBytes(Text("kept")), keyframe.bin);
    EXPECT_TRUE(host->keyframes.calls.empty());
  }
  // The largest project that fits is stored.
  auto host = MakeHost(false);
  standin_.SetEditScript(("set " + std::string(2 * 1048567, '7')).c_str());
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ(1, host->changed);
  EXPECT_EQ(0xFFFFFu, host->currentBin()->size);
}

TEST_F(EditTest, AFailedKeyframeOrReadAnswersItsCodeWithoutTheFlag) {
  auto host = MakeHost(false);
  host->AddKeyframes(2);
  host->keyframes.failGetAt = 1;
  standin_.SetEditScript("set 01020304");
  EXPECT_EQ(S_OK, host->Edit());  // the keyframes' answer is not the edit's
  EXPECT_EQ(0, host->changed);
  EXPECT_EQ(BinBytes({1, 2, 3, 4}), host->keyframes.keyframes[0].bin);

  host->keyframes.failGetAt = -1;
  // The library announces fewer bytes than it then has to copy.
  standin_.SetEditScript("set 0506; claim 1");
  EXPECT_EQ(E_OUTOFMEMORY, host->Edit());
  EXPECT_EQ(0, host->changed);
  standin_.FailCalls("Ql_NewGui", 1);
  EXPECT_EQ(E_OUTOFMEMORY, host->Edit());
}

struct DuringEdit {
  cyberlink_host::TestHost* other;
  HRESULT render = E_PENDING;
  HRESULT thumbnail = E_PENDING;
  HRESULT edit = E_PENDING;
  HRESULT check = E_PENDING;
};

TEST_F(EditTest, WhileAnEditIsOpenOtherEffectsMayOnlyCheckAndDrawTheirThumbnail) {
  auto host = MakeHost(true);
  auto other = MakeHost(false);
  DuringEdit during = {other.get()};
  standin_.SetEditHook(
      [](void* context) {
        auto* d = static_cast<DuringEdit*>(context);
        // From another thread, as the host's render thread would.
        cyberlink_test::RunsOnAnotherThread([d] {
          d->render = d->other->Render();
          d->thumbnail = d->other->Thumbnail();
          d->edit = d->other->Edit();
          d->check = d->other->handlers().check(&d->other->record());
        });
      },
      &during);
  standin_.SetEditScript("hook");
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ(E_ACCESSDENIED, during.render);
  EXPECT_EQ(S_OK, during.thumbnail);
  EXPECT_EQ(E_ACCESSDENIED, during.edit);
  EXPECT_EQ(S_OK, during.check);
  EXPECT_EQ(S_OK, other->Render());
  const std::vector<std::string> errors = Errors();
  ASSERT_LE(2u, errors.size());
  EXPECT_EQ(0u, errors[0].find("\aNot Allowed while UI is opened hr=0x80070005 failed at: .\\VideoFilter:"));
  EXPECT_EQ(0u, errors[1].find("\aUI already opened hr=0x80070005 failed at: .\\VideoFilter:"));
}

}  // namespace

namespace {

TEST_F(EditTest, AFaultInsideTheDialogAnswersFailedAndLetsRendersIn) {
  auto host = MakeHost(false);
  standin_.SetEditHook(dssupport_standin::FaultingHook, nullptr);
  standin_.SetEditScript("hook");
  EXPECT_EQ(E_FAIL, host->Edit());
  standin_.SetEditHook(nullptr, nullptr);
  // The edit flag and the lock are free again, also for another thread.
  EXPECT_EQ(S_OK, cyberlink_test::RenderElsewhere());
}

}  // namespace
