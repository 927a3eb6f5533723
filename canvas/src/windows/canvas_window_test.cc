// The canvas window inside a plain Win32 top-level window (no toolkit window
// above it): the scroll model and its bars, message routing, the timer
// queue's Win32 timer, and window messages turned into input events.
#include "canvas/canvas_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/timeutil.h"
#include "canvas/window_settings.h"

namespace {

using namespace canvas_ns;

// The canvas gadget's settings: scrollable both ways, double clicks, line
// steps 16, narrow and low content pinned to the top left, plus the window
// state's content-from-extent and erase-on-scroll.
constexpr int32_t kCanvasStyle = 0x5000703 | 0x90;

// One WM_COMMAND as the parent received it.
struct CommandRecord {
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<CommandRecord> g_commands;

LRESULT CALLBACK HostProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    // Recorded and swallowed, so a test can compare what the canvas window passed up to its
    // parent.
    g_commands.push_back({wparam, lparam});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A plain top-level window the toolkit did not make.
class HostWindow {
 public:
  HostWindow() {
    // The class is registered once per process, because registering the same name again fails; a
    // failed attempt leaves the flag false and the next host tries again.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA c{};
      c.lpfnWndProc = HostProcedure;
      c.hInstance = GetModuleHandleA(nullptr);
      c.lpszClassName = "CanvasWindowTestHost";
      c.hCursor = LoadCursor(nullptr, IDC_ARROW);
      registered = RegisterClassA(&c) != 0;
    }
    hwnd_ = CreateWindowExA(0, "CanvasWindowTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            700, 600, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~HostWindow() { DestroyWindow(hwnd_); }
  HWND Get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// Empties the queue without waiting. Key messages are not translated into characters, so the tests
// send WM_CHAR themselves.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// A canvas window of `width` x `height` pixels with content of the given
// extent, opened in a fresh host window.
struct CanvasFixture {
  // The style and line steps are set before the window opens, and the extent before the box, so
  // the final layout already knows the content size.
  CanvasFixture(int32_t style, int32_t width, int32_t height, int32_t content_w, int32_t content_h) {
    canvas.SetStyle(style);
    canvas.SetLineSteps(16, 16);
    // The canvas's own size has no bound: content decides.
    canvas.SetLimitFlags(intui_gui::kLimitMaxWidthUnbounded | intui_gui::kLimitMaxHeightUnbounded);
    EXPECT_TRUE(canvas.OpenIn(host.Get()));
    canvas.Show(true);
    canvas.Object().SetExtent(content_w, content_h);
    // Box corners are inclusive: a width of 500 gives a right edge of 499.
    intui_gui::IDC_Box box{0, 0, width - 1, height - 1};
    canvas.SetBox(&box);
    Pump();
  }
  HWND Hwnd() { return canvas.GetHwnd(); }
  // SendMessage returns after the message has been handled, so a test can check the effect on the
  // next line.
  LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) {
    return SendMessageA(Hwnd(), message, wparam, lparam);
  }
  // Reads the position from the native bar, to be compared with the scroll model separately.
  int ScrollPos(int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    GetScrollInfo(Hwnd(), bar, &info);
    return info.nPos;
  }

  // Declared before the canvas so that it is destroyed after it; the canvas can then take down its
  // child window while the parent still exists.
  HostWindow host;
  IDC_CanvasWindow canvas;
};

// Content 300 wide in a view of 500 leaves 200 pixels free. A negative position moves the content
// to the right, so half of the free space gives -100 and all of it -200.
TEST(ScrollWindow, ContentThatFitsIsPlacedByTheEdgeFlags) {
  struct Case {
    int32_t style;
    int32_t expected_x;
  } const cases[] = {
      {0x1 | 0x80, -100},              // centred: half of 300 - 500
      {0x1 | 0x80 | 0x1000000, 0},     // kept at the left edge
      {0x1 | 0x80 | 0x2000000, -200},  // pushed to the right edge
      {0x1 | 0x80 | 0x200, 0},         // a shown bar keeps it at the origin
  };
  for (const Case& c : cases) {
    CanvasFixture f(c.style, 500, 400, 300, 100);
    EXPECT_EQ(f.canvas.Model().x, c.expected_x) << std::hex << c.style;
    // The visible area follows the scroll position.
    EXPECT_EQ(f.canvas.Object().VisibleArea()->Left(), c.expected_x) << std::hex << c.style;
  }
}

// One step down is the 16 pixels set in the fixture, and the model, the bar and the visible area
// must all agree on it. The second step up finds the position at 0 already.
TEST(ScrollWindow, LineStepsMoveThePositionAndTheBar) {
  CanvasFixture f(kCanvasStyle, 500, 400, 1000, 1000);
  ASSERT_EQ(f.canvas.Model().y, 0);
  f.Send(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(f.canvas.Model().y, 16);
  EXPECT_EQ(f.ScrollPos(SB_VERT), 16);
  EXPECT_EQ(f.canvas.Object().VisibleArea()->Top(), 16);
  f.Send(WM_VSCROLL, SB_LINEUP, 0);
  f.Send(WM_VSCROLL, SB_LINEUP, 0);  // stops at the origin
  EXPECT_EQ(f.canvas.Model().y, 0);
  EXPECT_EQ(f.ScrollPos(SB_VERT), 0);
}

TEST(ScrollWindow, LineRightAtTheEndChangesNothing) {
  CanvasFixture f(kCanvasStyle, 500, 400, 1000, 1000);
  f.canvas.ScrollTo(5000, 0);
  const int32_t end = f.canvas.Model().x;
  // The vertical bar takes its width from the 500-pixel view, so the content can scroll that much
  // further: 517 with a 17-pixel bar.
  EXPECT_EQ(end, 1000 + GetSystemMetrics(SM_CXVSCROLL) - 500);
  // A mark in the bar that any SetScrollInfo would overwrite.
  SCROLLINFO mark{};
  mark.cbSize = sizeof mark;
  mark.fMask = SIF_POS;
  mark.nPos = 7;
  SetScrollInfo(f.Hwnd(), SB_HORZ, &mark, FALSE);
  f.Send(WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(f.canvas.Model().x, end);
  // The mark of 7 survives only if the step left the bar alone.
  EXPECT_EQ(f.ScrollPos(SB_HORZ), 7);
}

// EnableScrollBar answers 0 when the bar already is in the state asked for
// (this asks to disable it, so use it last on a bar).
bool HorizontalBarDisabled(HWND window) { return !EnableScrollBar(window, SB_HORZ, ESB_DISABLE_BOTH); }

TEST(ScrollWindow, AlwaysShownBarIsDisabledWhenTheContentFits) {
  {
    CanvasFixture f(0x1 | 0x80 | 0x200, 500, 400, 300, 100);
    EXPECT_NE(GetWindowLongA(f.Hwnd(), GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_NE(f.canvas.Style() & kScrollHBarShown, 0);
    // Asked last, since the question itself disables the bar.
    EXPECT_TRUE(HorizontalBarDisabled(f.Hwnd()));
  }
  {
    // Content that does not fit: shown and enabled.
    CanvasFixture f(0x1 | 0x80 | 0x200, 500, 400, 2000, 100);
    EXPECT_NE(GetWindowLongA(f.Hwnd(), GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_FALSE(HorizontalBarDisabled(f.Hwnd()));
  }
  {
    // Without the always-show flag a fitting content shows no bar.
    CanvasFixture f(0x1 | 0x80, 500, 400, 300, 100);
    EXPECT_EQ(GetWindowLongA(f.Hwnd(), GWL_STYLE) & WS_HSCROLL, 0);
  }
}

TEST(ScrollWindow, ControlMessagesGoToTheParentUnchanged) {
  CanvasFixture f(kCanvasStyle, 500, 400, 1000, 1000);
  HWND button = CreateWindowExA(0, "BUTTON", "b", WS_CHILD, 0, 0, 10, 10, f.Hwnd(),
                                reinterpret_cast<HMENU>(1234), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(button, nullptr);
  // The list is global and may still hold messages from an earlier host window.
  g_commands.clear();
  const WPARAM wparam = MAKEWPARAM(1234, BN_CLICKED);
  f.Send(WM_COMMAND, wparam, reinterpret_cast<LPARAM>(button));
  ASSERT_EQ(g_commands.size(), 1u);
  // Both parameters must arrive as sent, so the parent can tell which control spoke and what
  // happened.
  EXPECT_EQ(g_commands[0].wparam, wparam);
  EXPECT_EQ(g_commands[0].lparam, reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(GetDlgCtrlID(f.Hwnd()), kCanvasWindowId);
}

class CountingTimer : public intui_msg::IDC_GuiSignature {
 public:
  // Returns the flag it was given and leaves it unchanged, as the canvas's own timers do.
  uint8_t Sync(uint8_t* flag) override {
    ++ticks;
    return flag != nullptr ? *flag : 0;
  }
  int ticks = 0;
};

TEST(ScrollWindow, OwnTimerQueueRunsOnTimer991UntilDestroy) {
  CanvasFixture f(kCanvasStyle, 500, 400, 1000, 1000);
  intui_gui::IDC_TimerQueue* queue = f.canvas.GetTimerQueue();
  ASSERT_NE(queue, nullptr);
  EXPECT_TRUE(f.canvas.HasOwnTimerQueue());
  CountingTimer timer;
  intui_gui::IDC_TimerRef handle;
  intui_gui::IDC_TimerRequest request{0.02, &timer, intui_gui::kTimerListTick1, 0};
  queue->AddTimer(&handle, &request);
  ASSERT_TRUE(handle);
  const DWORD until = GetTickCount() + 2000;
  // Ticks arrive as window messages, so the loop has to pump while it waits. Two ticks at 0.02
  // seconds need little time; the two-second limit keeps a dead timer from hanging the test.
  while (timer.ticks < 2 && GetTickCount() < until) {
    Pump();
    Sleep(10);
  }
  EXPECT_GE(timer.ticks, 2);
  // WM_DESTROY kills the Win32 timer: killing it again finds none.
  f.Send(WM_DESTROY, 0, 0);
  // The message was sent by hand and the window still exists, so the failure can only mean that
  // the timer is gone.
  EXPECT_FALSE(KillTimer(f.Hwnd(), kScrollTimerId));
  handle.Reset();
}

// The refresh timer runs while the window exists, however it was made, at
// the interval last given; a window that was given none refreshes only on
// input.
TEST(WindowObject, TheRefreshTimerRunsWithTheWindowAtTheIntervalGiven) {
  const struct {
    const char* route;
    bool (*make)(IDC_CanvasWindow&, HWND);
  } routes[] = {
      {"OpenIn", [](IDC_CanvasWindow& c, HWND parent) { return c.OpenIn(parent); }},
      {"a host's CreateNativeWindow",
       [](IDC_CanvasWindow& c, HWND parent) { return c.CreateNativeWindow(parent) != nullptr; }},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.route);
    HostWindow host;
    IDC_CanvasWindow plain;
    ASSERT_TRUE(route.make(plain, host.Get()));
    // The default interval is not above the minimum, so opening the window starts no refresh
    // timer.
    EXPECT_FALSE(plain.Object().RefreshRunning()) << "no interval of its own";

    IDC_CanvasWindow canvas;
    // Given before there is a window: the value is stored and takes effect when the window is
    // made.
    canvas.Object().SetRefreshInterval(0.1);
    EXPECT_FALSE(canvas.Object().RefreshRunning()) << "a closed window runs no timer";
    ASSERT_TRUE(route.make(canvas, host.Get()));
    EXPECT_TRUE(canvas.Object().RefreshRunning());
    canvas.Object().SetRefreshInterval(0.0);
    EXPECT_FALSE(canvas.Object().RefreshRunning()) << "at the minimum or below: none";
    canvas.Object().SetRefreshInterval(0.2);
    EXPECT_TRUE(canvas.Object().RefreshRunning());
    canvas.Close();
    EXPECT_FALSE(canvas.Object().RefreshRunning());
    // Reopened without setting an interval again, so the 0.2 given above must still be in place.
    ASSERT_TRUE(route.make(canvas, host.Get()));
    EXPECT_TRUE(canvas.Object().RefreshRunning()) << "the interval outlives the window";
  }
}

TEST(MillisecondClock, RebasesWhenTheCounterGoesBack) {
  T_MillisecondClock clock;
  // The first reading starts on the seconds clock.
  const double first = clock.NowAt(5000);
  // Compared loosely because the two clocks are read at slightly different moments.
  EXPECT_NEAR(first, IDL_ClockSeconds(), 0.5);
  // The counter is in milliseconds: 6500 less 5000 gives 1.5 seconds.
  EXPECT_NEAR(clock.NowAt(6500) - first, 1.5, 1e-9);
  // A counter 6.9 s smaller (a wrap-around): the clock is put back onto the
  // seconds clock instead of jumping back with the counter.
  const double after = clock.NowAt(100);
  EXPECT_NEAR(after, IDL_ClockSeconds(), 0.5);
  // After the rebase the differences count normally again, 1000 milliseconds making one second.
  EXPECT_NEAR(clock.NowAt(1100) - after, 1.0, 1e-9);
}

// ---------------------------------------------------------------------------
// Input events

// A listener that records what it is asked and told, and takes what it is
// configured to take.
class Recorder : public IDC_InputHandler {
 public:
  // Only counted, as the recorder is a member of the fixture and is not deleted at zero.
  void AddRef() override { ++refs; }
  void Release() override { --refs; }

  // The comma logs the call first and then gives the answer. Keys are always taken and
  // notifications never, while pointer events follow the switch a test sets.
  bool TakePointerEvent(T_InputEvent& e) override { return Log("pointer", e), take_pointer; }
  bool TakeKeyEvent(T_InputEvent& e) override { return Log("key", e), true; }
  bool TakeNotification(T_InputEvent& e) override { return Log("note", e), false; }
  IDC_InputHandler* PressQuery(T_InputEvent& e) override { return Answer("press", e, take_press); }
  IDC_InputHandler* DragQuery(T_InputEvent& e) override { return Answer("drag", e, take_drag); }
  IDC_InputHandler* HoverQuery(T_InputEvent& e) override { return Answer("hover", e, take_hover); }
  IDC_InputHandler* ContextQuery(T_InputEvent& e) override {
    return Answer("context", e, take_context);
  }
  void PointerLeft(T_InputEvent& e) override { Log("left", e); }
  void Dropped(T_InputEvent& e, IDC_DragData*) override { Log("dropped", e); }
  void DragMoved(T_InputEvent& e) override {
    // Moves are counted rather than logged, which keeps the log to the calls whose order the tests
    // check.
    ++drag_moves;
    if (on_drag_move) on_drag_move(e);
  }
  void PressReleased(T_InputEvent& e) override { Log("released", e); }
  void PressCancelled(T_InputEvent& e) override { Log("cancelled", e); }

  // Writes entries such as "press:70000@42,68"; an event without a position ends after its code,
  // as in "note:71001".
  void Log(const char* what, T_InputEvent& e) {
    std::string line = std::string(what) + ":" + std::to_string(e.GetCode());
    if (e.GetPosition() != nullptr) {
      line += "@" + std::to_string(e.GetPosition()->X()) + "," + std::to_string(e.GetPosition()->Y());
    }
    log.push_back(line);
  }
  IDC_InputHandler* Answer(const char* what, T_InputEvent& e, bool take) {
    Log(what, e);
    if (!take) return nullptr;
    // The answer carries a reference for whoever collects it, so one is added before returning
    // itself.
    AddRef();
    return this;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : log) {
      if (l == line) return true;
    }
    return false;
  }

  std::vector<std::string> log;
  int refs = 0;
  int drag_moves = 0;
  bool take_pointer = false;
  bool take_press = true;
  bool take_drag = false;
  bool take_hover = false;
  bool take_context = true;
  // Lets a test act from inside the drag notification, as a gadget would when it scrolls itself
  // into view.
  std::function<void(T_InputEvent&)> on_drag_move;
};

struct InputFixture : CanvasFixture {
  // One recorder listens on all three lists, with a reference added by hand for each link.
  InputFixture() : CanvasFixture(kCanvasStyle, 500, 400, 1000, 1000) {
    for (auto list : {T_ListenerList::kPointer, T_ListenerList::kKey, T_ListenerList::kNotification}) {
      links.push_back(canvas.Object().Host()->AddListener(list));
      recorder.AddRef();
      links.back()->SetHandler(&recorder);
    }
  }
  ~InputFixture() {
    // The recorder is destroyed before the canvas of the base fixture, so its last users must go
    // here. Closing drops the handler sets that refer to it, and releasing the links takes it off
    // the host's lists.
    canvas.Close();
    for (auto& link : links) link.Release();
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
  // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages that use At.
  LPARAM ScreenAt(int x, int y) {
    POINT p{x, y};
    ClientToScreen(Hwnd(), &p);
    return MAKELPARAM(p.x, p.y);
  }

  Recorder recorder;
  std::vector<T_Own<T_GadgetLink>> links;
};

TEST(WindowObject, PointerMessagesBecomeEventsInCanvasCoordinates) {
  InputFixture f;
  // Scrolled to 32,48, the client points 10,20 and 15,25 become 42,68 and 47,73 in the expected
  // entries.
  f.canvas.ScrollTo(32, 48);
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.At(10, 20));
  f.Send(WM_MOUSEMOVE, MK_LBUTTON, f.At(15, 25));
  f.Send(WM_MOUSEMOVE, MK_LBUTTON, f.At(15, 25));  // the same point again
  f.Send(WM_LBUTTONUP, 0, f.At(15, 25));
  EXPECT_TRUE(f.recorder.Logged("press:70000@42,68"));
  // Two moves were sent, but the second repeats the stored point and is dropped.
  EXPECT_EQ(f.recorder.drag_moves, 1);
  EXPECT_TRUE(f.recorder.Logged("drag:70004@47,73"));
  EXPECT_TRUE(f.recorder.Logged("released:70000@47,73"));
  EXPECT_FALSE(f.canvas.Object().HasPressSet());
}

TEST(WindowObject, SamePointTwiceGivesOneMove) {
  InputFixture f;
  // With hovering accepted, the hover set exists after the first move and must survive the ignored
  // second one.
  f.recorder.take_hover = true;
  f.Send(WM_MOUSEMOVE, 0, f.At(5, 6));
  f.Send(WM_MOUSEMOVE, 0, f.At(5, 6));
  int hovers = 0;
  for (const std::string& l : f.recorder.log) hovers += l == "hover:70004@5,6";
  EXPECT_EQ(hovers, 1);
  EXPECT_TRUE(f.canvas.Object().HasHoverSet());
}

TEST(WindowObject, RightButtonCancelsThePressAndItsContextMenu) {
  InputFixture f;
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.At(10, 10));
  ASSERT_TRUE(f.canvas.Object().HasPressSet());
  f.Send(WM_RBUTTONDOWN, MK_RBUTTON, f.At(12, 12));
  EXPECT_TRUE(f.recorder.Logged("cancelled:70000@12,12"));
  EXPECT_FALSE(f.canvas.Object().HasPressSet());
  // The first request after the cancelling click is swallowed; the same request sent again below
  // gets through, which shows that the suppression is used up by one message.
  f.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.Hwnd()), f.ScreenAt(12, 12));
  EXPECT_FALSE(f.recorder.Logged("context:71003@12,12"));
  f.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.Hwnd()), f.ScreenAt(12, 12));
  EXPECT_TRUE(f.recorder.Logged("context:71003@12,12"));
  // The context set is offered the event.
  EXPECT_TRUE(f.recorder.Logged("pointer:71003@12,12"));
}

TEST(WindowObject, DropReachesTheDragSetBeforeTheReleaseReachesThePressSet) {
  InputFixture f;
  f.recorder.take_drag = true;
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.At(10, 10));
  f.Send(WM_MOUSEMOVE, MK_LBUTTON, f.At(30, 30));
  EXPECT_TRUE(f.canvas.Object().HasDragSet());
  // Cleared so that the first two entries come from the button release.
  f.recorder.log.clear();
  f.Send(WM_LBUTTONUP, 0, f.At(30, 30));
  ASSERT_GE(f.recorder.log.size(), 2u);
  EXPECT_EQ(f.recorder.log[0], "dropped:70000@30,30");
  EXPECT_EQ(f.recorder.log[1], "released:70000@30,30");
  EXPECT_FALSE(f.canvas.Object().HasDragSet());
}

TEST(WindowObject, PressModeDecidesWhetherTheHoverSetSurvives) {
  struct Case {
    int32_t mode;
    bool hover_kept;
  } const cases[] = {{kPressEmptiesHoverFirst, false}, {kPressEmptiesHoverAfter, false},
                     {kPressKeepsHover, true}};
  for (const Case& c : cases) {
    InputFixture f;
    f.recorder.take_hover = true;
    f.canvas.Object().SetPressMode(c.mode);
    // The move builds the hover set, and the press then lands on the same point. When the set is
    // emptied, its leave call carries the press event, hence code 70000 in the entry.
    f.Send(WM_MOUSEMOVE, 0, f.At(5, 5));
    ASSERT_TRUE(f.canvas.Object().HasHoverSet());
    f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.At(5, 5));
    EXPECT_EQ(f.canvas.Object().HasHoverSet(), c.hover_kept) << c.mode;
    EXPECT_EQ(f.recorder.Logged("left:70000@5,5"), !c.hover_kept) << c.mode;
  }
}

TEST(WindowObject, UntakenDoubleClickActsAsPress) {
  InputFixture f;
  // The double click is offered first with code 70001. As the recorder declines it, the same
  // message goes on as a press with code 70000 at the same point.
  f.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, f.At(8, 9));
  EXPECT_TRUE(f.recorder.Logged("pointer:70001@8,9"));
  EXPECT_TRUE(f.recorder.Logged("press:70000@8,9"));
  EXPECT_TRUE(f.canvas.Object().HasPressSet());

  InputFixture taken;
  // Once a listener takes the double click, no press may follow.
  taken.recorder.take_pointer = true;
  taken.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, taken.At(8, 9));
  EXPECT_FALSE(taken.recorder.Logged("press:70000@8,9"));
  EXPECT_FALSE(taken.canvas.Object().HasPressSet());
}

TEST(WindowObject, KeysBecomeEventCodes) {
  InputFixture f;
  // Sent directly instead of calling SetFocus, so the test does not depend on which window is
  // active. It is this message that installs the key handler.
  f.Send(WM_SETFOCUS, 0, 0);
  ASSERT_TRUE(f.canvas.Object().HasKeyFocusHandler());
  EXPECT_TRUE(f.recorder.Logged("note:71001"));
  struct Case {
    WPARAM key;
    const char* expected;
  } const cases[] = {
      {VK_F5, "key:67004"},    {VK_F12, "key:67011"},  {VK_PRIOR, "key:68000"},
      {VK_NEXT, "key:68001"},  {VK_HOME, "key:68002"}, {VK_END, "key:68003"},
      {VK_LEFT, "key:68004"},  {VK_DOWN, "key:68007"}, {VK_DELETE, "key:127"},
      {VK_BACK, "key:8"},      {VK_TAB, "key:9"},
  };
  for (const Case& c : cases) {
    f.recorder.log.clear();
    f.Send(WM_KEYDOWN, c.key, 0);
    // Exactly one entry, so a key must not be offered both by its code and as a character.
    ASSERT_EQ(f.recorder.log.size(), 1u) << c.key;
    EXPECT_EQ(f.recorder.log[0], c.expected) << c.key;
  }
  // Return and escape as keys are not offered; a typed character is.
  f.recorder.log.clear();
  // The toolkit key exists but has no event code, so it is turned away before an event is made.
  f.Send(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(f.recorder.log.empty());
  f.Send(WM_CHAR, 'a', 0);
  EXPECT_TRUE(f.recorder.Logged("key:97"));
  f.Send(WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(f.recorder.Logged("note:71002"));
  EXPECT_FALSE(f.canvas.Object().HasKeyFocusHandler());
}

TEST(WindowObject, EscapeCancelsAPress) {
  InputFixture f;
  f.Send(WM_SETFOCUS, 0, 0);
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.At(10, 10));
  ASSERT_TRUE(f.canvas.Object().HasPressSet());
  // Escape counts as a character here, which is why it is sent as WM_CHAR and needs the key
  // handler installed by the focus message above.
  f.Send(WM_CHAR, 27, 0);
  EXPECT_TRUE(f.recorder.Logged("cancelled:70000@10,10"));
  EXPECT_FALSE(f.recorder.Logged("key:27"));
  EXPECT_FALSE(f.canvas.Object().HasPressSet());
}

TEST(WindowObject, PressHeldAtTheEdgeScrollsOnEachRepeatUntilTheLimit) {
  InputFixture f;
  T_WindowObject& object = f.canvas.Object();
  // Scrolling to the pointer from within each drag move is what keeps the repeats alive: a scroll
  // that moves resets their count.
  f.recorder.on_drag_move = [&object](T_InputEvent& e) {
    T_Own<T_GadRect> r = T_GadRect::CreateRect(e.GetPosition()->X(), e.GetPosition()->Y());
    // Without a second rectangle the scroll aims for a margin of a third of the view, so one move
    // past the edge goes well beyond the pointer.
    object.ScrollIntoView(*r, nullptr);
  };
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.At(200, 100));
  // Past the visible area's right edge (the vertical bar takes the rest).
  f.Send(WM_MOUSEMOVE, MK_LBUTTON, f.At(495, 100));
  const int32_t end = f.canvas.Model().x;
  ASSERT_GT(end, 0);
  EXPECT_TRUE(object.RepeatRunning());
  const int32_t max_x = 1000 + GetSystemMetrics(SM_CXVSCROLL) - 500;
  // Each tick scrolls further until the content ends.
  int32_t previous = f.canvas.Model().x;
  int ticks = 0;
  // The cap on ticks ends the loop if the scrolling stalls before the end of the content.
  while (f.canvas.Model().x < max_x && ticks < 50) {
    // Called directly, so the test does not wait for the timer.
    object.RepeatTick();
    ++ticks;
    EXPECT_GT(f.canvas.Model().x, previous) << "tick " << ticks;
    previous = f.canvas.Model().x;
  }
  EXPECT_EQ(f.canvas.Model().x, max_x);
  // Then the position is re-offered up to the limit, and no more.
  const int moves = f.recorder.drag_moves;
  // The last scroll set the count back to zero, so exactly the limit of re-offers is left; the
  // three extra ticks must add none.
  for (int i = 0; i < kRepeatLimit + 3; ++i) object.RepeatTick();
  EXPECT_EQ(f.recorder.drag_moves, moves + kRepeatLimit);
  // The release stops the repeats.
  f.Send(WM_LBUTTONUP, 0, f.At(480, 100));
  EXPECT_FALSE(object.RepeatRunning());
}

TEST(WindowObject, VisibleSizeChangeIsReported) {
  InputFixture f;
  f.recorder.log.clear();
  // Corners 299 and 199 make a box of 300 by 200, of which the bars take their share. With
  // 17-pixel bars the entry reads "note:71000@283,183".
  intui_gui::IDC_Box box{0, 0, 299, 199};
  f.canvas.SetBox(&box);
  const int vbar = GetSystemMetrics(SM_CXVSCROLL);
  const int hbar = GetSystemMetrics(SM_CYHSCROLL);
  EXPECT_TRUE(f.recorder.Logged("note:71000@" + std::to_string(300 - vbar) + "," +
                                std::to_string(200 - hbar)));
}

}  // namespace
