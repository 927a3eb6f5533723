#include "canvas/canvas_gadget.h"

#include <windows.h>
#include <ole2.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas_view_shell.h"
#include "canvas/image_buffer.h"
#include "canvas/scene_document.h"
#include "canvas_editor/library_names.h"
#include "testing/canvas_test_support.h"
#include "canvaslogger/canvas_logger_controls.h"
#include "rzlibbase/base_context.h"
#include "veltra/testing/call_watch.h"
#include "veltratandem/canvas_identifiers_controls.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/tandem_settings_controls.h"

namespace {

using namespace canvas_ns;

class Square : public T_SceneElement {
 public:
  explicit Square(const T_DrawingState* state) : T_SceneElement(state, 1) {
    if (state != nullptr) x_ = state->position[0], y_ = state->position[1];
    // Pressed, asked for a menu and dropped on.
    for (int option = 0; option < 3; ++option) SetOptionFlag(option, true, false);
  }
  T_SceneElement* Clone() override { return new Square(nullptr); }
  bool HitTest(const T_ElementHost* host, const T_HitQuery* q) override {
    double vx, vy;
    TransformPoint2(host != nullptr ? host->transform : nullptr, x_, y_, &vx, &vy);
    return q->x >= vx - 10 && q->x <= vx + 10 && q->y >= vy - 10 && q->y <= vy + 10;
  }
  double x_ = 0, y_ = 0;
};

const T_ElementMakers* SquareMakers() {
  static const T_ElementMakers makers = {
      nullptr, nullptr, nullptr, [](const T_DrawingState& s) -> T_SceneElement* { return new Square(&s); },
      nullptr, nullptr, nullptr};
  return &makers;
}

// An OLE drop target that takes nothing: the second registration asks OLE
// whether the window is taken.
class ProbeTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget) ? this : nullptr;
    return *out != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

LRESULT CALLBACK ParentProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A gadget showing a document of one element, in a window of its own.
class GadgetTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateMemoryPools();
    SetElementMakers(SquareMakers());
    VeltraTandem_SetViewSettings(1.0, 1.0, 660, 500, 640, 480);
    VeltraTandem_EnableTrace(1);
    VeltraTandem_ClearTrace();
    Logger_ClearRecords();
    Veltra_MakeDirTree_tps(nullptr, nullptr, "canvas-gadget-test/settings");
    settings_ = Veltra_AllocIterator_tps(nullptr, nullptr, "canvas-gadget-test/settings");
    static bool registered = false;
    if (!registered) {
      WNDCLASSA c{};
      c.lpfnWndProc = ParentProcedure;
      c.hInstance = GetModuleHandleA(nullptr);
      c.lpszClassName = "CanvasGadgetTestParent";
      registered = RegisterClassA(&c) != 0;
    }
    parent_ = CreateWindowExA(0, "CanvasGadgetTestParent", "gadget", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    view_ = new T_CanvasView(RzLibBase_Base(), settings_);
    ASSERT_NO_FATAL_FAILURE(MakeGadget());
    document_ = T_SceneDocument::Create();
    view_->AttachToLayer(document_.Get(), 1, 0);
    document_->AddMarker(60, 60, 1, 0);
    listener_ = document_->AddListener(&GadgetTest::Listen, this);
  }
  void TearDown() override {
    listener_->Release();
    if (view_ != nullptr) view_->DetachFromLayer(document_.Get(), 1);
    document_.Reset();
    if (gadget_ != nullptr) gadget_->Dispose();
    delete view_;
    DestroyWindow(parent_);
    Veltra_Free_t(settings_);
    SetElementMakers(nullptr);
    VeltraTandem_SetDragOutcome(-1);
  }

  // A gadget for the view, open in the parent window.
  void MakeGadget() {
    gadget_ = new CanvasGadget(RzLibBase_Base(), view_);
    ASSERT_TRUE(gadget_->OpenIn(parent_));
    intui_gui::IDC_Box box{0, 0, 399, 299};
    gadget_->CanvasWindow()->SetBox(&box);
    view_->AttachDocument(gadget_);
  }

  // The client point over the element.
  LPARAM OverElement() {
    const T_Point3 v = view_->DocumentToView({60, 60, 0});
    const T_ScrollModel& m = gadget_->CanvasWindow()->Model();
    return MAKELPARAM(static_cast<int>(v.x) - m.x, static_cast<int>(v.y) - m.y);
  }

  static int32_t Listen(T_CanvasEvent* event, const T_CanvasFunctionTable*) {
    auto* self = static_cast<GadgetTest*>(event->user);
    self->actions_.push_back(event->action);
    if (!T_InputScope::Active()) ++self->calls_outside_input_;
    if (event->action == self->drop_gadget_on_) {
      // What the node's request 2 does, from the caller's listener; the
      // host's next allocations then take what was freed.
      self->drop_gadget_on_ = 0;
      std::exchange(self->gadget_, nullptr)->Dispose();
      self->filler_.Fill();
    }
    if (event->action == self->throw_on_) throw std::bad_alloc();
    if (event->action == kActionDropEnter) return 1;
    if (event->action == kActionCapturePress) {
      event->SetDragData(self->document_->Unknown());
      return 1;
    }
    return 0;
  }

  Veltra_Iterator settings_ = nullptr;
  HWND parent_ = nullptr;
  T_CanvasView* view_ = nullptr;
  CanvasGadget* gadget_ = nullptr;
  T_Ref<T_SceneDocument> document_;
  T_Listener* listener_ = nullptr;
  std::vector<int32_t> actions_;
  int32_t drop_gadget_on_ = 0;  // the action on which the listener drops the gadget
  int32_t calls_outside_input_ = 0;
  int32_t throw_on_ = 0;  // the action on which the listener throws
  canvas_test::T_HeapFiller filler_;
};

TEST_F(GadgetTest, AButtonPressOnACapturingElementSends22AndItsDragRunsAtTheDelaysEnd) {
  HWND window = gadget_->NativeWindow();
  ASSERT_NE(window, nullptr);
  VeltraTandem_SetDragOutcome(1);
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, OverElement());
  EXPECT_EQ(actions_, (std::vector<int32_t>{kActionCapturePress}));
  EXPECT_TRUE(gadget_->Controller().Captured());
  // The delay ends: the companion's drag source runs with the element's
  // data and reports it dropped.
  gadget_->Controller().DragDelayTick();
  EXPECT_EQ(actions_, (std::vector<int32_t>{kActionCapturePress, kActionCaptureDropped}));
  const std::vector<std::string> lines = veltratandem::TraceLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "dnd.Run scripted -> 1"), lines.end());
  SendMessageA(window, WM_LBUTTONUP, 0, OverElement());
}

// A caller's listener may drop the gadget from inside any input it hears,
// here a double press, a context press and the drop handling: the gadget
// goes once the input has returned, and the process sees no fault.
TEST_F(GadgetTest, AListenerDroppingTheGadgetDuringInputEndsItOnceTheInputReturned) {
  enum class Input { kDoublePress, kContextPress, kDropEnter, kDropLeave, kDrop };
  struct Row {
    const char* name;
    Input input;
    int32_t action;
  };
  const Row kRows[] = {{"double press", Input::kDoublePress, kActionDoublePress},
                       {"context press", Input::kContextPress, kActionMenuPrepare},
                       {"drop enter", Input::kDropEnter, kActionDropEnter},
                       {"drop leave", Input::kDropLeave, kActionDropLeave},
                       {"drop", Input::kDrop, kActionDrop}};
  veltra_test::FaultWatch faults;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    if (gadget_ == nullptr) ASSERT_NO_FATAL_FAILURE(MakeGadget());
    HWND window = gadget_->NativeWindow();
    ASSERT_NE(window, nullptr);
    const LPARAM over = OverElement();
    POINT on_screen{GET_X_LPARAM(over), GET_Y_LPARAM(over)};
    ClientToScreen(window, &on_screen);
    T_Ref<canvas_test::TestDropData> data(canvas_test::TestDropData::MakeObject());
    data->x = on_screen.x, data->y = on_screen.y;
    T_Ref<T_DropHandler> handler = MakeDropHandler(&gadget_->Controller(), &gadget_->WindowState());
    ASSERT_TRUE(handler);
    faults.Take();
    drop_gadget_on_ = row.action;
    switch (row.input) {
      case Input::kDoublePress:
        SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, over);
        break;
      case Input::kContextPress:
        SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(on_screen.x, on_screen.y));
        break;
      case Input::kDropEnter:
        handler->DragEnter(data->PrimaryInterface());
        break;
      case Input::kDropLeave:
      case Input::kDrop:
        drop_gadget_on_ = 0;
        handler->DragEnter(data->PrimaryInterface());
        drop_gadget_on_ = row.action;
        if (row.input == Input::kDrop) {
          handler->Drop(data->PrimaryInterface());
        } else {
          handler->DragLeave();
        }
        break;
    }
    EXPECT_EQ(faults.Take(), 0) << veltra_test::FaultWatch::First();
    EXPECT_EQ(gadget_, nullptr) << "the listener heard action " << row.action;
    EXPECT_FALSE(IsWindow(window)) << "the gadget went with its window";
    EXPECT_EQ(view_->Gadget(), nullptr);
    drop_gadget_on_ = 0;
  }
}

// The system's drag-and-drop may hold a window's drop handler past the
// window's end (a drag under way) and call it still: the handler of a gone
// gadget answers nothing and reaches nothing of it.
TEST_F(GadgetTest, ADropHandlerOutlivingItsGadgetAnswersNothing) {
  T_Ref<T_DropHandler> handler = MakeDropHandler(&gadget_->Controller(), &gadget_->WindowState());
  ASSERT_TRUE(handler);
  T_Ref<canvas_test::TestDropData> data(canvas_test::TestDropData::MakeObject());
  veltra_test::FaultWatch faults;
  std::exchange(gadget_, nullptr)->Dispose();
  filler_.Fill();
  handler->DragEnter(data->PrimaryInterface());
  handler->DragOver(data->PrimaryInterface());
  handler->Drop(data->PrimaryInterface());
  handler->DragLeave();
  EXPECT_EQ(faults.Take(), 0) << veltra_test::FaultWatch::First();
  EXPECT_TRUE(data->effects.empty());
  EXPECT_TRUE(actions_.empty());
}

// The system's drag-and-drop calls the handler through its table: a failure
// of ours inside (here a listener that runs out of memory) ends inside the
// operation, leaves no reference to the caller's data behind, and the
// handler, the controller and the listener go on working.
TEST_F(GadgetTest, AFailureInsideADropOperationStaysInsideIt) {
  enum class Call { kEnter, kOver, kLeave, kDrop };
  struct Row {
    const char* name;
    Call call;
    int32_t throw_on;
  };
  const Row kRows[] = {{"enter", Call::kEnter, kActionDropEnter},
                       {"over", Call::kOver, kActionDropOver},
                       {"leave", Call::kLeave, kActionDropLeave},
                       {"drop", Call::kDrop, kActionDrop}};
  HWND window = gadget_->NativeWindow();
  ASSERT_NE(window, nullptr);
  const LPARAM over = OverElement();
  POINT on_screen{GET_X_LPARAM(over), GET_Y_LPARAM(over)};
  ClientToScreen(window, &on_screen);
  T_Ref<T_DropHandler> handler = MakeDropHandler(&gadget_->Controller(), &gadget_->WindowState());
  ASSERT_TRUE(handler);
  canvas_ids_ns::IDC_DropHandler* const table = handler.Get();
  T_Ref<canvas_test::TestDropData> data(canvas_test::TestDropData::MakeObject());
  IDC_Unknown* const offered = data->PrimaryInterface();
  // The references the data has when nobody else holds one.
  const uint32_t own_count = (offered->AddRef(), offered->Release());
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    data->x = on_screen.x, data->y = on_screen.y;
    throw_on_ = row.call == Call::kEnter ? row.throw_on : 0;
    EXPECT_NO_THROW(table->DragEnter(offered));
    throw_on_ = row.throw_on;
    switch (row.call) {
      case Call::kEnter:
        break;
      case Call::kOver:
        ++data->x;  // a new point: the hit test and the over notification run
        EXPECT_NO_THROW(table->DragOver(offered));
        break;
      case Call::kLeave:
        EXPECT_NO_THROW(table->DragLeave());
        break;
      case Call::kDrop:
        EXPECT_NO_THROW(table->Drop(offered));
        break;
    }
    throw_on_ = 0;
    EXPECT_EQ((offered->AddRef(), offered->Release()), own_count) << "a reference to the data was left behind";
    // Twenty ordinary drops in a row are taken.
    for (int i = 0; i < 20; ++i) {
      data->effects.clear();
      actions_.clear();
      table->DragLeave();
      table->DragEnter(offered);
      table->Drop(offered);
      ASSERT_FALSE(data->effects.empty()) << "round " << i;
      ASSERT_EQ(data->effects.front(), 1) << "round " << i;
      ASSERT_NE(std::find(actions_.begin(), actions_.end(), kActionDrop), actions_.end()) << "round " << i;
    }
  }
}

// A gadget the node does not drop (the view shell's) may outlive its view:
// it forgets the view and its window goes on taking input.
TEST_F(GadgetTest, AGadgetOutlivingItsViewForgetsIt) {
  HWND window = gadget_->NativeWindow();
  ASSERT_NE(window, nullptr);
  const LPARAM over = OverElement();
  veltra_test::FaultWatch faults;
  delete std::exchange(view_, nullptr);
  filler_.Fill();
  EXPECT_EQ(gadget_->View(), nullptr);
  SendMessageA(window, WM_MOUSEMOVE, 0, over);
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, over);
  SendMessageA(window, WM_LBUTTONUP, 0, over);
  gadget_->WindowState().EasingTick();
  gadget_->WindowState().AnimationTick();
  EXPECT_EQ(faults.Take(), 0) << veltra_test::FaultWatch::First();
}

// Every way input reaches a caller's listener comes through an entry that
// holds an input scope (the window's procedure, its timers, the key
// callback, the drop handler): a listener may end the gadget anywhere. A
// new way in without a scope shows here as a call outside input.
TEST_F(GadgetTest, EveryListenerCallComesInsideAnInputScope) {
  HWND window = gadget_->NativeWindow();
  ASSERT_NE(window, nullptr);
  ShowWindow(parent_, SW_SHOWNOACTIVATE);
  T_Listener* keys = view_->AddCharListener(&GadgetTest::Listen, this, 1.0, nullptr);
  ASSERT_NE(keys, nullptr);
  const auto pump = [](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      Sleep(20);
    }
  };
  const LPARAM over = OverElement();
  POINT on_screen{GET_X_LPARAM(over), GET_Y_LPARAM(over)};
  ClientToScreen(window, &on_screen);
  VeltraTandem_SetDragOutcome(1);
  SendMessageA(window, WM_MOUSEMOVE, 0, over);
  // Captured; the drag-and-drop runs from the drag delay's timer.
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, over);
  pump(20);
  SendMessageA(window, WM_LBUTTONUP, 0, over);
  SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, over);
  SendMessageA(window, WM_LBUTTONUP, 0, over);
  SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(on_screen.x, on_screen.y));
  SetFocus(window);
  SendMessageA(window, WM_CHAR, 'k', 1);
  T_Ref<canvas_test::TestDropData> data(canvas_test::TestDropData::MakeObject());
  data->x = on_screen.x, data->y = on_screen.y;
  T_Ref<T_DropHandler> handler = MakeDropHandler(&gadget_->Controller(), &gadget_->WindowState());
  handler->DragEnter(data->PrimaryInterface());
  handler->Drop(data->PrimaryInterface());
  SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(300, 250));
  pump(5);
  keys->Release();
  for (int32_t action : {kActionHoverEnter, kActionCapturePress, kActionCaptureDropped, kActionDoublePress,
                         kActionMenuPrepare, kActionDropEnter, kActionDrop, kActionHoverLeave})
    EXPECT_NE(std::find(actions_.begin(), actions_.end(), action), actions_.end()) << "action " << action;
  EXPECT_EQ(calls_outside_input_, 0);
}

TEST_F(GadgetTest, TheOpenWindowIsADropTargetUntilItCloses) {
  HWND window = gadget_->NativeWindow();
  ASSERT_NE(gadget_->WindowState().DropTarget(), nullptr);
  EXPECT_TRUE(gadget_->WindowState().EasingTimerRunning());
  EXPECT_TRUE(gadget_->WindowState().AnimationTimerRunning());
  EXPECT_TRUE(gadget_->WindowState().EasingEnabled());
  // The window's own refresh brings the scene's changes to the screen.
  EXPECT_TRUE(gadget_->CanvasWindow()->Object().RefreshRunning());
  EXPECT_EQ(T_DropHandler::LiveHandlers(), 1);
  // OLE itself says the window is taken.
  OleInitialize(nullptr);
  ProbeTarget probe;
  EXPECT_EQ(RegisterDragDrop(window, &probe), DRAGDROP_E_ALREADYREGISTERED);
  gadget_->CanvasWindow()->Close();
  EXPECT_EQ(gadget_->WindowState().DropTarget(), nullptr);
  EXPECT_FALSE(gadget_->WindowState().EasingTimerRunning());
  EXPECT_FALSE(gadget_->CanvasWindow()->Object().RefreshRunning());
  EXPECT_EQ(T_DropHandler::LiveHandlers(), 0);
  OleUninitialize();
}

// Where the popup menu opened, seen from inside its own loop, which the
// probe then ends.
struct MenuProbe {
  RECT rect{};
  bool seen = false;
  int ticks = 0;
};
MenuProbe* g_menu_probe = nullptr;

// This thread's shown popup menu window; other programs on the display
// may show menus of their own.
HWND OwnPopupMenu() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM out) -> BOOL {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (strcmp(name, "#32768") != 0 || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void CALLBACK ProbeMenu(HWND, UINT, UINT_PTR, DWORD) {
  MenuProbe& probe = *g_menu_probe;
  HWND menu = OwnPopupMenu();
  if (menu != nullptr) {
    probe.seen = GetWindowRect(menu, &probe.rect) != FALSE;
    EndMenu();
  } else if (++probe.ticks > 40) {
    EndMenu();  // never seen: end anyway, the test fails on `seen`
  }
}

TEST_F(GadgetTest, AMenuOpensAtTheLastPointerPositionNotAtTheCursor) {
  HWND window = gadget_->NativeWindow();
  ASSERT_NE(window, nullptr);
  ShowWindow(parent_, SW_SHOWNOACTIVATE);
  // A point of the canvas where the cursor is not.
  POINT cursor{};
  GetCursorPos(&cursor);
  POINT point{37, 41};
  POINT on_screen = point;
  ClientToScreen(window, &on_screen);
  if (on_screen.x == cursor.x && on_screen.y == cursor.y) point = POINT{61, 53};
  SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
  on_screen = point;
  ClientToScreen(window, &on_screen);

  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "item");
  MenuProbe probe;
  g_menu_probe = &probe;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &ProbeMenu);
  EXPECT_EQ(gadget_->WindowState().TrackMenu(menu), 0) << "nothing chosen";
  KillTimer(nullptr, timer);
  g_menu_probe = nullptr;
  DestroyMenu(menu);
  ASSERT_TRUE(probe.seen);
  EXPECT_EQ(probe.rect.left, on_screen.x);
  EXPECT_EQ(probe.rect.top, on_screen.y);
}

TEST_F(GadgetTest, TheGadgetTakesTheScrollWindowSettings) {
  const int32_t style = gadget_->CanvasWindow()->Style();
  EXPECT_EQ(style & 0x5000703, 0x5000703);
  EXPECT_EQ(style & 0x0A000000, 0);
  EXPECT_EQ(style & 0x90, 0x90);
  EXPECT_EQ(gadget_->CanvasWindow()->Model().line_x, 16);
  EXPECT_EQ(gadget_->CanvasWindow()->Model().line_y, 16);
  EXPECT_EQ(view_->Gadget(), gadget_);
}

TEST_F(GadgetTest, TheCanvasSizesItselfFromItsExtentWithinItsFrameAndMargins) {
  IDC_CanvasWindow* window = gadget_->CanvasWindow();
  // Frame kind 2: a 4-pixel border on every side of the 400 x 300 box.
  EXPECT_EQ(window->Model().view_width, 392);
  EXPECT_EQ(window->Model().view_height, 292);
  // The size requests are an empty measure plus the 20 x 12 margins, and
  // unbounded at the top.
  intui_gui::IDC_SizePair min{}, max{};
  window->GetMinSize(&min);
  window->GetMaxSize(&max);
  EXPECT_EQ(min.width, 20);
  EXPECT_GE(min.height, 12);
  EXPECT_EQ(max.width, intui_gui::kUnbounded + 20);
  EXPECT_EQ(max.height, intui_gui::kUnbounded + 12);
  // A large extent is the content size (less the border), not cut to the
  // size of an empty text.
  window->Object().SetExtent(1000, 800);
  EXPECT_EQ(window->Model().content_width, 992);
  EXPECT_EQ(window->Model().content_height, 792);
  window->ScrollTo(300, 200);
  EXPECT_EQ(window->Model().x, 300);
  EXPECT_EQ(window->Model().y, 200);
}

}  // namespace

// --- the view shell

namespace {

class ShellTest : public GadgetTest {};

TEST_F(ShellTest, TheShellAnswersItsInterfacesInOrderWithOneCount) {
  T_CanvasViewShell* shell = T_CanvasViewShell::Create(view_);
  ASSERT_NE(shell, nullptr);
  IDC_Unknown* primary = shell->Unknown();
  struct Row {
    const IDC_GUID* id;
    IDC_Unknown* expected;
  } rows[] = {
      {&IDC_Unknown::kId.guid, primary},
      {&canvas_ids_ns::kViewShellClass.guid, primary},
      {&canvas_ids_ns::kCanvasBinding.guid, primary},
      {&canvas_ids_ns::kGadgetMaker.guid, static_cast<IDC_GadgetMaker*>(shell)},
      {&canvas_ids_ns::kViewNode.guid, static_cast<IDC_ViewNode*>(shell)},
      {&canvas_ids_ns::kViewHandle.guid, static_cast<IDC_ViewHandle*>(shell)},
  };
  uint32_t count = 1;
  for (const Row& row : rows) {
    IDC_Unknown* out = nullptr;
    EXPECT_EQ(primary->QueryInterface(row.id, &out), 0);
    EXPECT_EQ(out, row.expected);
    ++count;
    EXPECT_EQ(canvas_test::RefCount(out), count) << "one count for every interface";
  }
  IDC_Unknown* out = nullptr;
  EXPECT_EQ(primary->QueryInterface(&canvas_ids_ns::kDropTargetClass.guid, &out), -1);
  for (const Row& row : rows) row.expected->Release();
  EXPECT_EQ(primary->Release(), 0u);
}

TEST_F(ShellTest, ASecondGadgetIsRefusedWithALogLine) {
  // The fixture's gadget belongs to the view: let it go first.
  gadget_->Dispose();
  gadget_ = nullptr;
  T_CanvasViewShell* shell = T_CanvasViewShell::Create(view_);
  CanvasGadget* made = shell->MakeGadget();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(view_->Gadget(), made);
  EXPECT_EQ(shell->MakeGadget(), nullptr);
  EXPECT_NE(canvas_test::LoggedRecords().find("a second gadget was asked for"), std::string::npos);
  // The gadget's end clears the shell's word: a new one may be made.
  made->Dispose();
  EXPECT_EQ(shell->Gadget(), nullptr);
  gadget_ = shell->MakeGadget();
  ASSERT_NE(gadget_, nullptr);
  shell->Release();
  EXPECT_EQ(view_->Gadget(), nullptr) << "the shell's end detaches the view";
}

// The gadget is made with the base the application keeps at its fixed path
// when the gadget is asked for, whatever it kept when the shell was made.
TEST_F(ShellTest, TheGadgetTakesTheApplicationBaseOfItsOwnTime) {
  gadget_->Dispose();
  gadget_ = nullptr;
  main_ns::T_Base* const base = RzLibBase_Base();
  const struct {
    main_ns::T_Base* at_shell;
    main_ns::T_Base* at_gadget;
  } rows[] = {{nullptr, base}, {base, nullptr}};
  Veltra_MakeDirTree_tps(nullptr, nullptr, "/env/application");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at_shell == nullptr ? "base given later" : "base taken away");
    const auto keep = [](main_ns::T_Base* b) {
      Veltra_Set64Bit_tpsq(nullptr, nullptr, canvas_editor_ns::kApplicationBasePath, reinterpret_cast<intptr_t>(b));
    };
    keep(row.at_shell);
    T_CanvasViewShell* shell = T_CanvasViewShell::Create(view_);
    ASSERT_NE(shell, nullptr);
    keep(row.at_gadget);
    CanvasGadget* made = shell->MakeGadget();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Base(), row.at_gadget);
    made->Dispose();
    shell->Release();
  }
  Veltra_Remove_tpsi(nullptr, nullptr, "/env/application", 1);
}

TEST_F(ShellTest, ReleasingTheShellRemovesTheViewsNode) {
  Veltra_MakeDirTree_tps(nullptr, nullptr, "canvas-shell-test/view");
  Veltra_Iterator node = Veltra_AllocIterator_tps(nullptr, nullptr, "canvas-shell-test/view");
  ASSERT_NE(node, nullptr);
  view_->SetNodeIterator(&node);
  T_CanvasViewShell* shell = T_CanvasViewShell::Create(view_);
  Veltra_Iterator copy = static_cast<IDC_ViewNode*>(shell)->NodeIterator();
  ASSERT_NE(copy, nullptr);
  Veltra_Free_t(copy);
  // The fourth interface hands back the companion's answer to the handle
  // query on the node (asked with two zeros).
  IDC_Unknown* component = static_cast<IDC_ViewHandle*>(shell)->NodeComponent();
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Release(), 0u) << "the caller's only reference";
  const std::vector<std::string> lines = veltratandem::TraceLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "tandem.QueryNodeHandle 0 0 -> object"), lines.end());
  shell->Release();

  Veltra_Iterator gone = Veltra_AllocIterator_tps(nullptr, nullptr, "canvas-shell-test/view");
  EXPECT_EQ(gone, nullptr);
  if (gone != nullptr) Veltra_Free_t(gone);
}

}  // namespace
