// The edit: the project written back into "data", "DataID" raised after
// every edit, a new "ID" at the first save only.
#include <gtest/gtest.h>

#include "avid/identifiers.h"
#include "plugins/avid/avid_test_env.h"
#include "qllib/ql_records.h"

namespace {

using avid_test::PluginTest;

using EditTest = PluginTest;

std::vector<uint8_t> Bytes(avx2_host::TestHost& host, const GUID& id) { return host.parameters().Find(id)->bytes; }

TEST_F(EditTest, UnchangedEditRaisesDataIdOnly) {
  auto host = MakeHost(false);
  ASSERT_EQ(avx2::kAvxOk, host->Edit());
  EXPECT_EQ(2, host->parameters().Int(avid_ns::kParamDataId));
  EXPECT_EQ(std::vector<uint8_t>{0}, Bytes(*host, avid_ns::kParamData));
  EXPECT_EQ(std::vector<uint8_t>(16, 0), Bytes(*host, avid_ns::kParamId));
  EXPECT_TRUE(LinesOf("Ql_Apply_g").empty());
  EXPECT_TRUE(LinesOf("Ql_ReadPrjStore_hiisi").empty());
  // The dialog ran with the effect kind, on the project and with the timing.
  const auto edit = dssupport_standin::RecordOf<QlEditInfo>(LinesOf("Ql_DoEdit_ga")[0]);
  EXPECT_EQ(1, edit.optionA);
  EXPECT_DOUBLE_EQ(25.0, edit.framesPerSecond);
  EXPECT_DOUBLE_EQ(99.0 / 25.0, edit.duration);
  EXPECT_EQ(720, edit.width);
  EXPECT_EQ(1, edit.optionB & 1);
  EXPECT_EQ(2, edit.optionC & 2);
  EXPECT_EQ((std::vector<std::string>{"preview made", "preview start 0 0 0 0 0", "preview end"}),
            [&] {
              std::vector<std::string> preview;
              for (const std::string& line : host->log())
                if (line.compare(0, 7, "preview") == 0) preview.push_back(line);
              return preview;
            }());
}

TEST_F(EditTest, ChangedEditSavesProjectAndGivesIdOnce) {
  auto filter = MakeHost(false);
  ASSERT_EQ(avx2::kAvxOk, filter->Render());  // the library was last told "filter"
  auto host = MakeHost(true);
  standin_.SetEditScript("set 0a0b0c0d0e");
  ASSERT_EQ(avx2::kAvxOk, host->Edit());
  // A fresh transition edits the transition's default project.
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hi").size());
  EXPECT_EQ("1", dssupport_standin::Field(LinesOf("Ql_ObtainPrj_hi")[0], "kind"));
  EXPECT_EQ((std::vector<uint8_t>{0x0a, 0x0b, 0x0c, 0x0d, 0x0e}), Bytes(*host, avid_ns::kParamData));
  EXPECT_EQ(2, host->parameters().Int(avid_ns::kParamDataId));
  const std::vector<uint8_t> id = Bytes(*host, avid_ns::kParamId);
  EXPECT_NE(std::vector<uint8_t>(16, 0), id);

  standin_.SetEditScript("set 01020304");
  ASSERT_EQ(avx2::kAvxOk, host->Edit());
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), Bytes(*host, avid_ns::kParamData));
  EXPECT_EQ(3, host->parameters().Int(avid_ns::kParamDataId));
  EXPECT_EQ(id, Bytes(*host, avid_ns::kParamId));

  // The effect object sees the new identity and loads the edited project.
  standin_.ClearLog();
  ASSERT_EQ(avx2::kAvxOk, host->Render());
  ASSERT_EQ(1u, LinesOf("Ql_ObtainPrj_hai").size());
  EXPECT_EQ("01020304", dssupport_standin::Field(LinesOf("Ql_ObtainPrj_hai")[0], "bytes"));
}

// The dialog asks the plug-in for timing and source frames through its
// image callback; a transition's second input comes from the second clip.
TEST_F(EditTest, ImageCallbackAnswersTimingAndFrames) {
  auto host = MakeHost(true);
  standin_.SetEditScript("timing; frame 0 5; frame 1 500");
  ASSERT_EQ(avx2::kAvxOk, host->Edit());
  std::vector<std::string> callbacks = LinesOf("callback");
  ASSERT_EQ(3u, callbacks.size());
  EXPECT_EQ("1", dssupport_standin::Answer(callbacks[0]));
  const auto timing = dssupport_standin::RecordOf<QlTimingAnswer>(callbacks[0]);
  EXPECT_DOUBLE_EQ(25.0, timing.framesPerSecond);
  EXPECT_DOUBLE_EQ(100 * 25.0, timing.length);
  EXPECT_EQ("1", dssupport_standin::Answer(callbacks[1]));
  EXPECT_EQ("1010101010101010", dssupport_standin::Field(callbacks[1], "top"));
  EXPECT_EQ("2020202020202020", dssupport_standin::Field(callbacks[2], "top"));
  // The frame past the end is the last one.
  EXPECT_NE(host->log().end(), std::find(host->log().begin(), host->log().end(), "frame image input=1 frame=99 1 4"));
}

// A change in the dialog (notify type 1) applies it and shows the frame at
// the edit's position in the host's preview.
TEST_F(EditTest, ChangeInDialogRendersThePreview) {
  auto host = MakeHost(false);
  standin_.SetEditScript("notify 2 0; notify 1 0");
  ASSERT_EQ(avx2::kAvxOk, host->Edit(50.0));
  const std::vector<std::string> calls = Calls();
  const auto apply = std::find(calls.begin(), calls.end(), "Ql_Apply_g");
  ASSERT_NE(calls.end(), apply);
  EXPECT_EQ((std::vector<std::string>{"Ql_Apply_g", "Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha",
                                      "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha", "Ql_SetRenderInfo_ha",
                                      "Ql_Render_h"}),
            std::vector<std::string>(apply, apply + 7));
  const auto info = dssupport_standin::RecordOf<QlRenderInfo>(LinesOf("Ql_SetRenderInfo_ha")[0]);
  EXPECT_DOUBLE_EQ(2.0, info.time);  // frame 50 at 25 frames a second
  EXPECT_EQ(0x64, info.flags);
  const auto output = dssupport_standin::RecordOf<QlImageDesc>(LinesOf("Ql_SetRenderOutput_ha")[0]);
  EXPECT_EQ(QlFormat_Yuv422, output.index);
  EXPECT_EQ(720 * 4, output.stride);
  EXPECT_NE(host->log().end(), std::find(host->log().begin(), host->log().end(), "frame image input=0 frame=50 1 4"));
  EXPECT_NE(host->log().end(),
            std::find(host->log().begin(), host->log().end(), "preview image pixels 720 576 2880 8 2"));
}

// While the dialog is open every render and initialisation in the process
// answers busy; a fault inside the dialog lets them in again.
TEST_F(EditTest, RendersAreBusyWhileTheDialogIsOpen) {
  auto host = MakeHost(false);
  auto other = MakeHost(true);
  struct DuringEdit {
    avx2_host::TestHost* same;
    avx2_host::TestHost* other;
    avx2::AvxResult sameRender, otherRender, otherInitialize;
  } during = {host.get(), other.get(), avx2::kAvxOk, avx2::kAvxOk, avx2::kAvxOk};
  standin_.SetEditHook(
      [](void* context) {
        auto* d = static_cast<DuringEdit*>(context);
        d->sameRender = d->same->Render();
        d->otherRender = d->other->Render();
        d->otherInitialize = d->other->Initialize();
      },
      &during);
  standin_.SetEditScript("hook");
  ASSERT_EQ(avx2::kAvxOk, host->Edit());
  EXPECT_EQ(avx2::kAvxBusy, during.sameRender);
  EXPECT_EQ(avx2::kAvxBusy, during.otherRender);
  EXPECT_EQ(avx2::kAvxBusy, during.otherInitialize);
  standin_.SetEditHook(nullptr, nullptr);
  EXPECT_EQ(avx2::kAvxOk, host->Render());
  EXPECT_EQ(avx2::kAvxOk, other->Render());

  standin_.SetEditHook(dssupport_standin::FaultingHook, nullptr);
  EXPECT_EQ(avx2::kAvxFailed, host->Edit());
  standin_.SetEditHook(nullptr, nullptr);
  EXPECT_EQ(avx2::kAvxOk, other->Render());
}

}  // namespace
