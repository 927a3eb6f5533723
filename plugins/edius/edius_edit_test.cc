// Edits as the host runs them: OpenEdit makes the dialog object with its
// message window, StartEdit posts the edit, the host's message loop runs the
// library's dialog (the stand-in's script), and CloseEdit ends it.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/edius/edius_test_env.h"
#include "qllib/ql_records.h"

namespace edius_test {
namespace {

using dssupport_standin::Answer;
using dssupport_standin::Field;
using dssupport_standin::RecordOf;

class EditTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    window_ = edius_host::MakeHostWindow();
  }
  void TearDown() override { DestroyWindow(window_); }

  HRESULT Edit(edius_host::HostEffect& effect) { return effect.Edit(&Host().services(), window_); }
  std::vector<std::string> Parts() const {
    std::vector<std::string> parts;
    for (const std::string& line : LinesOf("Ql_Read_giisi")) parts.push_back(Field(line, "part"));
    return parts;
  }
  static std::string Project(const std::vector<uint8_t>& block) {
    return block.size() < 308 ? "?" : std::string(block.begin() + 308, block.end());
  }

  HWND window_ = nullptr;
};

// An edit that changes nothing still reads the project (part 5) and tells
// the host that it changed; the dialog gets the host's sequence.
TEST_F(EditTest, AnUnchangedEditReadsPartFiveAndTellsTheHost) {
  auto effect = MakeEffect(false);
  ASSERT_EQ(S_OK, Edit(*effect));
  const std::vector<std::string> calls = Calls();
  const std::vector<std::string> start = {"Ql_NewGui", "Ql_SetLink_gh", "Ql_SetV_iai", "Ql_SetNotify_gaia",
                                          "Ql_SetNotify_gaia", "Ql_SetNotify_gaia", "Ql_ImageHandler_gisaa",
                                          "Ql_GetGernerationID_g", "Ql_DoEdit_ga"};
  // OpenEdit loads the project first.
  ASSERT_LE(3 + start.size(), calls.size());
  EXPECT_EQ(start, std::vector<std::string>(calls.begin() + 3, calls.begin() + 3 + start.size()));
  std::vector<std::string> types;
  for (const std::string& line : LinesOf("Ql_SetNotify_gaia")) types.push_back(Field(line, "type"));
  EXPECT_EQ((std::vector<std::string>{"4", "2", "1"}), types);

  const QlEditInfo info = RecordOf<QlEditInfo>(LinesOf("Ql_DoEdit_ga").at(0));
  EXPECT_EQ(window_, info.parent);
  EXPECT_EQ(0x34, info.optionA);
  EXPECT_EQ(1, info.optionB);
  EXPECT_EQ(3, info.optionC);
  EXPECT_EQ(25.0, info.framesPerSecond);
  EXPECT_DOUBLE_EQ(16.0 / 15.0, info.pixelAspect);
  EXPECT_EQ(2.0, info.duration);  // 50 frames between in and out
  EXPECT_EQ(720, info.width);
  EXPECT_EQ(576, info.height);
  // The host's window stays enabled around the dialog.
  EXPECT_EQ("1", Field(LinesOf("Ql_DoEdit_ga").at(0), "parentEnabled"));

  EXPECT_EQ((std::vector<std::string>{"5", "5"}), Parts());
  EXPECT_TRUE(LinesOf("Ql_Apply_g").empty());
  EXPECT_EQ(1u, HostLines("project-changed context=42").size());
  EXPECT_EQ((std::vector<std::string>{"edit-ended ran=1"}), HostLines("edit-ended"));
  // Closing unregisters the events, clears the image callback and frees the
  // session.
  EXPECT_EQ((std::vector<std::string>{"register-events mask=0xe00"}), HostLines("register-events"));
  EXPECT_EQ((std::vector<std::string>{"unregister-events mask=0xe00"}), HostLines("unregister-events"));
  const std::vector<std::string> end(calls.end() - 2, calls.end());
  EXPECT_EQ((std::vector<std::string>{"Ql_ImageHandler_gaa", "Ql_Free_g"}), end);
  EXPECT_EQ(E_FAIL, effect->renderer()->HasEdit());
}

// A changed edit: the host hears of it through the notification of type 1
// during the dialog (part 4 read); afterwards the session is applied and
// part 1 read. The saved block carries the new project.
TEST_F(EditTest, AChangedEditStoresTheNewProjectAndTellsTheHost) {
  auto effect = MakeEffect(true);
  standin_.SetEditScript("set 70726f6a; notify 1 0");
  ASSERT_EQ(S_OK, Edit(*effect));
  EXPECT_EQ((std::vector<std::string>{"4", "4", "1", "1"}), Parts());
  EXPECT_EQ(1u, LinesOf("Ql_Apply_g").size());
  EXPECT_EQ(1u, HostLines("project-changed").size());
  // Each read loads the new bytes into the instance.
  const std::vector<std::string> loads = LinesOf("Ql_ObtainPrj_hai");
  ASSERT_EQ(2u, loads.size());
  EXPECT_EQ("70726f6a", Field(loads[1], "bytes"));
  HRESULT saved = E_FAIL;
  const std::vector<uint8_t> block = effect->Save(&saved);
  EXPECT_EQ(S_OK, saved);
  EXPECT_EQ("proj", Project(block));
  uint32_t header[2];
  memcpy(header, block.data(), sizeof(header));
  EXPECT_EQ(0x10000u, header[0]);
  EXPECT_EQ(32u, header[1]);
  EXPECT_EQ(0, memcmp(block.data() + 8, "korval quillaro\0", 16));
}

// A read that fails leaves the stored project as it was.
TEST_F(EditTest, AFailedProjectReadKeepsTheStoredProject) {
  edius_host::HostEffect source;
  ASSERT_EQ(S_OK, Host().MakeEffect(false, nullptr, &source));
  std::vector<uint8_t> block = source.Save();
  block[304] = 3;
  block.insert(block.end(), {'a', 'b', 'c'});
  auto effect = MakeEffect(false, &block);
  // The size claimed is too small for the project: the second read fails.
  standin_.SetEditScript("set 70726f6a656374; claim 2");
  ASSERT_EQ(S_OK, Edit(*effect));
  EXPECT_EQ((std::vector<std::string>{"1", "1"}), Parts());
  EXPECT_EQ("-1", Answer(LinesOf("Ql_Read_giisi").at(1)));
  EXPECT_EQ("abc", Project(effect->Save()));
}

// Two edits open at once, each with its message window; the class of the
// windows stays until the last one goes, and comes back for the next.
TEST_F(EditTest, TwoEditsOpenAtOnce) {
  auto first = MakeEffect(false);
  auto second = MakeEffect(true);
  ASSERT_EQ(S_OK, first->renderer()->OpenEdit(window_));
  ASSERT_EQ(S_OK, second->renderer()->OpenEdit(window_));
  EXPECT_EQ(S_OK, first->renderer()->OpenEdit(window_));  // already open
  EXPECT_EQ(S_OK, first->renderer()->HasEdit());
  EXPECT_EQ(S_OK, second->renderer()->HasEdit());
  EXPECT_EQ(S_FALSE, second->renderer()->EditStarted());
  EXPECT_EQ(S_OK, first->renderer()->CloseEdit());
  EXPECT_EQ(S_OK, Edit(*second));
  EXPECT_EQ((std::vector<std::string>{"edit-ended ran=1"}), HostLines("edit-ended"));
  auto third = MakeEffect(false);
  EXPECT_EQ(S_OK, Edit(*third));
  WNDCLASSW found;
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleA("korval-mirelanta.tpi"), L"korval.mirelanta.msg-service", &found));
}

// Without the host's notification service or a session there is no edit.
TEST_F(EditTest, AnIncompleteDialogObjectIsNotKept) {
  const struct {
    const char* name;
    bool noNotification;
    const char* failing;
  } cases[] = {{"no notification service", true, nullptr}, {"no session", false, "Ql_NewGui"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto effect = MakeEffect(false);
    if (c.noNotification) Host().services().missing.push_back(edius::kSID_Notification);
    if (c.failing) standin_.FailCalls(c.failing, 1);
    EXPECT_EQ(E_OUTOFMEMORY, effect->renderer()->OpenEdit(window_));
    EXPECT_EQ(E_FAIL, effect->renderer()->HasEdit());
    EXPECT_EQ(E_FAIL, effect->renderer()->StartEdit(1));
    // Renders go to the library again.
    auto image = Image(1);
    EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK}), effect->RenderFrame(image.get(), nullptr, image.get(), 10, 1, 1));
    EXPECT_EQ(1u, LinesOf("Ql_Render_hi").size());
    Host().services().missing.clear();
  }
}

struct HookedRender {
  edius_host::HostEffect* effect;
  edius_host::HostImage* source;
  edius_host::HostImage* output;
};

// The dialog's image callback: after notification 2 the host renders again
// and the dialog keeps that render's source; a filter serves it for any
// input, as a field picture; the timing comes from the host's sequence.
TEST_F(EditTest, TheImageCallbackServesTheLastRendersSource) {
  auto effect = MakeEffect(false);
  auto source = Image(0x33);
  auto output = Image(0);
  HookedRender hooked = {effect.get(), source.get(), output.get()};
  standin_.SetEditHook(
      [](void* context) {
        auto* render = static_cast<HookedRender*>(context);
        render->effect->RenderFrame(render->source, nullptr, render->output, 50, 3, 1);
      },
      &hooked);
  standin_.SetEditScript("frame 0 5; notify 2 0; hook; frame 1 5; frame 0 5; timing; request 7; nullrequest");
  ASSERT_EQ(S_OK, Edit(*effect));
  std::vector<std::string> callbacks = LinesOf("callback");
  ASSERT_EQ(7u, callbacks.size());
  callbacks.erase(callbacks.begin() + 1);  // the notification's
  // Before any render there is nothing to show.
  EXPECT_EQ("0", Answer(callbacks[0]));
  EXPECT_EQ(1u, LinesOf("Ql_Render_hi").size());  // notification 2 let the render through
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ("1", Answer(callbacks[i]));
    const QlImageDesc frame = RecordOf<QlImageDesc>(callbacks[i]);
    EXPECT_EQ(source->pixels().data(), frame.pixels);
    EXPECT_EQ(QlFormat_Rgba32, frame.format);
    EXPECT_EQ(64, frame.stride);
    EXPECT_EQ(2, frame.height);
    EXPECT_EQ(8, frame.width);
    EXPECT_EQ(static_cast<int32_t>(0xEEEEEEEE), frame.index);  // left as it was
    EXPECT_EQ("3333333333333333", Field(callbacks[i], "top"));
  }
  EXPECT_EQ("1", Answer(callbacks[3]));
  const QlTimingAnswer timing = RecordOf<QlTimingAnswer>(callbacks[3]);
  EXPECT_EQ(25.0, timing.framesPerSecond);
  EXPECT_EQ(50 * 25.0, timing.length);
  EXPECT_EQ(720, timing.width);
  EXPECT_EQ(576, timing.height);
  EXPECT_FLOAT_EQ(16.0f / 15.0f, timing.pixelAspect);
  EXPECT_EQ("0", Answer(callbacks[4]));
  EXPECT_EQ("0", Answer(callbacks[5]));
}

// Notification 4 moves the host's current frame; the host's events reach the
// dialog while it is open.
TEST_F(EditTest, NotificationsAndHostEvents) {
  auto effect = MakeEffect(true);
  Host().services().sequence().rateNumerator = 30;
  standin_.SetEditScript("notify 4 2.5; notify 3 0");
  ASSERT_EQ(S_OK, effect->renderer()->OpenEdit(window_));
  EXPECT_EQ(0, Host().services().Fire(0x800));
  EXPECT_EQ(0, Host().services().Fire(0x200));
  EXPECT_EQ(S_OK, effect->renderer()->CloseEdit());
  EXPECT_EQ(-1, Host().services().Fire(0x800));  // unregistered
  ASSERT_EQ(S_OK, Edit(*effect));
  EXPECT_EQ((std::vector<std::string>{"position 2 75 0"}), HostLines("position"));
}

}  // namespace
}  // namespace edius_test
