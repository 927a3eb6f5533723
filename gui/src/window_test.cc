/*
 * Opens real top-level windows on the desktop and checks what the system then reports: class,
 * styles, sizes, owner, icons, handled messages and, in one test, pixels read back from a PNG.
 * Coloured child windows with chosen minimum, preferred and maximum sizes act as content, so the
 * expected layout can be worked out by hand. A typical test opens a window, sends or posts
 * messages to it, drains the queue with a pump-mode run loop and compares. Boxes are locals of the
 * test and have to leave the window before they go out of scope. Window classes and the two wide
 * switches are shared by the tests, so the fixture resets them around each one.
 */
#include "gui/window.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <wincodec.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/module.h"
#include "gui_test_support.h"

namespace intui_gui {
namespace {

using testing_support::ReadPngPixel;

using intui_msg::IDC_EventMessage;
using intui_msg::IDC_Ref;

// Registration and creation both use this name; if the two differed, CreateWindowExA would fail.
constexpr char kBoxClass[] = "guiTestColourBox";

// A child window that paints itself in one colour (a window property).
LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // BeginPaint also validates the update region. Without it Windows would keep producing WM_PAINT,
  // and a loop that runs until the queue is empty would not come to an end.
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // The property's handle value is the colour itself, not a pointer to it. A window without the
    // property yields null and so paints black.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(
        reinterpret_cast<uintptr_t>(GetPropA(window, "colour"))));
    RECT rect;
    GetClientRect(window, &rect);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Registers on the first call only, since registering the same name a second time fails. The flag
// is a plain bool, so calls have to come from one thread.
void RegisterBoxClass() {
  static bool done = false;
  if (done) return;
  // Zeroed, so the class has no background brush: the pixels of a box come from its own WM_PAINT
  // and from nothing else.
  WNDCLASSA description{};
  description.lpfnWndProc = BoxProc;
  description.hInstance = GetModuleHandleA(nullptr);
  description.lpszClassName = kBoxClass;
  RegisterClassA(&description);
  done = true;
}

// A native gadget whose window is a coloured box.
class ColourBox : public IDC_NativeGadget {
 public:
  // The minimum is half the preferred size unless the maximum is the
  // preferred size too.
  ColourBox(COLORREF colour, IDC_SizePair pref, IDC_SizePair max = {kUnbounded, kUnbounded})
      : pref_(pref), colour_(colour), max_(max) {}
  // A {120, 80} box without a maximum answers {60, 40}; a {50, 40} box whose maximum is {50, 40}
  // answers {50, 40}. Halving drops an odd pixel. The sizes are compared on each call, so a later
  // change to pref_ takes effect at the next query.
  bool GetMinSize(IDC_SizePair* size) override {
    const bool fixed = max_.width == pref_.width && max_.height == pref_.height;
    *size = fixed ? pref_ : IDC_SizePair{pref_.width / 2, pref_.height / 2};
    return true;
  }
  bool GetPrefSize(IDC_SizePair* size) override {
    *size = pref_;
    return true;
  }
  bool GetMaxSize(IDC_SizePair* size) override {
    *size = max_;
    return true;
  }
  // The box starts with no size at all; the layout of its parent places it later. The colour is
  // attached right after creation, before the box has an area to paint. If creation fails, nothing
  // is adopted and the caller gets null.
  HWND CreateNativeWindow(HWND parent) override {
    RegisterBoxClass();
    HWND window = CreateWindowExA(0, kBoxClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    SetPropA(window, "colour", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(colour_)));
    AdoptWindow(window);
    return window;
  }
  // Public so that a test can change the content's size while the window is open. Writing it
  // triggers nothing: the window notices at its next layout.
  IDC_SizePair pref_;

 private:
  COLORREF colour_;
  IDC_SizePair max_;
};

// Each test starts with unregistered classes, so that the switch for wide
// classes it sets is honoured.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(false); }
  // Runs even when an ASSERT leaves the test body early, so a test that switched to wide text or
  // wide classes does not affect the next one.
  void TearDown() override {
    SetWideText(false);
    Restart(false);
  }
  // Windows refuses to unregister a class that still has windows, so call this before the test, or
  // the current pass of its loop, declares a window.
  static void Restart(bool wide) {
    UnregisterClassName(MainWindowClass());
    UnregisterClassName(PaletteWindowClass());
    SetWideWindowsPermitted(wide);
  }
  // Pump mode: with no keep-running flag and waiting turned off, RunLoop works through what is
  // queued and returns instead of waiting for more.
  static void Pump(IDC_NativeWindow* window) {
    IDC_LoopControl pump{nullptr, false};
    window->RunLoop(&pump);
  }
};

// The left and top of a client rectangle are zero by definition, so the tests read right and
// bottom as width and height.
RECT ClientRect(HWND window) {
  RECT rect;
  GetClientRect(window, &rect);
  return rect;
}

// Where a child window sits in its parent's client area.
RECT ChildRect(HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  // GetWindowRect answers in screen coordinates. A null source window stands for the screen, and
  // the count of 2 maps both corners of the rectangle, which removes the parent's position and
  // frame.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Each kind is opened around the same {120, 80} box with borders of 10 at the sides and 6 above
// and below. The client area must come out as 120 + 20 by 80 + 12, that is 140 by 92, however
// thick the frame of that kind is.
TEST_F(WindowTest, EveryKindOpensWithItsClassStyleAndFittedSize) {
  struct Case {
    int32_t kind;
    bool palette_class;
    DWORD style;  // bits that must be set
    DWORD ex_style;
  };
  const Case cases[] = {
      {kWindowMain, false, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW},
      {kWindowDialog, false, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_DLGMODALFRAME},
      {kWindowDialogNoActivate, false, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_DLGMODALFRAME},
      {kWindowToolDialog, false, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW},
      {kWindowPalette, true, WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW},
      {kWindowSizablePalette, true, WS_POPUP | WS_THICKFRAME, WS_EX_TOOLWINDOW},
  };
  // Both class names end in the address of the main class's name, in hex and cut to 32 bits. The
  // palette name uses that same address, not one of its own, so the two expectations differ only
  // in their prefix.
  char expected_main[64];
  std::snprintf(expected_main, sizeof expected_main, "korvalMainWindow.%x.class",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(MainWindowClass()->name)));
  char expected_palette[64];
  std::snprintf(expected_palette, sizeof expected_palette, "korvalPaltWindow.%x.class",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(MainWindowClass()->name)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    IDC_NativeTopWindow window;
    window.SetKind(c.kind);
    window.Layout().border_left = window.Layout().border_right = 10;
    window.Layout().border_top = window.Layout().border_bottom = 6;
    ColourBox box(RGB(200, 0, 0), {120, 80});
    ASSERT_TRUE(window.AddChild(&box));
    ASSERT_TRUE(window.OpenWindow());
    HWND hwnd = window.GetHwnd();
    ASSERT_NE(hwnd, nullptr);
    char class_name[64] = {};
    GetClassNameA(hwnd, class_name, sizeof class_name);
    EXPECT_STREQ(class_name, c.palette_class ? expected_palette : expected_main);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
    // Masking with the expected bits lets a window carry further styles without failing the test.
    EXPECT_EQ(style & c.style, c.style);
    EXPECT_EQ(ex_style & c.ex_style, c.ex_style);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsWindowUnicode(hwnd)) << "classes registered narrow";

    // The client area fits the child's preferred size and the borders.
    const RECT client = ClientRect(hwnd);
    EXPECT_EQ(client.right, 140);
    EXPECT_EQ(client.bottom, 92);
    const RECT child = ChildRect(box.GetHwnd());
    EXPECT_EQ(child.left, 10);
    EXPECT_EQ(child.top, 6);
    EXPECT_EQ(child.right - child.left, 120);
    EXPECT_EQ(child.bottom - child.top, 80);

    // The track sizes: the stored minimum plus the frame the Part names.
    EXPECT_EQ(window.MinSize().width, 60 + 20);
    EXPECT_EQ(window.MinSize().height, 40 + 12);
    // The maximum is preset to a large value and the minimum starts at zero, so the checks below
    // pass only if the window fills the minimum in. SendMessageA returns after the window has
    // answered.
    MINMAXINFO info{};
    info.ptMaxTrackSize = {100000, 100000};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const int frame_height = 2 * GetSystemMetrics(SM_CYFRAME) +
                             (c.palette_class ? 0 : GetSystemMetrics(SM_CYCAPTION));
    // Track sizes count the whole window: the 80 by 52 client minimum plus a sizing frame on both
    // sides and, except for palettes, a caption. These are lower bounds, so a thicker frame passes
    // too.
    EXPECT_GE(info.ptMinTrackSize.x, 2 * GetSystemMetrics(SM_CXFRAME) + 80);
    EXPECT_GE(info.ptMinTrackSize.y, frame_height + 52);
    // The box is declared after the window and is therefore destroyed first. Taking it out here
    // keeps the window from holding a pointer to a dead child.
    window.RemoveChild(&box);
  }
}

// With minimum, preferred and maximum all at {50, 40}, the window's own track sizes come out
// equal. The frame style is chosen when the window is made, before its layout, so the equality can
// show in the style only at the second opening.
TEST_F(WindowTest, DialogWithEqualTrackSizesHasNoSizingFrame) {
  IDC_NativeTopWindow window;
  window.SetKind(kWindowDialog);
  ColourBox box(RGB(0, 0, 200), {50, 40}, {50, 40});
  window.AddChild(&box);
  ASSERT_TRUE(window.OpenWindow());
  // The first window was made before any layout stored the track sizes.
  EXPECT_EQ(window.MinSize().width, window.MaxSize().width);
  EXPECT_EQ(window.MinSize().height, window.MaxSize().height);
  ASSERT_TRUE(window.Close());
  ASSERT_TRUE(window.OpenWindow());
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window.GetHwnd(), GWL_STYLE));
  EXPECT_EQ(style & WS_THICKFRAME, 0u);
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask
  // requires both, where a test for non-zero would accept a mere border.
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  window.RemoveChild(&box);
}

TEST_F(WindowTest, OwnedDialogIsCentredOverItsOwner) {
  IDC_NativeTopWindow owner;
  ColourBox big(RGB(0, 0, 0), {400, 300});
  owner.AddChild(&big);
  ASSERT_TRUE(owner.OpenWindow());
  // The owner's position has to enter the result: a dialog centred without it would land 100
  // pixels too far left and 50 too high.
  SetWindowPos(owner.GetHwnd(), nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  IDC_NativeTopWindow dialog;
  dialog.SetKind(kWindowDialog);
  dialog.SetOwnerWindow(&owner);
  dialog.SetCentreOnOpen(true);
  ColourBox small(RGB(0, 0, 0), {100, 60});
  dialog.AddChild(&small);
  ASSERT_TRUE(dialog.OpenWindow());
  EXPECT_EQ(GetWindow(dialog.GetHwnd(), GW_OWNER), owner.GetHwnd());
  RECT o, d;
  GetWindowRect(owner.GetHwnd(), &o);
  GetWindowRect(dialog.GetHwnd(), &d);
  // Centred on the owner's rectangle with inclusive right and bottom.
  EXPECT_EQ(d.left, o.left + ((o.right - 1 - o.left) - (d.right - d.left)) / 2);
  // With an owner at top 50 and 400 high, and a dialog 100 high, this gives 50 + (399 - 100) / 2 =
  // 199. Exclusive edges would give 200, so the test pins the rounding as well.
  EXPECT_EQ(d.top, o.top + ((o.bottom - 1 - o.top) - (d.bottom - d.top)) / 2);
  dialog.RemoveChild(&small);
  owner.RemoveChild(&big);
}

TEST_F(WindowTest, LayoutRequestedUnderAHoldRunsWhenTheHoldEnds) {
  IDC_NativeTopWindow window;
  ColourBox box(RGB(0, 0, 0), {400, 150});
  window.AddChild(&box);
  ASSERT_TRUE(window.OpenWindow());
  EXPECT_EQ(ClientRect(window.GetHwnd()).right, 400);
  IDC_WindowServices* services = window.GetWindowServices();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(box.GetWindowServices(), services) << "forwarded up the tree";
  EXPECT_EQ(box.GetTimerQueue(), window.GetTimerQueue());
  EXPECT_EQ(box.GetHostWindow(), &window);
  services->HoldLayout(true);
  // This lowers the box's minimum width from 200 to 150. The client width stays at 400 after the
  // hold, so the new minimum is the evidence that the recorded layout ran.
  box.pref_ = {300, 100};  // a smaller content
  EXPECT_FALSE(window.RequestLayout(true)) << "only recorded";
  EXPECT_EQ(ClientRect(window.GetHwnd()).right, 400);
  services->HoldLayout(false);
  // The recorded request runs without fit: the current size stays, the
  // child is laid out in it.
  EXPECT_EQ(ClientRect(window.GetHwnd()).right, 400);
  EXPECT_EQ(window.MinSize().width, 150);
  // Nothing holds layouts any more, so the fit runs inside this call and the width is already 300
  // when it returns.
  window.RequestLayout(true);
  EXPECT_EQ(ClientRect(window.GetHwnd()).right, 300) << "a fit takes the preferred size";
  window.RemoveChild(&box);
}

// Content that outgrows the window (a page with a wider text put in) widens
// it only as far as the content's minimum, and never past the screen.
TEST_F(WindowTest, ContentThatNeedsMoreRoomWidensTheWindowToItsMinimumWithinTheScreen) {
  IDC_NativeTopWindow window;
  ColourBox box(RGB(0, 0, 0), {400, 150});
  window.AddChild(&box);
  ASSERT_TRUE(window.OpenWindow());
  ASSERT_EQ(ClientRect(window.GetHwnd()).right, 400);
  struct Case {
    const char* name;
    int32_t pref_width;  // the minimum is half of it
    int32_t client_width;
  };
  // Read at run time so that the last case exceeds any display: a preferred width of four screens
  // makes a minimum of two.
  const int32_t screen = GetSystemMetrics(SM_CXSCREEN);
  // The order matters, since each case starts from the width the one before left. 400 covers the
  // minimum of 350 and stays, the minimum of 500 raises it to 500, and the minimum of 150 leaves
  // it there.
  const Case cases[] = {
      {"the minimum fits: the width stays", 700, 400},
      {"a minimum of 500 widens to 500, not to the preferred 1000", 1000, 500},
      {"a smaller content again: the width stays", 300, 500},
      {"a minimum wider than the screen", 4 * screen, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.pref_ = {c.pref_width, 150};
    window.RequestLayout(false);
    // A client width of -1 marks the case with no exact number to compare; there the whole frame
    // is measured against the screen instead.
    if (c.client_width >= 0) {
      EXPECT_EQ(ClientRect(window.GetHwnd()).right, c.client_width);
    } else {
      RECT frame;
      GetWindowRect(window.GetHwnd(), &frame);
      EXPECT_LE(frame.right - frame.left, screen);
      EXPECT_GT(frame.right - frame.left, screen / 2) << "as wide as the screen lets it";
    }
  }
  window.RemoveChild(&box);
}

TEST_F(WindowTest, UserResizeLaysOutAgain) {
  IDC_NativeTopWindow window;
  ColourBox box(RGB(0, 0, 0), {100, 50});
  window.AddChild(&box);
  ASSERT_TRUE(window.OpenWindow());
  // 400 by 300 is the outer size, so the child is compared with the client area and not with these
  // numbers. SetWindowPos delivers the size change before it returns, and no pump is needed.
  SetWindowPos(window.GetHwnd(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  const RECT client = ClientRect(window.GetHwnd());
  const RECT child = ChildRect(box.GetHwnd());
  EXPECT_EQ(child.right - child.left, client.right);
  EXPECT_EQ(child.bottom - child.top, client.bottom);
  window.RemoveChild(&box);
}

// Close requests: the window stays, and a true answer stops every layout.
TEST_F(WindowTest, CloseBoxAsksTheCloseRequest) {
  struct Case {
    bool answer;
    uint8_t hold_after;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
    IDC_NativeTopWindow window;
    struct Seen {
      int count = 0;
      bool answer;
    } seen{0, c.answer};
    // A lambda without captures reaches the test's state only through the 64-bit user value, here
    // the address of seen. That object must be alive whenever a close request can arrive.
    window.SetCloseCallback({[](uint64_t user, IDC_WindowMessage* m) {
                               auto* s = reinterpret_cast<Seen*>(user);
                               ++s->count;
                               EXPECT_EQ(m->id, -1);
                               return s->answer;
                             },
                             reinterpret_cast<uint64_t>(&seen)});
    ASSERT_TRUE(window.OpenWindow());
    SendMessageA(window.GetHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(IsWindow(window.GetHwnd())) << "never destroyed here";
    EXPECT_EQ(window.LayoutHold(), c.hold_after);
  }
}

TEST_F(WindowTest, OnlyTheNewerPalettePopupClosesWhenDeactivated) {
  int closes[2] = {0, 0};
  IDC_NativeTopWindow first, second;
  IDC_NativeTopWindow* windows[2] = {&first, &second};
  // The second palette opened becomes the newest, which is what the expectations below rest on.
  for (int i = 0; i < 2; ++i) {
    windows[i]->SetKind(kWindowPalette);
    // Counts the request and answers false, so no layout hold builds up however many requests come
    // in.
    windows[i]->SetCloseCallback({[](uint64_t user, IDC_WindowMessage*) {
                                    ++*reinterpret_cast<int*>(user);
                                    return false;
                                  },
                                  reinterpret_cast<uint64_t>(&closes[i])});
    ASSERT_TRUE(windows[i]->OpenWindow());
  }
  // The display is shared with the other test programs of a run, whose
  // windows may take the activation at any time: the first palette may have
  // lost it while it was still the newest. Counted from here on, once both
  // are open.
  Pump(&first);
  closes[0] = closes[1] = 0;
  // Both palettes are told that they lose activation: the first has to see the message and ignore
  // it, or its zero count would prove nothing.
  for (IDC_NativeTopWindow* w : windows) SendMessageA(w->GetHwnd(), WM_NCACTIVATE, FALSE, 0);
  // Gives a close request that was posted, rather than made at once, the chance to reach its
  // callback before the counts are read.
  Pump(&first);
  EXPECT_EQ(closes[0], 0);
  // At least the deactivation sent here.
  EXPECT_GE(closes[1], 1);
}

TEST_F(WindowTest, NativeTimerIntervalAndTitle) {
  // The interval is in microseconds, so this is 1.5 ms, shorter than the 10 ms minimum of a
  // SetTimer timer. TimerInterval must answer with the value given, not a rounded one, and with 0
  // once the timer is killed.
  IDC_NativeTopWindow window(1500);
  ASSERT_TRUE(window.OpenWindow());
  EXPECT_EQ(window.TimerInterval(), 1500);
  window.KillTimer();
  EXPECT_EQ(window.TimerInterval(), 0);
  window.SetTitle("Setup", 0);
  char title[32] = {};
  GetWindowTextA(window.GetHwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Setup");
}

TEST_F(WindowTest, IconsFromAnImageListOrNone) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  ImageList_AddIcon(list, LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION)));
  IDC_ImageListHolder holder{list, 16, 16};
  IDC_NativeTopWindow window;
  window.SetIcon(0, {&holder, 0});
  ASSERT_TRUE(window.OpenWindow());
  HWND hwnd = window.GetHwnd();
  // WM_GETICON answers with the handle the window currently holds, so a replaced icon shows as a
  // different or null handle.
  auto small_icon = [hwnd] {
    return reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0));
  };
  HICON made = small_icon();
  ASSERT_NE(made, nullptr) << "applied when the window was made";
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(made, &info));
  // A successful GetIconInfo creates two bitmaps that belong to the caller. The call further down
  // is expected to fail, so it leaves nothing to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // The test expects no icon under this id, so slot 0 ends up empty. The window made the earlier
  // icon from the list and owns it, which is why it must destroy it on replacement.
  window.SetIconResource(0, 0xFFFF);
  EXPECT_EQ(small_icon(), nullptr) << "no icon";
  EXPECT_FALSE(GetIconInfo(made, &info)) << "the icon made from the list was destroyed";
  // The list belongs to the test and goes only after slot 0 has stopped referring to it.
  ImageList_Destroy(list);
}

TEST_F(WindowTest, WindowCreatedWideUsesTheWideCalls) {
  // Has to come before a window is made: whether a window is Unicode follows from how its class
  // was registered.
  Restart(true);
  IDC_NativeTopWindow window;
  ASSERT_TRUE(window.OpenWindow());
  EXPECT_TRUE(WideWindow());
  EXPECT_TRUE(IsWindowUnicode(window.GetHwnd()));
  // A UTF-8 title reaches the window as UTF-16 under the wide-text switch.
  SetWideText(true);
  // The bytes D0 96 carry the bits 0x10 and 0x16, and (0x10 << 6) + 0x16 = 0x416, a single UTF-16
  // unit. A title widened byte by byte would have two characters, which the check for the
  // terminator catches.
  window.SetTitle("\xD0\x96", 2);
  wchar_t title[8] = {};
  GetWindowTextW(window.GetHwnd(), title, 8);
  EXPECT_EQ(title[0], 0x0416);
  EXPECT_EQ(title[1], 0);
}

// ---------------------------------------------------------------------------
// The run loop

// A listener that notes which list fired and can stop the loop.
class ListListener : public intui_msg::IDC_GuiSignature {
 public:
  ListListener(char list, std::string* log, uint8_t* keep_running = nullptr)
      : list_(list), log_(log), keep_running_(keep_running) {}
  // Appends one character per firing, so the log spells out the order of the calls. With a
  // keep_running flag it also clears that flag, which ends the loop. The caller's own flag is
  // handed back unchanged.
  uint8_t Sync(uint8_t* flag) override {
    log_->push_back(list_);
    if (keep_running_ != nullptr) *keep_running_ = 0;
    return *flag;
  }

 private:
  char list_;
  std::string* log_;
  uint8_t* keep_running_;
};

// Ends a waiting loop when a test goes wrong, so that it cannot hang.
class Failsafe {
 public:
  explicit Failsafe(uint8_t* keep_running) {
    g_keep_running = keep_running;
    // With a null window SetTimer ignores the id passed in and chooses one, so its answer must be
    // kept for KillTimer. The callback runs when the loop dispatches the timer message, after 5
    // seconds; the posted WM_NULL wakes a loop that has gone back to waiting and lets it see the
    // cleared flag.
    id_ = ::SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
      *g_keep_running = 0;
      PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    });
  }
  // The flag is a local of the test. If the timer stayed, the loop of a later test could dispatch
  // the callback and write to a variable that is gone.
  ~Failsafe() { ::KillTimer(nullptr, id_); }

 private:
  // A timer procedure receives no user pointer, so the flag is reached through a static. Two
  // Failsafe objects alive together would share the flag of the later one.
  static inline uint8_t* g_keep_running = nullptr;
  UINT_PTR id_;
};

TEST_F(WindowTest, RunLoopFiresTickListsThenTheIdleList) {
  IDC_NativeTopWindow window(10000);  // a 10 ms tick
  ASSERT_TRUE(window.OpenWindow());
  IDC_TimerQueue* queue = window.GetTimerQueue();
  ASSERT_NE(queue, nullptr);
  std::string log;
  uint8_t keep_running = 1;
  ListListener idle('0', &log, &keep_running), tick1('1', &log), tick2('2', &log);
  IDC_TimerRef timers[3];
  const IDC_TimerRequest requests[3] = {
      {0.001, &idle, kTimerListIdle, 0}, {0.001, &tick1, kTimerListTick1, 0},
      {0.001, &tick2, kTimerListTick2, 0}};
  for (int i = 0; i < 3; ++i) queue->AddTimer(&timers[i], &requests[i]);
  Sleep(5);
  // Declared after the flag and the listeners, so its timer is killed before they are destroyed.
  Failsafe failsafe(&keep_running);
  // Unlike Pump, this loop waits for messages and runs until the flag is cleared, by the idle
  // listener or at the latest by the failsafe.
  IDC_LoopControl control{&keep_running, true};
  EXPECT_EQ(window.RunLoop(&control), 0);
  // Every tick fires list 2, then list 1; the idle list fires once the
  // queue is empty after a tick, and its timer ended the loop.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.back(), '0') << log;
  // A good log looks like 210 or 21210: one or more pairs and a single closing 0. How many ticks
  // pass before the queue is first found empty depends on timing, so the shape is checked and not
  // the length. An end forced by the failsafe would lack the 0.
  const std::string ticks = log.substr(0, log.size() - 1);
  EXPECT_EQ(ticks.size() % 2, 0u) << log;
  for (size_t i = 0; i < ticks.size(); i += 2) EXPECT_EQ(ticks.substr(i, 2), "21") << log;
}

TEST_F(WindowTest, TimerTicksWaitWhileMinimized) {
  IDC_NativeTopWindow window;
  ASSERT_TRUE(window.OpenWindow());
  std::string log;
  ListListener tick('2', &log);
  IDC_TimerRef timer;
  const IDC_TimerRequest request{0.0, &tick, kTimerListTick2, 0};
  window.GetTimerQueue()->AddTimer(&timer, &request);
  // A WM_TIMER of any timer is a tick.
  PostMessageA(window.GetHwnd(), WM_TIMER, 12345, 0);
  Pump(&window);
  EXPECT_EQ(log, "2");
  // The window is only told that it was minimized; its state follows this message. The timer and
  // the posted tick then stay the same as before, so the state alone makes the difference.
  SendMessageA(window.GetHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
  ASSERT_TRUE(window.IsMinimized());
  PostMessageA(window.GetHwnd(), WM_TIMER, 12345, 0);
  Pump(&window);
  EXPECT_EQ(log, "2") << "no tick while minimized";
}

TEST_F(WindowTest, PumpModeWithAnEmptyQueueAnswersAtOnce) {
  IDC_NativeTopWindow window;
  ASSERT_TRUE(window.OpenWindow());
  // Clears whatever opening the window left in the queue, so the next call meets an empty one. If
  // pump mode waited for messages, the test would hang there.
  Pump(&window);
  IDC_LoopControl pump{nullptr, false};
  EXPECT_EQ(window.RunLoop(&pump), 0);
}

// What one key handler saw, together with the answer it gives for each event: 1 consumes the key,
// 0 lets it travel on.
struct KeyLog {
  std::vector<std::string> entries;
  int32_t answer = 0;
  HWND window = nullptr;
};

// Turns an event into one line, such as "pre code=5 q=8000 window", so that a test can compare
// whole sequences at once. The user value is the address of the KeyLog, and a target of 0 means
// that the list is being asked for any window.
int32_t NoteKey(IDC_EventMessage* message) {
  auto* log = reinterpret_cast<KeyLog*>(message->GetUserValue());
  intui_msg::IDC_InputEvent* event = message->GetEvent();
  char line[96];
  std::snprintf(line, sizeof line, "%s code=%d q=%04x %s",
                event->IsPreDispatch() ? "pre" : "post", event->GetCode(),
                event->GetQualifiers(), event->GetTarget() == 0 ? "any" : "window");
  log->entries.push_back(line);
  return log->answer;
}

// Builds and pushes a handler for F5 that is asked either before or after dispatch, not both. The
// caller keeps the returned reference to pop it later, and the log must stay alive until then.
IDC_Ref<intui_msg::IDC_FilterHandler> KeyHandler(IDC_WindowServices* services, bool pre,
                                                 KeyLog* log) {
  // The 0 ends the list, as no length is passed. It can serve as an end mark because it is also
  // what a key without a code translates to.
  const int32_t codes[] = {5, 0};
  IDC_Ref<intui_msg::IDC_EventFilter> filter = services->NewCodeFilter(codes);
  filter->SetAcceptPre(pre);
  filter->SetAcceptPost(!pre);
  IDC_Ref<intui_msg::IDC_FilterHandler> handler = services->NewHandler();
  handler->SetFilter(&filter);
  handler->SetCallback(NoteKey, reinterpret_cast<uint64_t>(log));
  services->PushKeyHandler(handler.Get());
  return handler;
}

TEST_F(WindowTest, KeysReachTheHandlersBeforeAndAfterTheWindow) {
  IDC_NativeTopWindow window;
  ASSERT_TRUE(window.OpenWindow());
  IDC_WindowServices* services = window.GetWindowServices();
  KeyLog pre_log, post_log;
  auto pre = KeyHandler(services, true, &pre_log);
  auto post = KeyHandler(services, false, &post_log);
  post_log.answer = 1;
  HWND hwnd = window.GetHwnd();
  // In lparam, bit 30 says that the key was down before and bit 31 that it is being released. The
  // three messages are thus a press, a repeat and a release, which the handlers see as qualifiers
  // 0000, 8000 and 4000.
  PostMessageA(hwnd, WM_KEYDOWN, VK_F5, 1);
  PostMessageA(hwnd, WM_KEYDOWN, VK_F5, 1 | (1 << 30));  // held: a repeat
  PostMessageA(hwnd, WM_KEYUP, VK_F5, 1 | (1u << 30) | (1u << 31));
  Pump(&window);
  // Before dispatch the list is asked for the window, then for any window;
  // after dispatch once more.
  EXPECT_EQ(pre_log.entries, (std::vector<std::string>{
                                 "pre code=5 q=0000 window", "pre code=5 q=0000 any",
                                 "pre code=5 q=8000 window", "pre code=5 q=8000 any",
                                 "pre code=5 q=4000 window", "pre code=5 q=4000 any"}));
  EXPECT_EQ(post_log.entries, (std::vector<std::string>{"post code=5 q=0000 window",
                                                        "post code=5 q=8000 window",
                                                        "post code=5 q=4000 window"}));
  // A consumed key never reaches the window, nor the handlers after it.
  pre_log.entries.clear();
  post_log.entries.clear();
  // The handler now answers 1 to the first question, the one for the window, so the question for
  // any window is not asked either: one entry where there were two.
  pre_log.answer = 1;
  PostMessageA(hwnd, WM_KEYDOWN, VK_F5, 1);
  Pump(&window);
  EXPECT_EQ(pre_log.entries.size(), 1u);
  EXPECT_TRUE(post_log.entries.empty());
  // The logs are declared after the window and so are destroyed before it. Popping the handlers
  // first leaves none behind that points at a dead log.
  services->PopKeyHandler(pre.Get());
  services->PopKeyHandler(post.Get());
}

TEST_F(WindowTest, TooltipsAreAddedAndRemovedPerControl) {
  IDC_NativeTopWindow window;
  ColourBox box(RGB(0, 0, 0), {200, 100});
  window.AddChild(&box);
  ASSERT_TRUE(window.OpenWindow());
  IDC_WindowServices* services = window.GetWindowServices();
  services->AddTooltip(&box);
  HWND tooltip = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr);
  // The search covers all top-level tooltip windows, other programs' included, so the owner
  // decides which one is meant. Each step continues after the last hit and ends with null if none
  // matches.
  while (tooltip != nullptr && GetWindow(tooltip, GW_OWNER) != window.GetHwnd()) {
    tooltip = FindWindowExA(nullptr, tooltip, TOOLTIPS_CLASSA, nullptr);
  }
  ASSERT_NE(tooltip, nullptr) << "made on first use, owned by the window";
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
  // The text is asked for when shown: the control's own text.
  NMTTDISPINFOA request{};
  // Imitates the request a tooltip control sends. idFrom carries the window handle of the control
  // concerned, and by it the window finds whose text to give.
  request.hdr.hwndFrom = tooltip;
  request.hdr.idFrom = reinterpret_cast<UINT_PTR>(box.GetHwnd());
  request.hdr.code = TTN_GETDISPINFOA;
  SendMessageA(window.GetHwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
  ASSERT_NE(request.lpszText, nullptr);
  EXPECT_STREQ(request.lpszText, "");
  services->RemoveTooltip(&box);
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 0);
  window.RemoveChild(&box);
}

// A tooltip keeps its text's code page: the wide request gets the text
// converted from it, the narrow one the bytes as they are.
TEST_F(WindowTest, TooltipTextsKeepTheirCodePage) {
  IDC_NativeTopWindow window;
  auto* button = new IDC_NativePushButton(&window);  // the window destroys it
  button->SetButtonText("tip", 0);
  ASSERT_TRUE(window.OpenWindow());
  // The narrow German word is split because a \x escape takes in every hex digit that follows:
  // unsplit, \xDF and the e would be read as the single escape \xDFe.
  const struct {
    const char* text;
    CodePageSelector code_page;
    const wchar_t* wide;
  } kCases[] = {
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", kCodePageUtf8, L"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", kCodePageUtf8, L"\u65E5\u672C"},
      {"Gr\xFC\xDF" "e", kCodePage1252, L"Gr\u00FC\u00DF" L"e"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    button->SetTooltip(c.text, c.code_page);
    NMTTDISPINFOW wide{};
    wide.hdr.idFrom = reinterpret_cast<UINT_PTR>(button->GetHwnd());
    // The notification code decides the form of the answer, not the window's class: this window is
    // registered narrow and must still supply wide text here.
    wide.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(window.GetHwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    ASSERT_NE(wide.lpszText, nullptr);
    EXPECT_EQ(std::wstring(wide.lpszText), std::wstring(c.wide));
    NMTTDISPINFOA narrow{};
    narrow.hdr.idFrom = reinterpret_cast<UINT_PTR>(button->GetHwnd());
    narrow.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(window.GetHwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    ASSERT_NE(narrow.lpszText, nullptr);
    EXPECT_STREQ(narrow.lpszText, c.text);
  }
}

// A gadget's group part inside a window, as the setup's pages are shown.
TEST_F(WindowTest, NestedGroupsLayOutInsideTheWindow) {
  IDC_NativeTopWindow window;
  // Side by side, the column is 200 wide, its widest box, and the side box 150, which makes 350.
  // The column's height is 50 + 10 + 30 = 90, the same as the side box. The column joins the
  // window in its constructor, before the side box is added, so it takes the left place and the
  // side box starts at 200.
  window.Layout().vertical = false;
  IDC_Group column(&window);
  column.Layout().spacing = 10;
  ColourBox top(RGB(0, 0, 0), {200, 50});
  ColourBox bottom(RGB(0, 0, 0), {100, 30});
  column.AddChild(&top);
  column.AddChild(&bottom);
  // Attached to the top and right, the 100 wide box sits at 200 - 100 = 100 in the column, and at
  // 50 + 10 = 60 below the first box and the spacing.
  column.FindChildNode(&bottom)->flags = kAttachTop | kAttachRight;
  ColourBox side(RGB(0, 0, 0), {150, 90});
  window.AddChild(&side);
  ASSERT_TRUE(window.OpenWindow());
  EXPECT_EQ(ClientRect(window.GetHwnd()).right, 350);
  EXPECT_EQ(ClientRect(window.GetHwnd()).bottom, 90);
  const RECT b = ChildRect(bottom.GetHwnd());
  EXPECT_EQ(b.left, 100) << "right-aligned in the column";
  EXPECT_EQ(b.top, 60);
  EXPECT_EQ(ChildRect(side.GetHwnd()).left, 200);
  // The column was opened with the window; its children follow it out.
  window.RemoveChild(&side);
  // The column leaves while the window is still open, which must close the windows of its boxes
  // too. Only then are the boxes taken out of the column, before all of them go out of scope.
  window.RemoveChild(&column);
  EXPECT_EQ(top.GetHwnd(), nullptr) << "closed when its group left the open window";
  column.RemoveChild(&top);
  column.RemoveChild(&bottom);
}

TEST_F(WindowTest, ModalDisableAndBusyCursorCount) {
  IDC_NativeTopWindow window;
  ASSERT_TRUE(window.OpenWindow());
  IDC_WindowServices* services = window.GetWindowServices();
  services->ModalDisable(true);
  services->ModalDisable(true);
  EXPECT_FALSE(IsWindowEnabled(window.GetHwnd()));
  services->ModalDisable(false);
  EXPECT_FALSE(IsWindowEnabled(window.GetHwnd())) << "one modal hold left";
  services->ModalDisable(false);
  EXPECT_TRUE(IsWindowEnabled(window.GetHwnd()));
  // The count must stop at zero. It is an unsigned byte in the window record, so going below would
  // wrap to 255 and the next balanced pair would no longer enable the window.
  services->ModalDisable(false);  // unbalanced: stays enabled
  EXPECT_TRUE(IsWindowEnabled(window.GetHwnd()));
  // SetBusyCursor answers with the state it replaces, so each line checks the value set by the one
  // before it. The last call also puts the state back to 0.
  EXPECT_EQ(window.SetBusyCursor(1), 0);
  EXPECT_EQ(window.SetBusyCursor(2), 1);
  EXPECT_EQ(window.SetBusyCursor(0), 2);
}

// Function keys keep their own number, and the navigation and editing keys listed follow from 13
// to 26. A letter or a modifier has no code and gives 0.
TEST(KeyCodes, VirtualKeysToTheToolkitsCodes) {
  const std::pair<WPARAM, int32_t> table[] = {
      {VK_F1, 1},     {VK_F12, 12},    {VK_LEFT, 13},   {VK_RIGHT, 14}, {VK_UP, 15},
      {VK_DOWN, 16},  {VK_HOME, 17},   {VK_END, 18},    {VK_NEXT, 19},  {VK_PRIOR, 20},
      {VK_INSERT, 21}, {VK_DELETE, 22}, {VK_RETURN, 23}, {VK_ESCAPE, 24}, {VK_BACK, 25},
      {VK_TAB, 26},   {'A', 0},        {VK_SHIFT, 0}};
  for (const auto& [key, code] : table) EXPECT_EQ(KeyCodeOfVirtualKey(key), code) << key;
}

// The character as it arrives by two routes: the window's character callback fills character and
// calls, a key handler fills wide_in_handler.
struct CharSeen {
  int32_t character = 0;
  int32_t wide_in_handler = 0;
  int calls = 0;
};

TEST_F(WindowTest, TypedCharacterOutsideTheCodePageArrivesIntact) {
  struct Case {
    bool wide;
    WCHAR sent;
    int32_t expected;
  };
  // Cyrillic Zhe has no form in code page 1252; e acute has one.
  const Case cases[] = {{true, 0x0416, 0x0416}, {false, 0x00E9, 0xE9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wide);
    Restart(c.wide);
    IDC_NativeTopWindow window;
    CharSeen seen;
    window.SetCharCallback({[](uint64_t user, IDC_WindowMessage* m) {
                              auto* s = reinterpret_cast<CharSeen*>(user);
                              s->character = m->character;
                              ++s->calls;
                              return true;
                            },
                            reinterpret_cast<uint64_t>(&seen)});
    ASSERT_TRUE(window.OpenWindow());
    // A post-dispatch key handler for every character sees it too.
    IDC_WindowServices* services = window.GetWindowServices();
    IDC_Ref<intui_msg::IDC_EventFilter> filter = services->NewKeyFilter(nullptr);
    IDC_Ref<intui_msg::IDC_FilterHandler> handler = services->NewHandler();
    handler->SetFilter(&filter);
    handler->SetCallback(
        [](IDC_EventMessage* m) {
          reinterpret_cast<CharSeen*>(m->GetUserValue())->wide_in_handler =
              m->GetEvent()->GetWideChar();
          return 0;
        },
        reinterpret_cast<uint64_t>(&seen));
    services->PushKeyHandler(handler.Get());
    // For a narrow window the system converts the posted UTF-16 character to the ANSI code page on
    // its way to the window procedure. In code page 1252, e acute is E9, the same number as in
    // UTF-16, so both routes expect one value in that case.
    PostMessageW(window.GetHwnd(), WM_CHAR, c.sent, 1);
    Pump(&window);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.character, c.expected);
    EXPECT_EQ(seen.wide_in_handler, c.sent);
    services->PopKeyHandler(handler.Get());
  }
}

// ---------------------------------------------------------------------------
// What a window looks like on the screen

TEST_F(WindowTest, ScreenshotShowsTheLaidOutWindow) {
  IDC_NativeTopWindow window;
  window.Layout().vertical = false;
  window.Layout().spacing = 4;
  window.Layout().border_left = window.Layout().border_top = 8;
  window.Layout().border_right = window.Layout().border_bottom = 8;
  window.SetCentreOnOpen(true);
  ColourBox red(RGB(200, 0, 0), {60, 40});
  ColourBox blue(RGB(0, 0, 200), {30, 40});
  window.AddChild(&red);
  window.AddChild(&blue);
  ASSERT_TRUE(window.OpenWindow());
  HWND hwnd = window.GetHwnd();
  // The probes read what the screen shows, so a window lying above this one would supply the wrong
  // pixels.
  SetForegroundWindow(hwnd);
  // Paints the window and its boxes before the call returns; without RDW_ALLCHILDREN the boxes
  // would not be included.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // About 200 ms for the picture to reach the screen. Pumping between the short sleeps keeps
  // messages handled, which one long Sleep would not.
  for (int i = 0; i < 10; ++i) {
    Pump(&window);
    Sleep(20);
  }
  // The client area as the screen shows it.
  const RECT client = ClientRect(hwnd);
  ASSERT_EQ(client.right, 8 + 60 + 4 + 30 + 8);
  ASSERT_EQ(client.bottom, 8 + 40 + 8);
  struct Probe {
    const char* what;
    int x, y;
    COLORREF colour;
  };
  // Red covers x 8 to 67 and y 8 to 47, and blue begins at x = 8 + 60 + 4 = 72. The probes at (67,
  // 47) and (72, 8) lie on the very edge of their boxes, so a layout that is off by one pixel
  // towards the inside shows.
  const Probe probes[] = {
      {"border", 3, 3, RGB(30, 30, 30)},
      {"red box", 8 + 30, 8 + 20, RGB(200, 0, 0)},
      {"red box's last column", 8 + 59, 8 + 39, RGB(200, 0, 0)},
      {"spacing", 8 + 60 + 1, 30, RGB(30, 30, 30)},
      {"blue box's first column", 8 + 64, 8, RGB(0, 0, 200)},
      {"bottom border", 50, 8 + 40 + 2, RGB(30, 30, 30)},
  };
  // The screen shows what was drawn a little later on a busy machine.
  for (const Probe& p : probes) testing_support::SettledPixel(&window, hwnd, p.x, p.y, p.colour);
  const std::string path = std::string(GUI_TEST_RESULTS_DIR) + "gui_window.png";
  // Fails when the directory already exists, and the result is ignored; a directory that is really
  // missing makes the save below fail.
  CreateDirectoryA(GUI_TEST_RESULTS_DIR, nullptr);
  ASSERT_TRUE(testing_support::SaveClientPng(hwnd, path)) << path;
  // Copies each char into one wchar_t without conversion, which is right for an ASCII path.
  std::wstring wide_path(path.begin(), path.end());
  for (const Probe& p : probes) {
    COLORREF pixel = 0;
    ASSERT_TRUE(ReadPngPixel(wide_path.c_str(), p.x, p.y, &pixel)) << p.what;
    EXPECT_EQ(pixel, p.colour) << p.what << std::hex << " got " << pixel;
  }
  window.RemoveChild(&red);
  window.RemoveChild(&blue);
}

// ---------------------------------------------------------------------------
// A library that carries the toolkit

TEST(ToolkitModule, UnloadedLibraryTakesItsWindowClassesAlong) {
  // The second round would expose a class left over from the first, whose window procedure would
  // lie in code no longer loaded.
  for (int round = 0; round < 2; ++round) {
    HMODULE library = LoadLibraryA(GUI_TEST_MODULE_PATH);
    ASSERT_NE(library, nullptr) << GUI_TEST_MODULE_PATH;
    // The export writes the name of its window class into the buffer and answers 1 on success. The
    // cast goes through void* because compilers may warn about a direct cast between unrelated
    // function types.
    auto open = reinterpret_cast<int (*)(char*, int)>(
        reinterpret_cast<void*>(GetProcAddress(library, "OpenToolkitWindow")));
    ASSERT_NE(open, nullptr);
    char name[64] = {};
    ASSERT_EQ(open(name, sizeof name), 1) << "round " << round;
    EXPECT_STRNE(name, MainWindowClass()->name) << "a class name of the library's own";
    WNDCLASSEXA info{sizeof info};
    EXPECT_TRUE(GetClassInfoExA(library, name, &info)) << name;
    FreeLibrary(library);
    // Windows does not unregister a DLL's classes when the DLL is unloaded, so the library has to
    // do it on its way out. The old handle serves here only as the value under which the class was
    // registered.
    EXPECT_FALSE(GetClassInfoExA(library, name, &info)) << "still registered after unload";
  }
}

}  // namespace
}  // namespace intui_gui
