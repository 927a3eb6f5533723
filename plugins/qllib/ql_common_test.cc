#include "qllib/ql_common.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/qllib/testing/ql_registry_setup.h"

namespace {

using dssupport_standin::CallNames;
using dssupport_standin::Controls;
using dssupport_standin::VariantPath;

TEST(ImageArithmeticTest, BottomUpAndFieldDescriptions) {
  // Only differences from this address are taken; no pixel behind it is read.
  uint8_t* const base = reinterpret_cast<uint8_t*>(0x100000);
  const struct {
    const char* name;
    bool field;
    bool bottomUp;
    int64_t advance;
    int32_t stride;
    int32_t height;
    int32_t planeStride;
  } cases[] = {
      {"as it is", false, false, 0, 100, 4, 40},
      {"bottom-up", false, true, 300, -100, 4, 40},
      {"one field", true, false, 0, 200, 2, 80},
      {"one field of a bottom-up image", true, true, 200, -200, 2, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QlImageDesc desc = {};
    desc.pixels = base;
    desc.stride = 100;
    desc.height = 4;
    desc.planeStride = 40;
    // The field comes first, as the last case needs: 100 x 4 becomes 200 x 2, then the pointer
    // moves 200 x (2 - 1) = 200. The other order would move it 300, to a row of the other field.
    if (c.field) QlDescribeOneField(&desc);
    if (c.bottomUp) QlDescribeBottomUp(&desc);
    EXPECT_EQ(c.advance, desc.pixels - base);
    EXPECT_EQ(c.stride, desc.stride);
    EXPECT_EQ(c.height, desc.height);
    EXPECT_EQ(c.planeStride, desc.planeStride);
  }
  // Odd heights lose their last row to the integer division.
  QlImageDesc odd = {};
  odd.height = 5;
  QlDescribeOneField(&odd);
  EXPECT_EQ(2, odd.height);
}

// One loaded library and one instance for each test. The steps of SetUp depend on each other, so
// each is asserted before the next uses it.
class SupportSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before the load, which finds the library through the registry.
    registry_.Set(VariantPath("good"), "", "");
    ASSERT_EQ(1, lib_.LoadSupportLibrary());
    // Possible only now: the controls are reached through the loaded module, so the member starts
    // out on a null one.
    standin_ = Controls(lib_.module());
    ASSERT_TRUE(standin_.valid());
    instance_ = lib_.Call(&QlEntryTable::Ql_NewInstance);
    ASSERT_NE(nullptr, instance_);
  }
  void TearDown() override {
    standin_.SetEditScript(nullptr);
    // The instance goes before the release, since giving back the last use unloads the library
    // that has to free it.
    lib_.Call(&QlEntryTable::Ql_Free_h, instance_);
    lib_.ReleaseSupportLibrary();
  }
  // A session linked to the instance after the scripted edit ran.
  QlGuiHandle EditedSession(const char* script) {
    // The caller owns this handle and frees it with Ql_Free_g. Link and script are both in place
    // before the edit, which works on them.
    QlGuiHandle gui = lib_.Call(&QlEntryTable::Ql_NewGui);
    lib_.Call(&QlEntryTable::Ql_SetLink_gh, gui, instance_);
    standin_.SetEditScript(script);
    // An empty record without a parent: the edit is called directly here, so no window is disabled
    // or activated.
    QlEditInfo info = {};
    lib_.Call(&QlEntryTable::Ql_DoEdit_ga, gui, static_cast<const QlEditInfo*>(&info));
    return gui;
  }

  QlRegistrySetup registry_;
  T_QlLib lib_;
  Controls standin_{nullptr};
  QlInstanceHandle instance_ = nullptr;
};

// Runs each script in a session of its own and checks both the outcome and how often the library
// was asked.
TEST_F(SupportSessionTest, ProjectBytesAreReadInTwoPasses) {
  lib_.SetEffectKind(QlEffect_Filter);
  // Gives the instance the default project, which the case without an edit and the final read of
  // the store expect to find.
  ASSERT_EQ(1, lib_.Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0}));
  const std::string kDefault = "default-filter";
  // The digits after "set" are the project's bytes in hex, 61 62 63 being "abc". The single zero
  // byte shows that the length comes from `size` and not from a terminator. "claim" changes the
  // size the first read answers: 0 and -5 both end the read there, while 3 is too small for the
  // project and fails the second read.
  const struct {
    const char* script;
    QlProjectBytes::Outcome outcome;
    std::string bytes;
  } cases[] = {
      {"set 616263", QlProjectBytes::kRead, "abc"},
      {"", QlProjectBytes::kRead, kDefault},
      {"set 00", QlProjectBytes::kRead, std::string(1, '\0')},
      {"claim 0", QlProjectBytes::kNothing, ""},
      {"claim -5", QlProjectBytes::kNothing, ""},
      // A size too small for the project: the second read answers -1.
      {"claim 3", QlProjectBytes::kFailed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    QlGuiHandle gui = EditedSession(c.script);
    standin_.ClearLog();
    const QlProjectBytes read = QlReadSessionProject(lib_, gui);
    EXPECT_EQ(c.outcome, read.outcome);
    const std::vector<std::string> log = standin_.Log();
    // Asserted, because the next lines index the first entry.
    ASSERT_LE(1u, log.size());
    EXPECT_EQ("Ql_Read_giisi", dssupport_standin::CallName(log[0]));
    // A null buffer and size 0 are what make the first call a question about the size.
    EXPECT_EQ("null", dssupport_standin::Field(log[0], "buffer"));
    EXPECT_EQ("0", dssupport_standin::Field(log[0], "size"));
    if (c.outcome == QlProjectBytes::kNothing) {
      EXPECT_EQ(1u, log.size());  // nothing asked a second time
      EXPECT_EQ(nullptr, read.bytes);
    } else {
      // A failed read made both calls too, so this covers kRead and kFailed.
      ASSERT_EQ(2u, log.size());
      EXPECT_EQ("set", dssupport_standin::Field(log[1], "buffer"));
    }
    if (c.outcome == QlProjectBytes::kRead) {
      // Asserted before the bytes are compared, since the text below is built from `size` bytes of
      // the buffer. The explicit count also keeps a zero byte in the text.
      ASSERT_EQ(static_cast<int32_t>(c.bytes.size()), read.size);
      EXPECT_EQ(c.bytes, std::string(reinterpret_cast<const char*>(read.bytes.get()), read.size));
    }
    lib_.Call(&QlEntryTable::Ql_Free_g, gui);
  }

  // The instance's own store reads the same way.
  const QlProjectBytes stored = QlReadInstanceProject(lib_, instance_);
  ASSERT_EQ(QlProjectBytes::kRead, stored.outcome);
  EXPECT_EQ(kDefault, std::string(reinterpret_cast<const char*>(stored.bytes.get()), stored.size));
}

// A small image of 2 x 2 pixels, 8 bytes a row.
QlImageDesc SmallImage(uint8_t* pixels) {
  // Format and index stay 0 for the caller to set. The buffer must hold 8 x 2 = 16 bytes.
  QlImageDesc desc = {};
  desc.pixels = pixels;
  desc.stride = 8;
  desc.width = 2;
  desc.height = 2;
  return desc;
}

// Compares the complete list of calls, so a step that is missing, added or out of place fails the
// case.
TEST_F(SupportSessionTest, RenderPassHandsItsRecordsDownInTheDefinitionsOrder) {
  lib_.SetEffectKind(QlEffect_Filter);
  ASSERT_EQ(1, lib_.Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0}));
  uint8_t pixels[2][16] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  // Both inputs share one buffer, as for a filter that gives its one source twice.
  QlImageDesc inputs[2] = {SmallImage(pixels[0]), SmallImage(pixels[0])};
  inputs[0].format = inputs[1].format = QlFormat_Rgb32;
  inputs[1].index = 1;
  QlImageDesc output = SmallImage(pixels[1]);
  // An output record carries its format code in `index`, where an input record has its input
  // number.
  output.index = QlFormat_Rgb32;
  QlRenderInfo info = {};
  info.position = 0.25;
  info.time = 7.0;  // stays when the pass is not asked for the project duration

  const struct {
    const char* name;
    bool secondInput;
    bool withOutput;
    bool withInfo;
    std::vector<std::string> calls;
  } cases[] = {
      {"two inputs",
       true,
       true,
       true,
       {"Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha", "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha",
        "Ql_SetV_iai", "Ql_SetRenderInfo_ha", "Ql_Render_h"}},
      {"one input",
       false,
       true,
       true,
       {"Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha", "Ql_SetV_iai",
        "Ql_SetRenderInfo_ha", "Ql_Render_h"}},
      // A record the plug-in could not describe leaves its call out; the
      // timing takes its effect kind with it.
      {"no output, no timing", true, false, false,
       {"Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha", "Ql_SetRenderInput_ha", "Ql_Render_h"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_.ClearLog();
    // Cleared for each case, so that a 254 left by the case before cannot pass for a new render.
    pixels[1][0] = 0;
    QlRenderPass pass;
    pass.inputs[0] = &inputs[0];
    pass.inputs[1] = c.secondInput ? &inputs[1] : nullptr;
    pass.output = c.withOutput ? &output : nullptr;
    pass.info = c.withInfo ? &info : nullptr;
    // Differs from the kind set at the start of the test, so the value 1 in the log can only come
    // from the pass.
    pass.effectKind = QlEffect_Transition;
    const int32_t rendered = QlRunRenderPass(lib_, instance_, pass);
    const std::vector<std::string> log = standin_.Log();
    EXPECT_EQ(c.calls, CallNames(log));
    // The case without an output has no pixels to check, and its answer is left open.
    if (c.withOutput) {
      EXPECT_NE(0, rendered);
      EXPECT_EQ(254, pixels[1][0]);  // the stand-in's render reached the output
    }
    for (const std::string& line : log) {
      // A match at position 0 means the line starts with this name; the 12 characters cut off are
      // the name and its space.
      if (line.rfind("Ql_SetV_iai ", 0) == 0) EXPECT_EQ("key=4 value=1 size=4", line.substr(12));
      if (line.rfind("Ql_SetRenderInfo_ha ", 0) == 0) {
        // The record as the library received it. Its time is still 7.0 because `projectInfo` is
        // null in this pass.
        const QlRenderInfo given = dssupport_standin::RecordOf<QlRenderInfo>(line);
        EXPECT_EQ(0.25, given.position);
        EXPECT_EQ(7.0, given.time);
      }
    }
  }

  // Without an instance nothing reaches the library.
  standin_.ClearLog();
  QlRenderPass pass;
  pass.inputs[0] = &inputs[0];
  pass.output = &output;
  pass.info = &info;
  EXPECT_EQ(0, QlRunRenderPass(lib_, nullptr, pass));
  EXPECT_TRUE(standin_.Log().empty());
}

// A host that stops on a refusal ends the pass at the first call answering
// 0 and renders nothing; one that renders with the argument form reaches
// Ql_Render_hi.
TEST_F(SupportSessionTest, RenderPassCanStopAtARefusalAndRenderWithTheArgumentForm) {
  lib_.SetEffectKind(QlEffect_Filter);
  ASSERT_EQ(1, lib_.Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0}));
  uint8_t pixels[2][16] = {};
  QlImageDesc refused = SmallImage(pixels[0]);  // format code 0: the stand-in refuses it
  QlImageDesc accepted = SmallImage(pixels[0]);
  accepted.format = QlFormat_Rgb32;
  QlImageDesc output = SmallImage(pixels[1]);
  output.index = QlFormat_Rgb32;
  QlRenderInfo info = {};
  // The pass makes a single render call, Ql_Render_hi; the Ql_Render_h after it in the log comes
  // from the library's side. In the second case the answer 0 is the render's own, in the first it
  // is the pass's for stopping.
  const struct {
    const char* name;
    const QlImageDesc* input;
    bool stop;
    int32_t answer;
    std::vector<std::string> calls;
  } cases[] = {
      {"refused input stops", &refused, true, 0, {"Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha"}},
      // Rendered on; the stand-in has no input to render from.
      {"refused input rendered on",
       &refused,
       false,
       0,
       {"Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha", "Ql_SetV_iai",
        "Ql_SetRenderInfo_ha", "Ql_Render_hi", "Ql_Render_h"}},
      {"all accepted",
       &accepted,
       true,
       1,
       {"Ql_BeginRenderDef_h", "Ql_SetRenderInput_ha", "Ql_SetRenderOutput_ha", "Ql_SetV_iai",
        "Ql_SetRenderInfo_ha", "Ql_Render_hi", "Ql_Render_h"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin_.ClearLog();
    QlRenderPass pass;
    pass.inputs[0] = c.input;
    pass.output = &output;
    pass.info = &info;
    pass.stopOnRefusal = c.stop;
    pass.renderWithArgument = true;
    // A rendered frame may answer any nonzero value, so it is folded to 1 for the comparison.
    EXPECT_EQ(c.answer, QlRunRenderPass(lib_, instance_, pass) != 0 ? 1 : 0);
    const std::vector<std::string> log = standin_.Log();
    EXPECT_EQ(c.calls, CallNames(log));
    const std::vector<std::string> renders = dssupport_standin::LinesOf(log, "Ql_Render_hi");
    // A stopped pass has no render line to look at.
    if (!renders.empty()) EXPECT_EQ("0", dssupport_standin::Field(renders[0], "arg"));
  }
}

// The cases share one cache and run in order: each begins with what the one before left in it, so
// they cannot be reordered or run alone.
TEST_F(SupportSessionTest, RenderPassAsksTheProjectDurationOnceForItsCache) {
  lib_.SetEffectKind(QlEffect_Filter);
  ASSERT_EQ(1, lib_.Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0}));
  uint8_t pixels[16] = {};
  QlImageDesc output = SmallImage(pixels);
  output.index = QlFormat_Rgb32;
  QlRenderInfo info = {};
  QlPrjInfo cache = {};
  QlRenderPass pass;
  pass.output = &output;
  pass.info = &info;
  pass.projectInfo = &cache;
  // Kept in the cache after an ask that succeeds, which is how the cases below tell a filled cache
  // from an empty one.
  pass.projectInfoMask = 63;

  // The first pass asks, before the effect kind and the timing; the second
  // finds the cache filled; after a refused ask the cache stays empty and the
  // next pass asks again.
  const struct {
    const char* name;
    int32_t refusals;
    bool asks;
    int32_t mask;
  } cases[] = {
      {"first pass", 0, true, 63},
      {"cached", 0, false, 63},
      {"refused", 1, true, 0},
      {"asked again", 0, true, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the cache first: a filled one would not ask, and the refusal would never be met.
    if (c.refusals) cache = QlPrjInfo{};
    standin_.FailCalls("Ql_GetPrjInfo_ha", c.refusals);
    standin_.ClearLog();
    QlRunRenderPass(lib_, instance_, pass);
    const std::vector<std::string> log = standin_.Log();
    std::vector<std::string> expected = {"Ql_BeginRenderDef_h", "Ql_SetRenderOutput_ha", "Ql_SetV_iai",
                                         "Ql_SetRenderInfo_ha", "Ql_Render_h"};
    // Position 2 lies behind the definition and the output and before the effect kind, because the
    // pass asks while it prepares the timing.
    if (c.asks) expected.insert(expected.begin() + 2, "Ql_GetPrjInfo_ha");
    // Asserted, because the timing is then found by its place, second from the end: entry 4 of 6
    // when the pass asks, entry 3 of 5 when it does not. After a refusal the duration is 0, and
    // -0.0 compares equal to 0.0.
    ASSERT_EQ(expected, CallNames(log));
    EXPECT_EQ(c.mask, cache.mask);
    // Minus the duration the stand-in reports (4.5 s), or of an empty cache.
    EXPECT_EQ(c.mask ? -4.5 : -0.0, dssupport_standin::RecordOf<QlRenderInfo>(log[expected.size() - 2]).time);
  }
}

// The parent's state during the edit is taken from the log, its state afterwards from the window
// itself.
TEST_F(SupportSessionTest, ModalEditRunsWithTheParentDisabled) {
  // A real top-level window of this thread, since both its enabled state and the thread's active
  // window are checked.
  HWND parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, parent);
  QlGuiHandle gui = lib_.Call(&QlEntryTable::Ql_NewGui);
  QlEditInfo info = {};
  info.parent = parent;
  // A value to recognise, showing that the library gets the caller's record.
  info.optionA = 1;
  // The script takes the place of the user, so the edit returns by itself.
  standin_.SetEditScript("");
  standin_.ClearLog();
  // With `foreground` false the window is made active without being brought to the foreground.
  QlRunModalEdit(lib_, gui, info, false);
  const std::vector<std::string> log = standin_.Log();
  ASSERT_FALSE(log.empty());
  // Noted by the library during its call, so 0 proves that the parent was disabled before the edit
  // began.
  EXPECT_EQ("0", dssupport_standin::Field(log[0], "parentEnabled"));
  EXPECT_EQ(info.optionA, dssupport_standin::RecordOf<QlEditInfo>(log[0]).optionA);
  EXPECT_TRUE(IsWindowEnabled(parent));
  EXPECT_EQ(parent, GetActiveWindow());
  // Freed here, while the fixture still holds the library.
  lib_.Call(&QlEntryTable::Ql_Free_g, gui);
  DestroyWindow(parent);
}

}  // namespace
