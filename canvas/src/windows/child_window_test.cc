// The child container window inside a plain Win32 window: its children are
// laid out in its own client area, and their controls' messages reach the
// gadgets that own them.
#include "canvas/child_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "canvas/window_settings.h"

namespace {

using namespace canvas_ns;

// A gadget over a push button that records the messages handed to it.
class ButtonGadget : public intui_gui::IDC_NativeGadget {
 public:
  HWND CreateNativeWindow(HWND parent) override {
    HWND window = CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) AdoptWindow(window);
    return window;
  }
  bool HandleMessage(HWND, UINT message, WPARAM wparam, LPARAM) override {
    messages.push_back(message);
    if (message == WM_COMMAND) SetMessageResult(static_cast<int64_t>(wparam) + 1);
    return true;
  }
  bool HandleNotify(HWND, UINT, WPARAM, NMHDR* header) override {
    notify_codes.push_back(header->code);
    SetMessageResult(77);
    return true;
  }
  std::vector<UINT> messages;
  std::vector<UINT> notify_codes;
};

HWND MakeHost() {
  return CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TEST(ChildGroupWindow, LaysChildrenOutInItsClientAreaAndPassesTheirMessages) {
  HWND host = MakeHost();
  ASSERT_NE(host, nullptr);
  {
    IDC_NativeChildGroupWindow container;
    container.Layout().vertical = false;  // side by side
    auto* first = new ButtonGadget;
    auto* second = new ButtonGadget;
    ASSERT_TRUE(container.AddChild(first));
    ASSERT_TRUE(container.OpenIn(host));
    // A child added to an open container is opened at once.
    ASSERT_TRUE(container.AddChild(second));
    ASSERT_NE(first->GetHwnd(), nullptr);
    ASSERT_NE(second->GetHwnd(), nullptr);
    EXPECT_EQ(GetParent(first->GetHwnd()), container.GetHwnd());
    EXPECT_EQ(GetDlgCtrlID(container.GetHwnd()), kCanvasWindowId);

    intui_gui::IDC_Box box{50, 40, 249, 89};
    ASSERT_TRUE(container.SetBox(&box));
    intui_gui::IDC_Box a{}, b{};
    first->GetBox(&a);
    second->GetBox(&b);
    // Client coordinates of the container, not of the host.
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_GT(b.left, a.right);
    EXPECT_LE(b.right, 199);
    RECT placed;
    GetWindowRect(container.GetHwnd(), &placed);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 50);
    EXPECT_EQ(placed.right - placed.left, 200);

    // WM_COMMAND answers the owning gadget's result; the other gadget hears
    // nothing.
    const LRESULT answer = SendMessageA(container.GetHwnd(), WM_COMMAND, 41,
                                        reinterpret_cast<LPARAM>(second->GetHwnd()));
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(second->messages, std::vector<UINT>{WM_COMMAND});
    EXPECT_TRUE(first->messages.empty());
    // WM_NOTIFY goes through HandleNotify of the sender's gadget.
    NMHDR header{first->GetHwnd(), 0, 1234};
    EXPECT_EQ(SendMessageA(container.GetHwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)), 77);
    EXPECT_EQ(first->notify_codes, std::vector<UINT>{1234u});
    // Scroll messages of a control answer 0 when handled.
    EXPECT_EQ(SendMessageA(container.GetHwnd(), WM_HSCROLL, SB_LINEDOWN,
                           reinterpret_cast<LPARAM>(first->GetHwnd())),
              0);
    EXPECT_EQ(first->messages, std::vector<UINT>{WM_HSCROLL});
    EXPECT_NE(container.GetTimerQueue(), nullptr);
    EXPECT_NE(container.GetWindowServices(), nullptr);
  }
  DestroyWindow(host);
}

}  // namespace
