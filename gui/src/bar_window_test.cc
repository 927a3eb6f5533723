/*
 * Drives real windows to check a repeating GUI timer, a progress window's values, texts and
 * repaints, and a sizer bar that changes the width of a grid column. Timers are fired by hand: a
 * Sleep lets the interval run out, then FireTimers runs the list. Repaint checks use the window's
 * update region: it is emptied, a change is made, and the test asks whether the region filled
 * again. The sizer test sends mouse messages straight to the bar and pumps the window before it
 * reads the new widths.
 */
#include "gui/bar_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/font.h"
#include "gui/grid.h"
#include "gui/gui_timer.h"
#include "gui_test_support.h"
#include "gui/window.h"

namespace intui_gui {
namespace {

using testing_support::Pump;

// Counts the Sync calls of a timer.
struct CountingListener : intui_msg::IDC_GuiSignature {
  int calls = 0;
  // The flag is only read, and a null one gives 0, so the count is the sole effect of a call.
  uint8_t Sync(uint8_t* flag) override {
    ++calls;
    return flag != nullptr ? *flag : 0;
  }
};

TEST(GuiTimer, RepeatsInListTwoUntilReleased) {
  // Declaration order matters: the handle comes last, so it is destroyed before the listener and
  // the window that its timer uses.
  IDC_NativeTopWindow window;
  CountingListener listener;
  IDC_TimerRef handle;
  StartGuiTimer(&handle, &window, &listener, 0.001);
  ASSERT_TRUE(handle);
  IDC_TimerQueue* queue = window.GetTimerQueue();
  EXPECT_EQ(queue->EntryCount(kTimerListTick2), 1);
  for (int i = 0; i < 3; ++i) {
    // Five milliseconds outlast the 0.001 interval, so the timer is due in each round and three
    // rounds give exactly three calls.
    Sleep(5);
    queue->FireTimers(kTimerListTick2);
  }
  EXPECT_EQ(listener.calls, 3) << "a repeating timer";
  // Releasing the handle takes the timer out of the queue: the entry count falls from 1 to 0 with
  // no separate stop call.
  handle.Reset();
  EXPECT_EQ(queue->EntryCount(kTimerListTick2), 0);
  // Without a queue the holder stays empty.
  IDC_Group detached;
  StartGuiTimer(&handle, &detached, &listener, 0.001);
  EXPECT_FALSE(handle);
}

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() : window_(10000), progress_(new IDC_Win32ProcWinGui(&window_)) {}
  // Sets the limits before OpenWindow, so that the first layout already uses them. It returns void
  // because ASSERT_TRUE leaves the function with a plain return.
  void Open(int32_t width) {
    progress_->Limits().min_width_pixels = width;
    progress_->Limits().pref_width_pixels = width;
    progress_->Limits().pref_height_pixels = 24;
    ASSERT_TRUE(window_.OpenWindow());
    SetForegroundWindow(window_.GetHwnd());
    Pump(&window_);
  }
  // With a null rectangle GetUpdateRect only tells whether something waits to be painted, and
  // FALSE keeps it from erasing the background. Asking therefore leaves the state as it was.
  bool Invalid() { return GetUpdateRect(progress_->GetHwnd(), nullptr, FALSE) != FALSE; }
  // Empties the update region without painting, so a later Invalid answers only for calls made
  // after this one.
  void Validate() { ValidateRect(progress_->GetHwnd(), nullptr); }

  IDC_NativeTopWindow window_;  // destroys the progress window
  IDC_Win32ProcWinGui* progress_;
};

// Values beyond the ends are moved to the nearest end: 1.7 becomes 1.0 and -0.2 becomes 0.0. Since
// 0.25 has an exact binary form, EXPECT_EQ can compare it directly.
TEST_F(ProgressTest, ValuesAreKeptInsideZeroToOne) {
  progress_->SetProgress(1.7, true);
  EXPECT_EQ(progress_->Value(), 1.0);
  progress_->SetProgress(-0.2, true);
  EXPECT_EQ(progress_->Value(), 0.0);
  progress_->SetProgress(0.25, true);  // no window: stored only
  EXPECT_EQ(progress_->Value(), 0.25);
}

TEST_F(ProgressTest, PercentageTextsAndRepaintsOfVisibleChanges) {
  progress_->SetProgressFlags(kProgressPercent);
  Open(200);
  progress_->SetProgress(0.5, true);
  EXPECT_STREQ(progress_->DisplayText(), "50 %");
  progress_->SetText("Copying");
  EXPECT_STREQ(progress_->DisplayText(), "Copying 50 %");
  progress_->SetProgressFlags(kProgressFormat);
  progress_->SetText("%d of 100");
  EXPECT_STREQ(progress_->DisplayText(), "50 of 100");
  progress_->SetProgressFlags(kProgressPercent);
  // The text and flag changes above may have left messages and invalid areas. Both are cleared
  // first, so the next check sees the effect of SetProgress alone.
  Pump(&window_);
  Validate();
  // Repaints go by thousandths: 0.5 and 0.5002 both come to 500, so nothing visible changes, while
  // 0.51 comes to 510 and does invalidate the window.
  progress_->SetProgress(0.5002, true);
  EXPECT_FALSE(Invalid()) << "the same thousandth";
  progress_->SetProgress(0.51, true);
  EXPECT_TRUE(Invalid());
  Validate();
  progress_->SetProgress(0.6, false);
  EXPECT_FALSE(Invalid()) << "no repaint asked";
}

TEST_F(ProgressTest, DeferredRepaintWaitsForItsTimer) {
  progress_->SetProgressFlags(kProgressDeferred);
  Open(200);
  Validate();
  // The values climb from 0.005 to 0.5 in a hundred calls. In deferred mode they share one queue
  // entry and leave the update region empty until the timer fires.
  for (int i = 1; i <= 100; ++i) progress_->SetProgress(i / 200.0, true);
  EXPECT_FALSE(Invalid()) << "marked dirty only";
  EXPECT_TRUE(progress_->TimerRunning());
  IDC_TimerQueue* queue = window_.GetTimerQueue();
  EXPECT_EQ(queue->EntryCount(kTimerListTick2), 1) << "one timer for all the calls";
  Sleep(80);
  queue->FireTimers(kTimerListTick2);
  EXPECT_TRUE(Invalid());
  Validate();
  // The second round shows that the first firing also cleared the dirty mark. If the mark stayed
  // set, the window would become invalid again although the value is unchanged.
  Sleep(80);
  queue->FireTimers(kTimerListTick2);
  EXPECT_FALSE(Invalid()) << "nothing changed since";
}

TEST_F(ProgressTest, HalfwayScreenshotShowsBothColoursAndTheText) {
  progress_->SetProgressFlags(kProgressPercent);
  Open(200);
  progress_->SetProgress(0.5, true);
  HWND hwnd = progress_->GetHwnd();
  RECT client;
  GetClientRect(hwnd, &client);
  // The screen shows the painting first; then it is saved.
  testing_support::SettledPixel(&window_, hwnd, 3, 2, GetSysColor(COLOR_ACTIVECAPTION));
  const std::string path = std::string(GUI_TEST_RESULTS_DIR) + "gui_progress.png";
  // The result is ignored because the call also fails when the folder is already there; a folder
  // that cannot be used shows up when the picture is saved.
  CreateDirectoryA(GUI_TEST_RESULTS_DIR, nullptr);
  testing_support::Capture capture;
  ASSERT_TRUE(testing_support::SaveClientPng(hwnd, path, &capture)) << path;
  const std::wstring wide_path(path.begin(), path.end());
  // A client rectangle starts at 0, so its right edge is also its width. A width of 200 gives a
  // middle of 100, with samples at 98 and 102. They are taken in row 2, near the top edge, because
  // the text crosses the middle further down.
  const int middle = client.right / 2;
  COLORREF left = 0, right = 0;
  ASSERT_TRUE(testing_support::ReadPngPixel(wide_path.c_str(), 3, 2, &left));
  ASSERT_TRUE(testing_support::ReadPngPixel(wide_path.c_str(), client.right - 4, 2, &right));
  EXPECT_EQ(left, GetSysColor(COLOR_ACTIVECAPTION)) << std::hex << left;
  EXPECT_EQ(right, GetSysColor(COLOR_BTNFACE)) << std::hex << right;
  ASSERT_TRUE(testing_support::ReadPngPixel(wide_path.c_str(), middle - 2, 2, &left));
  ASSERT_TRUE(testing_support::ReadPngPixel(wide_path.c_str(), middle + 2, 2, &right));
  EXPECT_EQ(left, GetSysColor(COLOR_ACTIVECAPTION)) << "just left of the middle";
  EXPECT_EQ(right, GetSysColor(COLOR_BTNFACE)) << "just right of the middle";
  // The text "50 %" is drawn across the middle: its pixels are there, and
  // the same text measures as wide as they spread. Text pixels are those of
  // neither fill; whether the machine's fonts smooth their edges (a font
  // linked to the dialog font does) changes their colours, not where they are.
  const COLORREF done_fill = GetSysColor(COLOR_ACTIVECAPTION);
  const COLORREF rest_fill = GetSysColor(COLOR_BTNFACE);
  int first = -1, last = -1;
  // Goes through the picture column by column and leaves a column at its first pixel of neither
  // fill. `first` thus ends as the leftmost such column and `last` as the rightmost; anything else
  // drawn in a third colour would count as text too.
  for (int x = 0; x < capture.width; ++x) {
    for (int y = 0; y < capture.height; ++y) {
      const COLORREF pixel = capture.At(x, y);
      if (pixel != done_fill && pixel != rest_fill) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  ASSERT_GE(first, 0) << "no text pixels";
  HDC dc = GetDC(hwnd);
  // The width is measured with FontPlain, so the check holds only while the progress window draws
  // in that font. The previous font is put back before the device context is released.
  HGDIOBJ old = SelectObject(dc, FontPlain()->GetFont());
  SIZE size{};
  GetTextExtentPoint32A(dc, "50 %", 4, &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // Both ends count, so columns 88 to 111 would be 24 wide. The measured extent also covers blank
  // space around the glyphs and is therefore an upper bound; half of it is the lower bound, which
  // catches text that is mostly missing.
  EXPECT_LE(last - first + 1, size.cx);
  EXPECT_GE(last - first + 1, size.cx / 2);
  EXPECT_LT(first, middle);
  EXPECT_GT(last, middle);
}

// A row of a grid: a block of at most 100 pixels, a sizer, a wide block.
class SizerTest : public ::testing::Test {
 protected:
  // A native gadget of given sizes.
  class Block : public IDC_NativeStatic {
   public:
    Block(IDC_SizePair pref, IDC_SizePair max) : pref_(pref), max_(max) {}
    // The minimum of one pixel leaves the drag room to shrink the column to 10, well below its
    // preferred width of 40.
    bool GetMinSize(IDC_SizePair* size) override {
      *size = {1, 1};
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
    IDC_SizePair pref_, max_;
  };

  // Attribute 46 is set anew before each child is added, giving the columns the bounds 100, 6 and
  // 500. The bar gets its grid line last, since lines[0] exists only once the children are in the
  // grid.
  void SetUp() override {
    grid_ = new IDC_GridGroup(&window_);
    grid_->Grid()->SetAttr(6, 3);
    // Cells fill their columns; the first column's cell ends at 100 pixels.
    grid_->Grid()->Command(4);
    grid_->Grid()->Command(18);
    grid_->Grid()->SetAttr(46, 100);
    narrow_ = new Block({40, 20}, {100, 20});
    bar_ = new IDC_Win32BarWinGui;
    wide_ = new Block({200, 20}, {kUnbounded, 20});
    grid_->AddChild(narrow_);
    // Bounded columns: the table's maximum is the sum of theirs.
    grid_->Grid()->SetAttr(46, 6);
    grid_->AddChild(bar_);
    grid_->Grid()->SetAttr(46, 500);
    grid_->AddChild(wide_);
    grid_->Grid()->Command(7);
    bar_->SetKind(kBarSizer);
    bar_->SetOrientation(kBarHorizontal);
    bar_->SetDirection(1);
    bar_->SetDragMode(1);
    bar_->SetGridLine(grid_, grid_->Grid()->Columns().lines[0]->id);
    ASSERT_TRUE(window_.OpenWindow());
    // Room to grow: the table keeps its size, the window is wider.
    const IDC_SizePair client{600, 40};
    window_.SetClientSize(&client);
    Pump(&window_);
  }
  // Each child leaves the grid before it is destroyed; otherwise the grid, which outlives this
  // method, would keep pointers to deleted gadgets.
  void TearDown() override {
    for (IDC_GuiInterface* child : std::vector<IDC_GuiInterface*>{narrow_, bar_, wide_}) {
      grid_->RemoveChild(child);
      child->DeletingDestructor(1);
    }
  }
  // Moves the pointer to `x` in the window's client coordinates.
  void MoveTo(UINT message, int x) {
    POINT point{x, 5};
    // The bar moves along with the column it resizes, so its own coordinates shift during a drag.
    // Mapping from the window at every call keeps `x` tied to one fixed place.
    MapWindowPoints(window_.GetHwnd(), bar_->GetHwnd(), &point, 1);
    SendMessageA(bar_->GetHwnd(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                 MAKELPARAM(point.x, point.y));
  }
  int32_t NarrowWidth() {
    IDC_Box box{};
    narrow_->GetBox(&box);
    return box.Width();
  }

  IDC_NativeTopWindow window_;
  IDC_GridGroup* grid_ = nullptr;
  Block* narrow_ = nullptr;
  IDC_Win32BarWinGui* bar_ = nullptr;
  Block* wide_ = nullptr;
};

// Each width follows from the distance to the press, not from the move before: 40 + 20 gives 60,
// 40 + 500 is cut to 100, and 40 - 30 gives 10 even though the column had just stopped at 100.
TEST_F(SizerTest, DraggingResizesTheLineUpToItsMaximum) {
  ASSERT_EQ(NarrowWidth(), 40);
  IDC_Box bar_box{};
  bar_->GetBox(&bar_box);
  const int start = bar_box.left + 2;
  MoveTo(WM_LBUTTONDOWN, start);
  EXPECT_TRUE(bar_->Pressed());
  MoveTo(WM_MOUSEMOVE, start + 20);
  Pump(&window_);
  EXPECT_EQ(NarrowWidth(), 60);
  EXPECT_EQ(bar_->LineExtent(0), 60);
  MoveTo(WM_MOUSEMOVE, start + 500);
  Pump(&window_);
  EXPECT_EQ(NarrowWidth(), 100) << "stopped at the line's maximum";
  EXPECT_EQ(bar_->LineExtent(0), 100);
  MoveTo(WM_MOUSEMOVE, start - 30);
  Pump(&window_);
  EXPECT_EQ(NarrowWidth(), 10);
  // A double click during the drag goes back to where it started.
  MoveTo(WM_LBUTTONDBLCLK, start - 30);
  Pump(&window_);
  EXPECT_FALSE(bar_->Pressed());
  EXPECT_EQ(NarrowWidth(), 40);
}

}  // namespace
}  // namespace intui_gui
