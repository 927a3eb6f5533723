// Two small native gadgets with window classes of their own:
// - the bar window: a separator line with an optional caption, or a sizer
//   that the user drags to change the size of a grid's row or column;
// - the progress window: a bar filled to a value between 0 and 1 with an
//   optional text that can show the percentage, repainted at once or
//   through a timer.
#ifndef GUI_BAR_WINDOW_H_
#define GUI_BAR_WINDOW_H_

#include <windows.h>

#include <cstdint>

#include "base/string.h"
#include "gui/controls.h"
#include "gui/events.h"
#include "gui/timer_queue.h"

namespace intui_gui {

enum IDC_BarKind : int32_t {
  kBarNothing = 0,
  kBarSizer = 1,
  kBarSeparator = 2,
};

// Bar flags.
constexpr int32_t kBarCaptionRight = 0x1;
constexpr int32_t kBarCaptionLeft = 0x2;
constexpr int32_t kBarLineTop = 0x10;
constexpr int32_t kBarLineBottom = 0x20;
constexpr int32_t kBarEtched = 0x100;
constexpr int32_t kBarRightClickMaximum = 0x1000;

// Orientation byte of a bar: 0 asks the parent group.
constexpr uint8_t kBarHorizontal = 0x1;
constexpr uint8_t kBarVertical = 0x80;

class IDC_Win32BarWinGui;

// A mouse handler of a bar: (bar, window, message, wparam, point) -> answer.
using IDC_BarMouseHandler = LRESULT (*)(IDC_Win32BarWinGui* bar, HWND window, UINT message,
                                        WPARAM wparam, POINT point);

class IDC_Win32BarWinGui : public IDC_NativeStatic {
 public:
  IDC_Win32BarWinGui();
  ~IDC_Win32BarWinGui() override;

  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  HWND CreateNativeWindow(HWND parent) override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  // Stores or clears the caption and repaints.
  bool SetText(const char* text, int32_t code_page) override;

  void SetKind(int32_t kind) { kind_ = kind; }
  void SetBarFlags(int32_t flags) { bar_flags_ = flags; }
  // The grid line the sizer resizes (drag mode 1 turns dragging on).
  void SetGridLine(IDC_GuiInterface* grid, int32_t line_key) {
    grid_ = grid;
    line_key_ = line_key;
  }
  void SetDragMode(uint8_t mode) { drag_mode_ = mode; }
  void SetOrientation(uint8_t orientation) { orientation_ = orientation; }
  // 1: a movement to the right or down makes the line larger.
  void SetDirection(uint8_t direction) { direction_ = direction; }
  void SetDarkCaption(bool dark) { dark_caption_ = dark; }
  bool Pressed() const { return pressed_ != 0; }
  bool Vertical();

  // Applies a size to the grid line within its limits and remembers what
  // the grid then reports.
  void ApplySize(int32_t size);
  int32_t LineExtent(int32_t kind);

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  IDC_SizePair MeasureBar(int32_t mode);
  void Paint(HDC dc);
  void PaintCaption(HDC dc, const RECT& client, int32_t top, int32_t bottom);
  void StartDrag(POINT point);
  void EndDrag();
  void RightClick(WPARAM wparam);
  void SetHandlers(bool drag);
  static LRESULT DefaultHandler(IDC_Win32BarWinGui*, HWND, UINT, WPARAM, POINT);
  static LRESULT DragMove(IDC_Win32BarWinGui* bar, HWND window, UINT message, WPARAM wparam,
                          POINT point);
  static LRESULT DragUp(IDC_Win32BarWinGui* bar, HWND window, UINT message, WPARAM wparam,
                        POINT point);
  static LRESULT DragDoubleClick(IDC_Win32BarWinGui* bar, HWND window, UINT message,
                                 WPARAM wparam, POINT point);
  static LRESULT RightButton(IDC_Win32BarWinGui* bar, HWND window, UINT message, WPARAM wparam,
                             POINT point);

  int32_t kind_ = kBarNothing;
  int32_t bar_flags_ = 0;
  IDC_GuiInterface* grid_ = nullptr;
  int32_t line_key_ = 0;
  IDC_SizePair remembered_[2] = {};
  uint8_t drag_mode_ = 0;
  uint8_t orientation_ = 0;
  uint8_t direction_ = 0;
  uint8_t pressed_ = 0;
  uint8_t dark_caption_ = 0;
  uint8_t toggle_ = 0;
  IDC_BarMouseHandler on_move_ = DefaultHandler;
  IDC_BarMouseHandler on_up_ = DefaultHandler;
  IDC_BarMouseHandler on_double_click_ = DefaultHandler;
  IDC_BarMouseHandler on_right_ = RightButton;
};

// Progress flags.
constexpr int32_t kProgressFromEnd = 0x1;
constexpr int32_t kProgressVertical = 0x2;
constexpr int32_t kProgressDeferred = 0x4;
constexpr int32_t kProgressFormat = 0x100;
constexpr int32_t kProgressPercent = 0x200;

// The repaint interval of a deferred progress window, in seconds.
constexpr double kProgressInterval = 0.0625;

class IDC_Win32ProcWinGui : public IDC_NativeGadget {
 public:
  // Added to `parent` (may be null).
  explicit IDC_Win32ProcWinGui(IDC_GuiInterface* parent);
  ~IDC_Win32ProcWinGui() override;

  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  HWND CreateNativeWindow(HWND parent) override;

  // The value is kept inside 0..1; a repaint follows when asked and when
  // what is shown changes.
  void SetProgress(double value, bool repaint);
  void SetText(const char* text);
  double Value() const;
  // The text as painted (with the percentage by the flags).
  const char* DisplayText();
  void SetProgressFlags(int32_t flags) { progress_flags_ = flags; }
  int32_t ProgressFlags() const { return progress_flags_; }
  bool TimerRunning() const;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  struct ProgressRecord;
  IDC_SizePair MeasureText(int32_t mode);
  void Paint(HDC dc);

  HFONT font_ = nullptr;
  IDC_LabelLayout label_;
  T_String text_;
  T_String display_;
  int32_t kind_ = 2;
  int32_t progress_flags_ = 0;
  ProgressRecord* record_ = nullptr;
};

}  // namespace intui_gui

#endif  // GUI_BAR_WINDOW_H_
