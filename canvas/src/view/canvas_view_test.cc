/*
 * Exercises the view against a recording application base, recording renderer and layout
 * libraries, and real windows. BoxChild stands in for a document: it reports a box the test can
 * change and writes down the broadcasts it gets. CanvasViewTest prepares the settings node and
 * clears the traces, and covers a detached view; AttachedViewTest adds Fit, which joins a view to
 * a TestGadget of a chosen viewport size. The scroll tests switch easing off before an update, so
 * that extent and origin can be compared with exact numbers, and one test checks the easing
 * itself.
 */
#include "canvas/canvas_view.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "canvas/canvas_window.h"
#include "canvas/gadget_host.h"
#include "canvas/scene_constants.h"
#include "canvas/image_buffer.h"
#include "canvas/preview_shape.h"
#include "testing/canvas_test_support.h"
#include "canvaslayout/layout_controls.h"
#include "canvaslogger/canvas_logger_controls.h"
#include "canvasrenderer/renderer_controls.h"
#include "rzlibbase/settings.h"
#include "kcom/component.h"
#include "rzlibbase/base_context.h"
#include "rzlibbase/commands_controls.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/tandem_settings_controls.h"

namespace {

using namespace canvas_ns;
using canvas_test::LoggedRecords;

// A layer child with a box of its own that writes down the broadcasts it
// receives.
class BoxChild : public kcom::TComponent<BoxChild, IDC_GroupChild> {
 public:
  static const IDC_NamedGUID& ClassRecord() {
    static const IDC_NamedGUID record = {{0x11d0c6a4, 0x2b3e, 0x4f51, {0x8a, 0x01, 0x5c, 0x3e, 0x92, 0x7d, 0x40, 0x6b}},
                                         "canvas_view_test::BoxChild"};
    return record;
  }
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }

  BoxChild(double left, double top, double right, double bottom) : box{left, top, right, bottom} {}

  int32_t ChildOrderKey() override { return 0; }
  void ChildSetLinkA(const T_ViewContext* link) override { link_a = link; }
  void ChildSetLinkB(const T_ElementHost* link) override { link_b = link; }
  // Not recorded; the "refresh" entries in calls come from ChildRefreshAll.
  void ChildRefresh() override {}
  void ChildLeaving() override {}
  // Read afresh on each call, so a test moves or shrinks the content by writing to box between two
  // updates.
  void ChildBounds(double* out) override { std::copy(box, box + 4, out); }
  bool ChildVisible() override { return true; }
  // Set by a test to make Commit realize the group this child is in.
  bool ChildBusyA() override { return busy; }
  bool ChildBusyB() override { return false; }
  void ChildHitTest(const T_ElementHost*, T_HitQuery*) override { calls.push_back("hit"); }
  void ChildRealize() override { calls.push_back("realize"); }
  void ChildUpdateActive() override { calls.push_back("active"); }
  void ChildLayout() override { calls.push_back("layout"); }
  void ChildRefreshAll() override { calls.push_back("refresh"); }
  void ChildDraw() override { calls.push_back("draw"); }
  void ChildSetMode(const int32_t* mode) override { calls.push_back("mode " + std::to_string(*mode)); }

  double box[4];
  bool busy = false;
  const T_ViewContext* link_a = nullptr;
  const T_ElementHost* link_b = nullptr;
  std::vector<std::string> calls;
};

// The returned reference keeps the child alive in the test; the groups are handed the bare
// pointer.
T_Ref<BoxChild> MakeChild(double left, double top, double right, double bottom) {
  return T_Ref<BoxChild>(BoxChild::MakeObject(left, top, right, bottom));
}

LRESULT CALLBACK HostProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The small gadget a view attaches to: a canvas window of the given size in
// a top-level window of its own.
class TestGadget : public IDC_CanvasViewGadget {
 public:
  TestGadget(int32_t width, int32_t height) {
    // The window class belongs to the process, not to one gadget, so it is registered once; after
    // a failed attempt the next gadget tries again.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA c{};
      c.lpfnWndProc = HostProcedure;
      c.hInstance = GetModuleHandleA(nullptr);
      c.lpszClassName = "CanvasViewTestHost";
      registered = RegisterClassA(&c) != 0;
    }
    host_ = CreateWindowExA(0, "CanvasViewTestHost", "view", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    canvas_.SetStyle(kScrollHorizontal | kScrollVertical | kScrollContentFromExtent);
    EXPECT_TRUE(canvas_.OpenIn(host_));
    // The edges are inclusive: a width of 300 is 0 to 299, which the view turns back into 300 by
    // adding 1.
    intui_gui::IDC_Box box{0, 0, width - 1, height - 1};
    canvas_.SetBox(&box);
  }
  ~TestGadget() {
    // The canvas is closed while its parent window still exists; destroying the host first would
    // take the child window away under it.
    canvas_.Close();
    DestroyWindow(host_);
  }
  IDC_CanvasWindow* CanvasWindow() override { return &canvas_; }
  void ViewAttaching(T_CanvasView*) override { calls.push_back("attaching"); }
  void SetSwitch(bool on) override { calls.push_back(on ? "switch on" : "switch off"); }
  void SetDefaultCursor(int32_t kind) override { calls.push_back("cursor " + std::to_string(kind)); }

  IDC_CanvasWindow& Canvas() { return canvas_; }
  std::vector<std::string> calls;

 private:
  HWND host_ = nullptr;
  IDC_CanvasWindow canvas_;
};

constexpr char kSettingsFile[] = "canvas-view-settings.ini";

class CanvasViewTest : public testing::Test {
 protected:
  void SetUp() override {
    // A file left behind by an aborted run would otherwise supply settings to this test.
    DeleteFileA(kSettingsFile);
    SetEnvironmentVariableA("RZLIBBASE_SETTINGS", kSettingsFile);
    CreateMemoryPools();
    // Zoom 1 on both axes, an outer picture of 660 x 500 and an inner one of 640 x 480; the
    // expected layouts below are built on these numbers.
    VeltraTandem_SetViewSettings(1.0, 1.0, 660, 500, 640, 480);
    VeltraTandem_EnableTrace(1);
    // Whatever the setup itself caused is dropped, so a trace holds the test's own calls.
    VeltraTandem_ClearTrace();
    Logger_ClearRecords();
    Veltra_MakeDirTree_tps(nullptr, nullptr, "canvas-view-test/settings");
    settings_node_ = Veltra_AllocIterator_tps(nullptr, nullptr, "canvas-view-test/settings");
    ASSERT_NE(settings_node_, nullptr);
  }
  void TearDown() override {
    Veltra_Free_t(settings_node_);
    // Each test's views are gone by now, so a settings object still alive means that a view kept
    // its reference.
    EXPECT_EQ(VeltraTandem_LiveSettingsObjects(), 0);
    DeleteFileA(kSettingsFile);
  }
  static main_ns::T_Base* Base() { return RzLibBase_Base(); }
  static std::vector<std::string> BaseCalls() { return veltratandem::TraceOf({"base"}); }
  // The base's calls about command handles.
  static std::vector<std::string> HandleCalls() {
    std::vector<std::string> lines;
    // A search with rfind from position 0 can match at the start only, which makes this a test for
    // the prefix.
    for (const std::string& line : BaseCalls())
      if (line.rfind("base.Append", 0) == 0 || line.rfind("base.Remove", 0) == 0) lines.push_back(line);
    return lines;
  }
  static void WriteSetting(const char* key, int32_t value) {
    IDC_AutoSPtr<main_ns::T_SettingsSection> section = main_ns::OpenSettingsSection(Base(), kPreviewSection);
    ASSERT_TRUE(section);
    section->WriteInt(key, value);
  }

  Veltra_Iterator settings_node_ = nullptr;
};

TEST_F(CanvasViewTest, HandlesAreRegisteredForTheViewsLifeAndTakenBackInReverse) {
  {
    T_CanvasView view(Base(), settings_node_);
    // 87 is the zoom command and 111 the preview settings command, in the order the constructor
    // registers them.
    EXPECT_EQ(HandleCalls(), (std::vector<std::string>{"base.Append 87", "base.Append 111"}));
    EXPECT_EQ(RzLibBase_HandleCount(Base(), 87), 1);
    EXPECT_EQ(RzLibBase_HandleCount(Base(), 111), 1);
    EXPECT_NE(view.SettingsObject(), nullptr);
    EXPECT_EQ(view.ExtentWidth(), 16000);
    EXPECT_EQ(view.ExtentHeight(), 16000);
    EXPECT_EQ(view.ZoomX(), 1.0);
    EXPECT_EQ(view.ZoomY(), 1.0);
    // The transform links start as the documents expect their host.
    for (const T_ElementHost* link : {&view.ContentLink(), &view.OverlayLink()})
      EXPECT_EQ(std::vector<uint8_t>(link->state, link->state + 5), (std::vector<uint8_t>{0, 1, 0, 0, 1}));
    // Cleared just before the view ends, so the lists checked after the block hold the
    // destructor's calls alone.
    VeltraTandem_ClearTrace();
    Rnd_ClearCalls();
    Lyh_ClearCalls();
  }
  EXPECT_EQ(HandleCalls(), (std::vector<std::string>{"base.Remove 111", "base.Remove 87"}));
  // The renderer's global release and the layout library's flush go first.
  EXPECT_EQ(RndRecordedCalls(), (std::vector<std::string>{"ReleaseGlobal"}));
  EXPECT_EQ(LyhRecordedCalls(), (std::vector<std::string>{"Flush 1"}));
  EXPECT_EQ(RzLibBase_HandleCount(Base(), 87), 0);
  EXPECT_EQ(RzLibBase_HandleCount(Base(), 111), 0);
}

TEST_F(CanvasViewTest, WithoutASettingsObjectTheZoomStaysAsItWas) {
  // Armed before the view is made, because the constructor is where the settings object is
  // queried.
  VeltraTandem_FailCall("tandem.QueryNodeComponent", 1);
  T_CanvasView view(Base(), settings_node_);
  EXPECT_EQ(view.SettingsObject(), nullptr);
  // A zoom other than 1 is put in place, so a view that read it after all would show 3.0.
  VeltraTandem_SetViewSettings(3.0, 3.0, 660, 500, 640, 480);
  main_ns::SendCommand(Base(), 87, nullptr);
  EXPECT_EQ(view.ZoomX(), 1.0);
  EXPECT_EQ(view.Preview().ZoomPair()[0], 1.0);
}

TEST_F(CanvasViewTest, ThePreviewSettingsCommandStartsFromTheDefaultLook) {
  T_CanvasView view(Base(), settings_node_);
  // 140 is the red part of the default picture colour, the value that has to come back at the end.
  EXPECT_EQ(view.Preview().Colour(kColourPicture).Red(), 140);
  WriteSetting("PictureColourOn", 1);
  WriteSetting("PictureColour", static_cast<int32_t>(RGB(1, 2, 3)));
  EXPECT_EQ(main_ns::SendCommand(Base(), 111, nullptr), 1);
  EXPECT_EQ(view.Preview().Colour(kColourPicture).Red(), 1);
  // Red 1 and blue 3 together also show that the two channels are not exchanged on the way from
  // the stored integer.
  EXPECT_EQ(view.Preview().Colour(kColourPicture).Blue(), 3);
  // Without the override the default comes back: nothing of the last
  // settings stays.
  WriteSetting("PictureColourOn", 0);
  main_ns::SendCommand(Base(), 111, nullptr);
  EXPECT_EQ(view.Preview().Colour(kColourPicture).Red(), 140);
  const std::vector<std::string> calls = BaseCalls();
  // Both commands ended with the view's answer of 0, so neither was cut short by an exception.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "base.Run 111 -> 0"), 2);
}

// A gadget host whose invalidation runs out of memory while asked to.
class ThrowingHost : public T_GadgetHost {
 public:
  explicit ThrowingHost(IDC_CanvasWindowObject* window) : T_GadgetHost(window) {}
  void InvalidateHostRect(const T_GadRect* rect) override {
    // Thrown by choice of the test, so the host can be wired up quietly and made to fail for one
    // command only.
    if (throwing) throw std::bad_alloc();
    T_GadgetHost::InvalidateHostRect(rect);
  }
  bool throwing = false;
};

// The base's dispatcher runs the view's command handles through their
// table: a failure of ours inside ends in the handle, which leaves the out
// word as the dispatcher set it (-1 here), and the next command runs.
TEST_F(CanvasViewTest, AFailureInsideACommandHandleStaysInsideIt) {
  canvas_test::T_TestWindow window;
  T_Own<ThrowingHost> host(new ThrowingHost(&window));
  ASSERT_TRUE(host);
  window.SetHost(host.Get());
  {
    T_CanvasView view(Base(), settings_node_);
    // The preview is joined to the host by hand, without AttachDocument: that is enough for the
    // zoom command's layout to reach InvalidateHostRect.
    view.Preview().SetSettingsObject(view.SettingsObject());
    view.Preview().SetCanvasWindow(host.Get());
    VeltraTandem_ClearTrace();
    host->throwing = true;
    // The exception rises from the host through LayoutPreview and RunViewCommand and has to end in
    // the handle's Run, before the dispatcher.
    EXPECT_NO_THROW(main_ns::SendCommand(Base(), T_CanvasView::kZoomCommand, nullptr));
    host->throwing = false;
    std::vector<std::string> calls = BaseCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "base.Run 87 -> -1"), 1);
    VeltraTandem_ClearTrace();
    // Repeated to show that the failure left nothing behind: each further command is answered with
    // 0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(main_ns::SendCommand(Base(), T_CanvasView::kZoomCommand, nullptr), 1);
    calls = BaseCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "base.Run 87 -> 0"), 20);
    // The preview lets go of the host while both still exist; the window drops it after the view
    // has ended.
    view.Preview().SetCanvasWindow(nullptr);
  }
  window.SetHost(nullptr);
}

TEST_F(CanvasViewTest, ATextCommandCarriesTheTextInTheMessageNode) {
  T_CanvasView view(Base(), settings_node_);
  // Drops the two registrations made by the constructor, so exactly the three message calls
  // remain.
  VeltraTandem_ClearTrace();
  view.PostTextCommand("abc");
  const std::vector<std::string> calls = BaseCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("base.MessageNode -> rzlibbase-messages/m", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1], "base.SendCommand 145 text \"abc\"");
  // The command was consumed by the base, which is why the view must look at its iterator again
  // before freeing it.
  EXPECT_EQ(calls[2], "base.ConsumeMessage 145");
}

TEST_F(CanvasViewTest, ADetachedViewKeepsItsExtent) {
  T_CanvasView view(Base(), settings_node_);
  // This box is 5301 wide, far from the initial 16000, so a fit that ran on the detached view
  // would show in the extent.
  T_Ref<BoxChild> child = MakeChild(-300, -300, 5000, 5000);
  view.ContentGroup()->AddChild(child.Get());
  EXPECT_FALSE(view.UpdateScrollBounds(false, 0, false));
  EXPECT_FALSE(view.UpdateScrollBounds(true, 10, true));
  EXPECT_EQ(view.ExtentWidth(), 16000);
  EXPECT_EQ(view.ExtentHeight(), 16000);
}

TEST_F(CanvasViewTest, ViewFlagsChangeOnlyTheContentLink) {
  T_CanvasView view(Base(), settings_node_);
  struct Case {
    int32_t code;
    int byte;  // -1: none
    uint8_t value;
  } const cases[] = {
      {11, kHostFocus, 1},         {12, kHostFocus, 0},    {14, kHostPointerInside, 1},
      {13, kHostPointerInside, 0}, {1, kHostPressed, 1},   {3, kHostPressed, 0},
      {15, kHostMenuOpen, 1},      {16, kHostMenuOpen, 0}, {2, -1, 0},
      {7, -1, 0},
  };
  for (const Case& c : cases) {
    // Every byte the opposite of what the code would write, so a change shows.
    uint8_t* state = const_cast<uint8_t*>(view.ContentLink().state);
    // SetViewFlag writes 0 or 1, so a 2 that remains proves a byte was not touched, whichever
    // value the code stands for.
    const std::vector<uint8_t> before = {2, 2, 2, 2, 2};
    std::copy(before.begin(), before.end(), state);
    Logger_ClearRecords();
    // The view is detached here, so the flag changes the link's bytes and no group is notified.
    view.SetViewFlag(c.code);
    std::vector<uint8_t> expected = before;
    if (c.byte >= 0) expected[static_cast<size_t>(c.byte)] = c.value;
    EXPECT_EQ(std::vector<uint8_t>(state, state + 5), expected) << c.code;
    EXPECT_EQ(std::vector<uint8_t>(view.OverlayLink().state, view.OverlayLink().state + 5),
              (std::vector<uint8_t>{0, 1, 0, 0, 1}))
        << c.code;
    // The log must name the code exactly when no byte was expected to change, which ties the
    // unknown codes 2 and 7 to the message.
    EXPECT_EQ(LoggedRecords().find("unknown view flag " + std::to_string(c.code)) != std::string::npos, c.byte < 0)
        << c.code;
  }
}

TEST_F(CanvasViewTest, ListenersAreAskedByPriorityAndLetGoWithTheView) {
  std::vector<std::string> asked;
  struct Hit {
    // The event below is built with a null user, so the pointer read here must have been put in by
    // the dispatch, for each listener its own.
    static int32_t Answer(T_CanvasEvent* event, const T_CanvasFunctionTable*) {
      auto* record = static_cast<std::pair<std::vector<std::string>*, std::string>*>(event->user);
      record->first->push_back(record->second);
      // Only the key listener takes the event; the others answer 0 and let it pass on.
      return record->second == "keys" ? 1 : 0;
    }
  };
  std::pair<std::vector<std::string>*, std::string> raw{&asked, "raw"}, chars{&asked, "chars"}, keys{&asked, "keys"};
  T_Listener* low = nullptr;
  T_Listener* middle = nullptr;
  T_Listener* high = nullptr;
  {
    T_CanvasView view(Base(), settings_node_);
    const uint8_t flags[3] = {1, 0, 1};
    // The list of codes ends with a 0.
    const int32_t codes[] = {5, 6, 0};
    low = view.AddRawKeyListener(&Hit::Answer, &raw, 0.5, flags);
    // With no character list this listener filters nothing out, so it is asked about a key event
    // too.
    high = view.AddCharListener(&Hit::Answer, &chars, 2.0, nullptr);
    middle = view.AddKeyListener(&Hit::Answer, &keys, 1.0, codes);
    ASSERT_TRUE(low && middle && high);
    T_CanvasEvent event{kActionKey, 6, 0, nullptr, nullptr};
    EXPECT_EQ(view.KeyEvent(&event), 1);
    // Priority 2.0 comes before 1.0, and the raw listener at 0.5 is not reached because the key
    // listener has answered 1.
    EXPECT_EQ(asked, (std::vector<std::string>{"chars", "keys"})) << "the first non-zero answer ends the offer";
    EXPECT_TRUE(low->IsAttached());
  }
  for (T_Listener* listener : {low, middle, high}) {
    EXPECT_FALSE(listener->IsAttached());
    // The test's own reference, still valid after the view has detached the listener.
    listener->Release();
  }
}

TEST_F(CanvasViewTest, HandedOverHandlesReplaceTheViewsOwn) {
  T_CanvasView view(Base(), settings_node_);
  Veltra_Iterator first = Veltra_Clone_t(settings_node_);
  Veltra_Iterator second = Veltra_Clone_t(settings_node_);
  view.SetNodeIterator(&first);
  EXPECT_EQ(first, nullptr);
  // The view still holds the first iterator at this point and has to free it when the second one
  // arrives.
  view.SetNodeIterator(&second);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(view.NodeIterator(), nullptr);

  Veltra_Base base = Veltra_AllocBase();
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(view.HasCreationBase());
  view.BindCreationBase(&base);
  EXPECT_EQ(base, nullptr);
  EXPECT_TRUE(view.HasCreationBase());
  // Taking moves the ownership to the test, which therefore frees the base itself; the view must
  // not do so again when it ends.
  Veltra_Base taken = view.TakeCreationBase();
  EXPECT_NE(taken, nullptr);
  EXPECT_FALSE(view.HasCreationBase());
  Veltra_Free_b(taken);
  view.SetFixedNodeFlag(1);
  EXPECT_EQ(view.FixedNodeFlag(), 1);
  EXPECT_EQ(view.ConstantTen(), 10);
}

TEST_F(CanvasViewTest, TheComponentWrapperIsMadeOnceAndHandedOutCounted) {
  // Static because the maker is a plain function pointer: its lambda can capture nothing, so it
  // reports through these two.
  static int made = 0;
  static IDC_Unknown* last = nullptr;
  made = 0;
  SetViewWrapperMaker([](T_CanvasView*) -> IDC_Unknown* {
    ++made;
    last = BoxChild::MakeObject(0, 0, 0, 0)->Unknown();
    return last;
  });
  {
    T_CanvasView view(Base(), settings_node_);
    IDC_Unknown* first = view.ComponentWrapper();
    IDC_Unknown* second = view.ComponentWrapper();
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    // There were three references, the view's and one for each call; giving one back leaves the
    // two counted next.
    first->Release();
    EXPECT_EQ(canvas_test::RefCount(second), 2u) << "the view's and the caller's";
    // An extra reference keeps the object alive past the view, so its count can still be read
    // after the block.
    last->AddRef();
    second->Release();
  }
  EXPECT_EQ(last->Release(), 0u) << "the view let its reference go";
  // The maker is global to the process and would otherwise serve the views of later tests.
  SetViewWrapperMaker(nullptr);
}

// ---------------------------------------------------------------------------
// Attached to a canvas window

class AttachedViewTest : public CanvasViewTest {
 protected:
  // The view's content fitted into a viewport of the given size.
  struct Fit {
    // The gadget is declared before the view and so is destroyed after it; the view does not meet
    // a gadget that is already gone.
    Fit(Veltra_Iterator settings, int32_t width, int32_t height) : gadget(width, height), view(Base(), settings) {
      view.AttachDocument(&gadget);
    }
    // Detaches before the members end, so the view's destructor finds no gadget left to tell.
    ~Fit() { view.DetachDocument(); }
    TestGadget gadget;
    T_CanvasView view;
  };
};

TEST_F(AttachedViewTest, AttachingLinksTheGroupsToTheWindow) {
  Fit f(settings_node_, 300, 200);
  // The children join after the attach, which shows that a group passes its links on to latecomers
  // as well.
  T_Ref<BoxChild> content = MakeChild(0, 0, 10, 10);
  T_Ref<BoxChild> overlay = MakeChild(0, 0, 10, 10);
  f.view.ContentGroup()->AddChild(content.Get());
  f.view.OverlayGroup()->AddChild(overlay.Get());
  EXPECT_EQ(f.gadget.calls, (std::vector<std::string>{"attaching"}));
  EXPECT_EQ(content->link_b, &f.view.ContentLink());
  EXPECT_EQ(content->link_a, f.view.Preview().Link());
  EXPECT_EQ(overlay->link_b, &f.view.OverlayLink());
  EXPECT_EQ(overlay->link_a, nullptr) << "only the content group has a view context";
  IDC_GadgetHost* host = f.gadget.Canvas().Object().Host();
  EXPECT_EQ(f.view.ContentLink().gadget, host);
  EXPECT_EQ(f.view.OverlayLink().gadget, host);
  ASSERT_NE(f.view.ScrollHost(), nullptr);
  EXPECT_TRUE(f.view.ScrollHost()->IsVisible());
  EXPECT_NE(dynamic_cast<T_PreviewShape*>(f.view.ScrollHost()->GetModel()), nullptr);
  EXPECT_EQ(f.view.Preview().Link()->gadget, host) << "the preview draws in the canvas window";
  // No scroll update has run yet, so this is the initial extent the view was built with.
  EXPECT_EQ(f.gadget.Canvas().Model().extent_width, 16000) << "the view's extent went to the window";

  // The children are still in their groups; what the detach takes away is their links. Fit's
  // destructor detaches once more and finds nothing left to undo.
  f.view.DetachDocument();
  EXPECT_EQ(content->link_b, nullptr);
  EXPECT_EQ(content->link_a, nullptr);
  EXPECT_EQ(overlay->link_b, nullptr);
  EXPECT_EQ(f.view.ScrollHost(), nullptr);
  EXPECT_FALSE(f.view.Attached());
}

TEST_F(AttachedViewTest, ContentBoundsAreCutToTheOriginAndTheLimits) {
  struct Case {
    double box[4];
    double expected[4];  // the bounds the clamp started from
  } const cases[] = {
      // Left and top never lie right of or below the origin.
      {{5, 7, 900, 800}, {0, 0, 900, 800}},
      // A box far outside is cut to +-1e9 before anything else.
      {{-5e9, -3, 6e9, 800}, {-1e9, -3, 1e9, 800}},
  };
  for (const Case& c : cases) {
    // A viewport of 300 x 200 is smaller than the picture, so the centring step leaves the left
    // and top edges alone.
    Fit f(settings_node_, 300, 200);
    T_Ref<BoxChild> child = MakeChild(c.box[0], c.box[1], c.box[2], c.box[3]);
    f.view.ContentGroup()->AddChild(child.Get());
    // With easing on, the edges would move towards these boxes in steps from the previous bounds,
    // and the exact numbers would not hold after one update.
    f.view.SetNoEasing(true);
    EXPECT_TRUE(f.view.UpdateScrollBounds(false, 0, false));
    const double* b = f.view.CurrentBounds();
    EXPECT_EQ(std::vector<double>(b, b + 4), std::vector<double>(c.expected, c.expected + 4)) << c.box[0];
    // Origin and extent follow: the inset of 8 and 20, the margin of 50.
    EXPECT_EQ(f.view.OriginX(), static_cast<int32_t>(c.expected[0]) - 8);
    EXPECT_EQ(f.view.OriginY(), static_cast<int32_t>(c.expected[1]) - 20);
    // The first case gives 901 + 8 + 50 = 959. The second gives 2,000,000,001 + 58 =
    // 2,000,000,059, which is still within int32_t.
    EXPECT_EQ(f.view.ExtentWidth(), static_cast<int32_t>(c.expected[2] - c.expected[0] + 1) + 8 + 50);
    EXPECT_EQ(f.gadget.Canvas().Model().origin_x, f.view.OriginX());
    EXPECT_EQ(f.gadget.Canvas().Model().extent_width, f.view.ExtentWidth());
    // The preview's free gadget covers the area from the inset origin on.
    ASSERT_NE(f.view.ScrollHost(), nullptr);
    const T_GadRect* area = f.view.ScrollHost()->GetModel()->GetShapeBox();
    ASSERT_NE(area, nullptr);
    // For a left edge of 0 the origin is -8 and the gadget starts at -16; the inset counts twice.
    EXPECT_EQ(area->Left(), f.view.OriginX() - 8);
    EXPECT_EQ(area->Top(), f.view.OriginY() - 20);
    // The right and bottom edges are the extent plus a fixed surplus, not a width counted from the
    // left edge.
    EXPECT_EQ(area->Right(), f.view.ExtentWidth() + 6160);
    EXPECT_EQ(area->Bottom(), f.view.ExtentHeight() + 6184);
    // Unchanged content is no change.
    EXPECT_FALSE(f.view.UpdateScrollBounds(false, 0, false));
  }
}

TEST_F(AttachedViewTest, APictureIsCentredInTheViewport) {
  // 660 x 500 picture in a 2000 x 2000 viewport: (2000 - 660 - 17) / 2 = 661
  // and (2000 - 500 - 41) / 2 = 729.
  Fit f(settings_node_, 2000, 2000);
  // Smaller than the 660 x 500 picture on purpose, so the picture and not the content decides the
  // far edges.
  T_Ref<BoxChild> child = MakeChild(0, 0, 100, 100);
  f.view.ContentGroup()->AddChild(child.Get());
  f.view.SetNoEasing(true);
  EXPECT_TRUE(f.view.UpdateScrollBounds(false, 0, false));
  EXPECT_EQ(f.view.CurrentBounds()[0], -661);
  EXPECT_EQ(f.view.CurrentBounds()[1], -729);
  // The picture's right edge counts where the content ends left of it.
  EXPECT_EQ(f.view.ExtentWidth(), (100 + 661 + 1) + (660 - 100) + 8 + 50);
  // In numbers 830 + 400 + 20 + 50 = 1300.
  EXPECT_EQ(f.view.ExtentHeight(), (100 + 729 + 1) + (500 - 100) + 20 + 50);
  ASSERT_NE(f.view.ScrollHost(), nullptr);
}

TEST_F(AttachedViewTest, GrowOnlyNeverShrinksTheArea) {
  Fit f(settings_node_, 300, 200);
  T_Ref<BoxChild> child = MakeChild(0, 0, 3000, 2000);
  f.view.ContentGroup()->AddChild(child.Get());
  f.view.SetNoEasing(true);
  // The area is now 3001 + 8 + 50 = 3059 wide and 2001 + 20 + 50 = 2071 high.
  ASSERT_TRUE(f.view.UpdateScrollBounds(false, 0, false));
  const int32_t width = f.view.ExtentWidth();
  const int32_t height = f.view.ExtentHeight();
  child->box[2] = 1000;
  child->box[3] = 700;
  // Set again before the update, as one that finds nothing to change clears the flag.
  f.view.SetNoEasing(true);
  f.view.UpdateScrollBounds(false, 0, true);
  EXPECT_EQ(f.view.ExtentWidth(), width);
  EXPECT_EQ(f.view.ExtentHeight(), height);
  // Growth of the other axis leaves the kept one as it was (not a margin
  // more on every change).
  child->box[3] = 4000;
  f.view.SetNoEasing(true);
  EXPECT_TRUE(f.view.UpdateScrollBounds(false, 0, true));
  EXPECT_EQ(f.view.ExtentWidth(), width);
  // The height grew from 2071 to 4071. The width stayed at 3059; with the margin added to the kept
  // axis it would have become 3109.
  EXPECT_EQ(f.view.ExtentHeight(), 4001 + 20 + 50);
  child->box[3] = 700;
  // Without grow-only the same content shrinks it.
  f.view.SetNoEasing(true);
  // Here the far edges may come in again: the width falls to 1001 + 58 = 1059 and the height to
  // 701 + 70 = 771.
  EXPECT_TRUE(f.view.UpdateScrollBounds(false, 0, false));
  EXPECT_LT(f.view.ExtentWidth(), width);
  EXPECT_LT(f.view.ExtentHeight(), height);
}

TEST_F(AttachedViewTest, WhileTheUserScrollsTheAreaNeitherShrinksNorCreeps) {
  Fit f(settings_node_, 300, 200);
  T_Ref<BoxChild> child = MakeChild(0, 0, 3000, 2000);
  f.view.ContentGroup()->AddChild(child.Get());
  f.view.SetNoEasing(true);
  ASSERT_TRUE(f.view.UpdateScrollBounds(false, 0, false));
  const int32_t width = f.view.ExtentWidth(), height = f.view.ExtentHeight();
  const int32_t origin_x = f.view.OriginX();
  // The content shrinks and moves while the user scrolls: nothing shrinks,
  // the origin stays, and repeated calls do not add margins.
  child->box[0] = -500;
  child->box[2] = 1000;
  child->box[3] = 700;
  // Each pass counts as a change, since the content is now 1509 wide with its inset against an
  // extent of 3059. That makes the loop a real test for creeping: a margin per pass would give
  // 3109, 3159 and 3209.
  for (int i = 0; i < 3; ++i) {
    f.view.SetNoEasing(true);
    f.view.UpdateScrollBounds(true, 0, false);
    EXPECT_EQ(f.view.ExtentWidth(), width) << i;
    EXPECT_EQ(f.view.ExtentHeight(), height) << i;
    EXPECT_EQ(f.view.OriginX(), origin_x) << i;
  }
}

TEST_F(AttachedViewTest, EasingApproachesShrunkContentInSteps) {
  Fit f(settings_node_, 300, 200);
  T_Ref<BoxChild> child = MakeChild(0, 0, 3000, 2000);
  f.view.ContentGroup()->AddChild(child.Get());
  f.view.SetNoEasing(true);
  ASSERT_TRUE(f.view.UpdateScrollBounds(false, 0, false));
  EXPECT_TRUE(f.view.NoEasing());
  // Nothing has moved since the last update, and such a settled, non-user update is what turns
  // easing back on.
  EXPECT_FALSE(f.view.UpdateScrollBounds(false, 0, false));
  EXPECT_FALSE(f.view.NoEasing()) << "cleared once the area settled";
  const int32_t width = f.view.ExtentWidth();
  child->box[2] = 1000;
  // One eased tick moves the right edge by at most (0 x K1 + 1) x K2 x K3.
  f.view.UpdateScrollBounds(false, 0, false);
  // The gap of 2000 is large enough for the cap to apply and not the fraction of the gap, so the
  // first step has an exact size.
  EXPECT_EQ(f.view.CurrentBounds()[2], 3000 - kEaseK2 * kEaseK3);
  // With acceleration the steps grow, and the edge arrives in the end.
  int ticks = 0;
  while (f.view.CurrentBounds()[2] > 1000.5 && ticks < 200) f.view.UpdateScrollBounds(false, ticks++, false);
  // The limit of 200 ends the loop if the easing should stall. The target is 1000.5 because the
  // last steps are fractions of the remaining gap and come close to 1000 without having to reach
  // it.
  EXPECT_LT(ticks, 200);
  // The full shrink would be 2000; the 100 left over allow for final steps too small to cause a
  // new layout.
  EXPECT_LT(f.view.ExtentWidth(), width - 1900);
}

TEST_F(AttachedViewTest, ScalingALayerGivesThePreviewItsScalePair) {
  Fit f(settings_node_, 300, 200);
  T_Ref<BoxChild> child = MakeChild(0, 0, 10, 10);
  f.view.ContentGroup()->AddChild(child.Get());
  EXPECT_EQ(f.view.Preview().ScaleInUse()[0], 1.0);
  // The last argument selects the layer: 1 is the content, 0 the overlay.
  f.view.ScaleLayer(2, 2, 1, 1);
  EXPECT_EQ(f.view.Preview().ScaleInUse()[0], 2.0);
  EXPECT_EQ(f.view.Preview().ScaleInUse()[1], 2.0);
  // Without a renderer window the preview is laid out at the new scale.
  EXPECT_EQ(f.view.Preview().Picture().right, 2 * 660);
  EXPECT_EQ(f.view.Preview().Picture().bottom, 2 * 500);
  // Layout comes before refresh, so the children are refreshed in their new arrangement. Joining
  // the group left no entry.
  EXPECT_EQ(child->calls, (std::vector<std::string>{"layout", "refresh"}));
  // The overlay's scale is not the preview's.
  f.view.ScaleLayer(3, 3, 1, 0);
  EXPECT_EQ(f.view.Preview().ScaleInUse()[0], 2.0);
  // Points go through the content group's matrix, and back.
  f.view.TranslateLayer(10, 20, 0, 1);
  const T_Point3 view_point = f.view.DocumentToView({1, 1, 0});
  // The point is scaled to 2 and the shift of 20 is scaled to 40, so y ends at 42.
  EXPECT_EQ(view_point.x, 2 + 20);
  EXPECT_EQ(view_point.y, 2 + 40);
  const T_Point3 document_point = f.view.ViewToDocument(view_point);
  EXPECT_DOUBLE_EQ(document_point.x, 1);
  EXPECT_DOUBLE_EQ(document_point.y, 1);
}

TEST_F(AttachedViewTest, FlagsRedrawsAndAnimationTicksReachBothGroupsWhileAttached) {
  Fit f(settings_node_, 300, 200);
  T_Ref<BoxChild> content = MakeChild(0, 0, 10, 10);
  T_Ref<BoxChild> overlay = MakeChild(0, 0, 10, 10);
  f.view.ContentGroup()->AddChild(content.Get());
  f.view.OverlayGroup()->AddChild(overlay.Get());
  f.view.SetViewFlag(11);
  f.view.SetViewFlag(99);  // logged, and still notified
  f.view.RequestRedraw(4);
  // One "active" for each of the two flags, the unknown one included, then the redraw's mode
  // followed by its own "active".
  for (BoxChild* child : {content.Get(), overlay.Get()})
    EXPECT_EQ(child->calls, (std::vector<std::string>{"active", "active", "mode 4", "active"}));
  // Animation ticks refresh every element, but not while animations rest.
  content->calls.clear();
  overlay->calls.clear();
  f.view.Animate(0, true);
  // The two calls differ in both arguments, yet only this one refreshes: the tick decides and the
  // bool has no say.
  f.view.Animate(7, false);
  for (BoxChild* child : {content.Get(), overlay.Get()}) EXPECT_EQ(child->calls, (std::vector<std::string>{"refresh"}));
  // The child stays in the content group, so an empty list below comes from the view's own check
  // and not from a missing child.
  f.view.DetachDocument();
  content->calls.clear();
  f.view.SetViewFlag(12);
  f.view.RequestRedraw(5);
  f.view.Animate(8, true);
  EXPECT_TRUE(content->calls.empty()) << "a detached view notifies nobody";
}

TEST_F(AttachedViewTest, CommitRealizesChangedGroupsAndFitsTheArea) {
  Fit f(settings_node_, 300, 200);
  T_Ref<BoxChild> changed = MakeChild(0, 0, 3000, 2000);
  T_Ref<BoxChild> still = MakeChild(0, 0, 10, 10);
  // Makes the content group the only one with a busy child, so the overlay must be passed over.
  changed->busy = true;
  f.view.ContentGroup()->AddChild(changed.Get());
  f.view.OverlayGroup()->AddChild(still.Get());
  f.view.SetNoEasing(true);
  f.view.Commit();
  EXPECT_EQ(changed->calls, (std::vector<std::string>{"realize"}));
  EXPECT_TRUE(still->calls.empty());
  // Commit goes on to fit the area after realizing: 3001 + 58 = 3059.
  EXPECT_EQ(f.view.ExtentWidth(), 3001 + 8 + 50);
  // The hit collection asks the documents of both groups.
  T_HitQuery query{};
  f.view.CollectHits(&query);
  EXPECT_EQ(changed->calls.back(), "hit");
  // The overlay's child was not realized, so the hit test is its first and only entry.
  EXPECT_EQ(still->calls, (std::vector<std::string>{"hit"}));
}

TEST_F(CanvasViewTest, DocumentsJoinTheLayerTheSelectorNames) {
  // The view stays detached throughout: joining and leaving a layer needs no window.
  T_CanvasView view(Base(), settings_node_);
  T_Ref<T_SceneDocument> content = T_SceneDocument::Create();
  T_Ref<T_SceneDocument> overlay = T_SceneDocument::Create();
  view.AttachToLayer(content.Get(), 1, 5);
  view.AttachToLayer(overlay.Get(), 0, 0);
  EXPECT_EQ(content->GetOrderKey(), 5);
  ASSERT_EQ(view.ContentGroup()->ChildCount(), 1);
  EXPECT_EQ(view.ContentGroup()->ChildAt(0), content.Get());
  ASSERT_EQ(view.OverlayGroup()->ChildCount(), 1);
  EXPECT_EQ(view.OverlayGroup()->ChildAt(0), overlay.Get());
  view.DetachFromLayer(content.Get(), 1);
  EXPECT_EQ(view.ContentGroup()->ChildCount(), 0);
  view.DetachFromLayer(overlay.Get(), 0);
  // Filled with ones so that the zeros expected from the empty group must have been written by the
  // call.
  double box[4] = {1, 1, 1, 1};
  view.LayerCallB(box, 0);
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(AttachedViewTest, TheZoomCommandLaysThePreviewOutAgain) {
  Fit f(settings_node_, 300, 200);
  EXPECT_EQ(f.view.Preview().Picture().right, 660);
  // Changing the stored settings alone reaches no view; the new values are read when the command
  // runs.
  VeltraTandem_SetViewSettings(2.0, 1.5, 800, 600, 780, 560);
  EXPECT_EQ(main_ns::SendCommand(Base(), 87, nullptr), 1);
  EXPECT_EQ(f.view.ZoomX(), 2.0);
  EXPECT_EQ(f.view.ZoomY(), 1.5);
  EXPECT_EQ(f.view.Preview().ZoomPair()[0], 2.0);
  EXPECT_EQ(f.view.Preview().ZoomPair()[1], 1.5);
  EXPECT_EQ(f.view.Preview().Picture().right, 800);
  EXPECT_EQ(f.view.Preview().Picture().bottom, 600);
  // Half of the difference between the outer width 800 and the inner width 780.
  EXPECT_EQ(f.view.Preview().Inner().left, 10);
  const std::vector<std::string> calls = BaseCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "base.Run 87 -> 0"), 1);
}

TEST_F(AttachedViewTest, RenderSetupTurnsEasingOffAndBindsTheRenderer) {
  Fit f(settings_node_, 300, 200);
  EXPECT_FALSE(f.view.NoEasing());
  // The view passes on the preview's own callback record and makes none itself.
  EXPECT_EQ(f.view.RenderSetup(), f.view.Preview().CallbackRecord());
  EXPECT_TRUE(f.view.NoEasing());
  // From now on a change of scale no longer lays the preview out from the view, as
  // UpdatePreviewScale does that only without a window target.
  EXPECT_NE(f.view.Preview().WindowTarget(), nullptr);
}

TEST_F(AttachedViewTest, TheGadgetsSwitchAndCursorGoThroughTheView) {
  Fit f(settings_node_, 300, 200);
  f.view.SetSwitch(true);
  f.view.SetDefaultCursor(4);
  // The first entry comes from the attach in Fit; the other two show that the values arrive
  // unchanged and in order.
  EXPECT_EQ(f.gadget.calls, (std::vector<std::string>{"attaching", "switch on", "cursor 4"}));
}

}  // namespace
