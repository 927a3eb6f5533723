/*
 * Implements two child-window controls: a bar that draws a sizer or separator and resizes one line
 * of a grid, and a progress display that fills a share of its area and writes text over it. Each
 * registers its window class on first creation and keeps its element's pointer in the window's
 * user data, where the window procedure finds it. The bar's mouse messages run through handler
 * pointers that are exchanged when a drag starts and ends, while the drag's starting point sits in
 * one shared record. New bar sizes go through ApplySize to the grid. Progress values repaint at
 * once or are marked for a timer.
 */
#include "gui/bar_window.h"

#include <algorithm>
#include <cstring>

#include "gui/child_call.h"
#include "gui/font.h"
#include "gui/grid.h"
#include "gui/gui_timer.h"
#include "gui/module.h"
#include "base/export_boundary.h"

namespace intui_gui {

namespace {

// One drag at a time: what it started from.
struct DragState {
  // The grid line's size when the drag began; every move is computed from it, not from the
  // previous move.
  int32_t start_size = 0;
  POINT window_position{};
  POINT press{};        // in the parent's client coordinates
  // Kept in screen coordinates because the bar moves during a drag, which changes the client
  // coordinates of a pointer at rest.
  POINT last_screen{};  // the last pointer seen
};
// Shared by all bars; this works because a drag holds the mouse capture, which one window has at a
// time.
DragState g_drag;

// LineTo leaves out the end point, so callers pass a right or bottom coordinate one past the last
// pixel drawn.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The point of a mouse message in the parent's client coordinates.
POINT InParent(HWND window, POINT point) {
  // The bar's own client coordinates would shift with each resize; the parent's stay put, so
  // distances measured in them remain true during a drag.
  ClientToScreen(window, &point);
  ScreenToClient(GetParent(window), &point);
  return point;
}

// A failed registration leaves the flag unset, so the next creation tries again. Once registered,
// the arguments of later calls have no effect.
bool RegisterToolkitClass(IDC_ClassName* name, WNDPROC procedure, UINT style, HCURSOR cursor,
                          HBRUSH background) {
  if (name->registered) return true;
  WNDCLASSA description{};
  description.style = style;
  description.lpfnWndProc = procedure;
  description.hInstance = ModuleInstance();
  description.hCursor = cursor;
  description.hbrBackground = background;
  description.lpszClassName = name->name;
  if (RegisterClassA(&description) == 0) return false;
  name->registered = 1;
  return true;
}

// A child of a toolkit class: the element named in its user data, its font
// sent.
HWND CreateToolkitChild(IDC_ClassName* name, DWORD style, HWND parent, IDC_NativeGadget* element,
                        HFONT font) {
  HWND window = CreateWindowExA(0, name->name, nullptr, style, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStaticControlId)),
                                ModuleInstance(), nullptr);
  if (window == nullptr) return nullptr;
  // Set only after creation has returned, so messages sent while the window is being created find
  // no element and get default handling.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(element));
  if (font != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return window;
}

// A caption measured as a label in one mode (0,0 without a window or
// text), plus the inner margin and a frame.
IDC_SizePair MeasureCaption(HWND window, HFONT font, const char* text, int32_t code_page,
                            const IDC_SizeLimits& limits, int32_t flags, int32_t mode,
                            IDC_SizePair extra) {
  IDC_SizePair size{0, 0};
  if (window != nullptr && text != nullptr && text[0] != '\0') {
    IDC_LabelLayout label;
    label.window = window;
    label.font = font;
    label.text = text;
    label.code_page = code_page;
    IDC_TextMeasure measure;
    measure.label = &label;
    measure.window = window;
    measure.font = font;
    measure.limits = limits;
    measure.mode = mode;
    measure.size_flags = flags;
    measure.Measure();
    size = {measure.width, measure.height};
  }
  // Margin and frame count even without a caption: an etched sizer with no text and no extra size
  // still measures 10 by 10.
  return {size.width + extra.width, size.height + extra.height};
}

constexpr IDC_GuiColor kDarkCaptionText = MakeColor(190, 190, 190);
constexpr IDC_GuiColor kDarkCaptionBackground = MakeColor(90, 90, 90);
// The progress text once the filled part is under it.
constexpr IDC_GuiColor kProgressTextOnFill = {19, 0, 0, 0, 0};  // the caption text colour

}  // namespace

// ---------------------------------------------------------------------------
// Bar window

IDC_Win32BarWinGui::IDC_Win32BarWinGui() { SetLabelLayout(nullptr); }

IDC_Win32BarWinGui::~IDC_Win32BarWinGui() {
  // A bar destroyed in mid-drag gives the mouse back. The null test is needed because GetCapture
  // answers null when no window has the capture, which would equal the handle of a bar without a
  // window.
  if (GetCapture() == hwnd_ && hwnd_ != nullptr) ReleaseCapture();
}

// An explicit orientation wins; 0 takes the parent's. Vertical here means items stacked from top
// to bottom, so the bar is a horizontal strip and resizing changes heights.
bool IDC_Win32BarWinGui::Vertical() {
  if (orientation_ != 0) return (orientation_ & kBarVertical) != 0;
  return Parent() != nullptr && Parent()->IsVertical();
}

IDC_SizePair IDC_Win32BarWinGui::MeasureBar(int32_t mode) {
  // Pixels added to both width and height: 10 for an etched sizer, 6 for another sizer, 4 for a
  // separator, 0 for other kinds.
  const int32_t frame = kind_ == kBarSizer ? ((bar_flags_ & kBarEtched) ? 10 : 6)
                        : kind_ == kBarSeparator ? 4
                                                 : 0;
  return MeasureCaption(hwnd_, font_, Text(), static_cast<int32_t>(string_codepage(text_)),
                        limits_, limit_flags_, mode,
                        {extra_width_ + frame, extra_height_ + frame});
}

bool IDC_Win32BarWinGui::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureBar(kMeasureMin);
    return true;
  });
}

bool IDC_Win32BarWinGui::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureBar(kMeasurePref);
    return true;
  });
}

bool IDC_Win32BarWinGui::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureBar(kMeasureMax);
    return true;
  });
}

HWND IDC_Win32BarWinGui::CreateNativeWindow(HWND parent) {
  // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK. The redraw styles repaint the whole
  // bar on a size change, since its lines are placed from the client size. The class has no
  // cursor, so the window procedure sets one on mouse moves.
  if (!RegisterToolkitClass(BarWindowClass(), &WindowProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                            nullptr, LabelBackgroundBrush())) {
    return nullptr;
  }
  HWND window = CreateToolkitChild(BarWindowClass(), WS_CHILD, parent, this, font_);
  if (window == nullptr) return nullptr;
  // Stored before the window is shown, because the window procedure passes messages to the element
  // only when this handle matches.
  hwnd_ = window;
  if (WindowShouldShow()) ShowWindow(window, SW_SHOW);
  return window;
}

// Null counts as an empty text. The bar is repainted at once but no layout is requested, so a
// longer caption gets no more room until the next layout.
bool IDC_Win32BarWinGui::SetText(const char* text, int32_t code_page) {
  string_store_codepage(text_, code_page);
  text_.Set(text != nullptr ? text : "");
  if (hwnd_ != nullptr) {
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
  }
  return true;
}

bool IDC_Win32BarWinGui::HandleMessage([[maybe_unused]] HWND window, [[maybe_unused]] UINT message,
                                       [[maybe_unused]] WPARAM wparam,
                                       [[maybe_unused]] LPARAM lparam) {
  return false;
}

// Reads one extent of the grid line along the resize direction. As used here, kind 0 is the
// current size, 1 the minimum, 2 the maximum and 3 the preferred size. Without a grid, or when the
// grid refuses, the answer is -1, which callers must check or clamp.
int32_t IDC_Win32BarWinGui::LineExtent(int32_t kind) {
  IDC_SizePair size{0, 0};
  IDC_GuiInterface* const grid = grid_;
  if (grid == nullptr || !ChildCall([&] { return grid->GetExtent(&size, line_key_, kind); })) return -1;
  return Vertical() ? size.height : size.width;
}

// Clamps the size to the line's limits, hands it to the grid and requests a layout. With limits 20
// and 200, a request of 250 becomes 200 and one of 5 becomes 20. What is remembered afterwards is
// the size the grid reports, not the one asked for.
void IDC_Win32BarWinGui::ApplySize(int32_t size) {
  if (grid_ == nullptr) return;
  // A failed query gives -1, so the floor of 1 also keeps a line from shrinking to nothing.
  const int32_t minimum = std::max(LineExtent(1), 1);
  int32_t maximum = LineExtent(2);
  // No maximum, including the -1 of a failed query, counts as unbounded.
  if (maximum <= 0 || maximum >= kUnbounded) maximum = kUnbounded;
  size = size > minimum ? std::min(size, maximum) : minimum;
  const IDC_SizePair extent = Vertical() ? IDC_SizePair{0, size} : IDC_SizePair{size, 0};
  IDC_GuiInterface* const grid = grid_;
  ChildCall([&] { return grid->SetExtent(&extent, line_key_, 0); });
  RequestLayout(false);
  const int32_t reported = LineExtent(0);
  remembered_[toggle_ & 1] = Vertical() ? IDC_SizePair{0, reported} : IDC_SizePair{reported, 0};
}

// Move, button-up and double-click do something only during a drag; otherwise they reach
// DefaultHandler, which ignores them. The right button is handled the same way in both states.
void IDC_Win32BarWinGui::SetHandlers(bool drag) {
  on_move_ = drag ? DragMove : DefaultHandler;
  on_up_ = drag ? DragUp : DefaultHandler;
  on_double_click_ = drag ? DragDoubleClick : DefaultHandler;
  on_right_ = RightButton;
}

void IDC_Win32BarWinGui::StartDrag(POINT point) {
  if (drag_mode_ != 1 || grid_ == nullptr) return;
  RECT rect;
  GetWindowRect(hwnd_, &rect);
  POINT position{rect.left, rect.top};
  ScreenToClient(GetParent(hwnd_), &position);
  g_drag.window_position = position;
  g_drag.press = InParent(hwnd_, point);
  const int32_t size = LineExtent(0);
  // Leaves before the handlers and the capture are touched, so a grid without a usable size starts
  // no drag and needs no EndDrag.
  if (size < 0) return;
  g_drag.start_size = size;
  SetHandlers(true);
  // Without the capture the drag would stall as soon as the pointer left the narrow bar.
  SetCapture(hwnd_);
  pressed_ = 1;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void IDC_Win32BarWinGui::EndDrag() {
  SetHandlers(false);
  // Released only when this bar holds it, so a capture that has passed to another window is left
  // alone.
  if (GetCapture() == hwnd_) ReleaseCapture();
  pressed_ = 0;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT IDC_Win32BarWinGui::DefaultHandler(IDC_Win32BarWinGui*, HWND, UINT, WPARAM, POINT) {
  return 0;
}

LRESULT IDC_Win32BarWinGui::DragMove(IDC_Win32BarWinGui* bar, HWND window,
                                     [[maybe_unused]] UINT message,
                                     [[maybe_unused]] WPARAM wparam, POINT point) {
  POINT screen = point;
  ClientToScreen(window, &screen);
  // The system also sends WM_MOUSEMOVE when a window shifts under a resting pointer, as each
  // resize makes the bar do. Without this test those messages would trigger further layouts.
  if (screen.x == g_drag.last_screen.x && screen.y == g_drag.last_screen.y) return 0;
  g_drag.last_screen = screen;
  const POINT now = InParent(window, point);
  // Measured from the press point, so steps cut off by the limits do not add up to an offset. With
  // a start size of 100, a press at x 300 and the pointer now at 320, the request is 120 when
  // direction_ is set and 80 when it is not.
  const int32_t moved = bar->Vertical() ? now.y - g_drag.press.y : now.x - g_drag.press.x;
  bar->ApplySize(g_drag.start_size + (bar->direction_ ? moved : -moved));
  return 0;
}

LRESULT IDC_Win32BarWinGui::DragUp(IDC_Win32BarWinGui* bar, [[maybe_unused]] HWND window,
                                   [[maybe_unused]] UINT message, [[maybe_unused]] WPARAM wparam,
                                   [[maybe_unused]] POINT point) {
  bar->EndDrag();
  return 0;
}

// Reached only while the drag handlers are still in place. It puts back the size the drag began
// with and ends the drag.
LRESULT IDC_Win32BarWinGui::DragDoubleClick(IDC_Win32BarWinGui* bar, HWND window, UINT message,
                                            WPARAM wparam, POINT point) {
  bar->ApplySize(g_drag.start_size);
  return DragUp(bar, window, message, wparam, point);
}

void IDC_Win32BarWinGui::RightClick(WPARAM wparam) {
  const int32_t limit = LineExtent((bar_flags_ & kBarRightClickMaximum) ? 2 : 1);
  int32_t preferred = LineExtent(3);
  // Also catches the -1 of a failed query; the line then opens to 40 pixels.
  if (preferred <= 0) preferred = 40;
  const int32_t current = LineExtent(0);
  // Taken before the resize, so that the bar's shift can be added to the cursor position
  // afterwards: if its left edge goes from 300 to 260, the cursor moves 40 pixels left too.
  RECT before;
  GetWindowRect(hwnd_, &before);
  int32_t target;
  // With a minimum of 20 as the limit and a preferred size of 80, a line of 120 goes to 80; with
  // Shift, or when it is already at 80, it goes to 20.
  if (toggle_ == 0) {
    // Away from the size the user made: to the limit (at once with Shift),
    // else to the preferred size, or to the limit when it is there already.
    target = (wparam & MK_SHIFT) || current == preferred ? limit : preferred;
    remembered_[1] = Vertical() ? IDC_SizePair{0, current} : IDC_SizePair{current, 0};
    toggle_ = 1;
  } else {
    const IDC_SizePair back = remembered_[1];
    target = Vertical() ? back.height : back.width;
    toggle_ = 0;
  }
  ApplySize(target);
  // The pointer stays on the bar.
  RECT after;
  GetWindowRect(hwnd_, &after);
  POINT cursor;
  if (GetCursorPos(&cursor)) {
    SetCursorPos(cursor.x + after.left - before.left, cursor.y + after.top - before.top);
  }
}

LRESULT IDC_Win32BarWinGui::RightButton(IDC_Win32BarWinGui* bar, [[maybe_unused]] HWND window,
                                        UINT message, WPARAM wparam,
                                        [[maybe_unused]] POINT point) {
  // Both the press and the release arrive here; only the press acts, so one click switches the
  // size once.
  if (message == WM_RBUTTONDOWN && bar->drag_mode_ == 1 && bar->grid_ != nullptr) {
    bar->RightClick(wparam);
  }
  return 0;
}

void IDC_Win32BarWinGui::PaintCaption(HDC dc, const RECT& client, int32_t top, int32_t bottom) {
  if (Text()[0] == '\0') return;
  IDC_LabelLayout label;
  label.dc = dc;
  label.window = hwnd_;
  label.font = font_;
  label.text = Text();
  label.code_page = string_codepage(text_);
  label.margin_width = 8;
  if (dark_caption_) {
    label.text_color = &kDarkCaptionText;
    label.background_color = &kDarkCaptionBackground;
  } else {
    label.text_color = &colors::kWindowText;
    label.background_color = &colors::kLabelBackground;
  }
  const IDC_SizePair size = label.GetSize();
  const int32_t width = client.right - client.left;
  int32_t left;
  if (bar_flags_ & kBarCaptionLeft) {
    left = 10;
  } else if (bar_flags_ & kBarCaptionRight) {
    left = width - 10 - size.width;
  } else {
    left = (width - size.width) / 2;
  }
  // Keeps 10 pixels free at both ends. In a bar 100 wide, a centred text of 40 spans 30 to 69; a
  // text of 150 would start at -25, so it is moved to 10 and ends at 89.
  left = std::max<int32_t>(left, 10);
  const int32_t right = std::min<int32_t>(left + size.width - 1, width - 11);
  label.Draw({left, top, right, bottom});
}

void IDC_Win32BarWinGui::Paint(HDC dc) {
  RECT client;
  GetClientRect(hwnd_, &client);
  const bool vertical = Vertical();
  if (kind_ == kBarSizer) {
    if (bar_flags_ & kBarEtched) {
      COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
      COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
      // The shades change places while the bar is dragged, which is why StartDrag and EndDrag
      // invalidate it.
      if (pressed_) std::swap(dark, light);
      // The light box below includes its right and bottom coordinates, so three pixels stay free
      // on each side: in a client 20 wide it runs from 3 to 16.
      RECT r{client.left + 3, client.top + 3, client.right - 4, client.bottom - 4};
      IDC_PenScope first(dc, dark);
      if (vertical) {
        Line(dc, r.left, r.top, r.right, r.top);
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
      } else {
        Line(dc, r.left, r.top, r.left, r.bottom);
        Line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
      }
      IDC_PenScope second(dc, light);
      MoveToEx(dc, r.left, r.top, nullptr);
      LineTo(dc, r.right, r.top);
      LineTo(dc, r.right, r.bottom);
      LineTo(dc, r.left, r.bottom);
      LineTo(dc, r.left, r.top);
    } else {
      PaintCaption(dc, client, client.top + 1, client.bottom - 3);
    }
    return;
  }
  // Any other kind shows just the class background.
  if (kind_ != kBarSeparator) return;
  IDC_PenScope pen(dc, colors::kBarSeparator.ToColorRef());
  if (vertical) {
    // A horizontal line across; with a caption, across its lowest quarter.
    const bool caption = Text()[0] != '\0';
    const int32_t height = client.bottom - client.top;
    // The line is two pixels thick. In a height of 16 it takes rows 7 and 8 without a caption, and
    // rows 13 and 14 below one.
    const int32_t y = caption ? client.bottom - height / 8 - 1 : client.top + height / 2 - 1;
    Line(dc, client.left, y, client.right, y);
    Line(dc, client.left, y + 1, client.right, y + 1);
    if (caption) PaintCaption(dc, client, client.top + 1, client.bottom - 3);
    return;
  }
  // With a top or bottom line the upright moves from the middle to the left edge, where it meets
  // that line in a corner. Otherwise it is centred: in a width of 10 it takes columns 4 and 5.
  const bool at_edge = (bar_flags_ & (kBarLineTop | kBarLineBottom)) != 0;
  const int32_t x = at_edge ? client.left : client.left + (client.right - client.left) / 2 - 1;
  Line(dc, x, client.top, x, client.bottom);
  Line(dc, x + 1, client.top, x + 1, client.bottom);
  if (bar_flags_ & kBarLineTop) Line(dc, client.left, client.top, client.right, client.top);
  if (bar_flags_ & kBarLineBottom) {
    Line(dc, client.left, client.bottom - 1, client.right, client.bottom - 1);
  }
}

LRESULT CALLBACK IDC_Win32BarWinGui::WindowProc(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    auto* bar = reinterpret_cast<IDC_Win32BarWinGui*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages that arrive before the element is attached, or for a window that is not its current
    // one, get default handling.
    if (bar == nullptr || bar->hwnd_ != window) return DefWindowProcA(window, message, wparam, lparam);
    // The casts keep the sign: under capture the pointer can be left of or above the bar, and -5
    // arrives as 65531 in the low word.
    const POINT point{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        bar->Paint(dc);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (bar->kind_ == kBarSizer) {
          SetCursor(LoadCursorA(nullptr, bar->Vertical() ? IDC_SIZENS : IDC_SIZEWE));
        }
        return bar->on_move_(bar, window, message, wparam, point);
      case WM_LBUTTONDOWN: {
        POINT screen = point;
        ClientToScreen(window, &screen);
        // Noted before the drag starts, so a move message at the very spot of the press is ignored
        // by DragMove.
        g_drag.last_screen = screen;
        if (bar->kind_ == kBarSizer) bar->StartDrag(point);
        return 0;
      }
      case WM_LBUTTONUP:
        return bar->on_up_(bar, window, message, wparam, point);
      case WM_LBUTTONDBLCLK:
        return bar->on_double_click_(bar, window, message, wparam, point);
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        return bar->on_right_(bar, window, message, wparam, point);
      default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
  });
}

// ---------------------------------------------------------------------------
// Progress window

struct IDC_Win32ProcWinGui::ProgressRecord final : IDC_DefaultPoolObject,
                                                   intui_msg::IDC_GuiSignature {
  explicit ProgressRecord(IDC_Win32ProcWinGui* owner_in) : owner(owner_in) {}
  // Turns all the changes since the last call into one repaint; SetProgress sets the dirty mark
  // and this clears it. The caller's flag is answered unchanged, or 0 when there is none.
  uint8_t Sync(uint8_t* flag) override {
    if (dirty) {
      dirty = 0;
      if (owner->hwnd_ != nullptr) InvalidateRect(owner->hwnd_, nullptr, FALSE);
    }
    return flag != nullptr ? *flag : 0;
  }

  IDC_Win32ProcWinGui* owner;
  IDC_TimerRef timer;
  float value = 0.0f;
  double interval = kProgressInterval;
  uint8_t dirty = 0;
};

IDC_Win32ProcWinGui::IDC_Win32ProcWinGui(IDC_GuiInterface* parent) : text_("") {
  record_ = new ProgressRecord(this);
  font_ = FontPlain()->GetFont();
  // Joined last, so that whatever the parent asks of its new child finds the record and the font
  // in place.
  if (parent != nullptr) parent->AddChild(this);
}

IDC_Win32ProcWinGui::~IDC_Win32ProcWinGui() {
  // The handle goes first: releasing the last reference stops the timer, which was started with
  // the record deleted next.
  if (record_ != nullptr) record_->timer.Reset();
  delete record_;
  record_ = nullptr;
}

double IDC_Win32ProcWinGui::Value() const { return record_ != nullptr ? record_->value : 0.0; }

bool IDC_Win32ProcWinGui::TimerRunning() const {
  return record_ != nullptr && static_cast<bool>(record_->timer);
}

// Only stores the text; nothing is repainted or laid out here, so it shows with the next paint.
void IDC_Win32ProcWinGui::SetText(const char* text) { text_.Set(text != nullptr ? text : ""); }

bool IDC_Win32ProcWinGui::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Null keeps the previous font. The new one is used from the next measuring or painting on.
    if (font != nullptr) font_ = font->GetFont();
    return true;
  });
}

// Builds the text for the current value, with the percentage rounded: 0.456 gives 46. The answer
// points into display_, which the next call rewrites.
const char* IDC_Win32ProcWinGui::DisplayText() {
  const int percent = static_cast<int>(Value() * 100.0 + 0.5);
  const char* text = string_text(text_);
  if (progress_flags_ & kProgressPercent) {
    if (text != nullptr && text[0] != '\0') {
      display_.Format("%s %d %%", text, percent);
    } else {
      display_.Format("%d %%", percent);
    }
  } else if ((progress_flags_ & kProgressFormat) && text != nullptr) {
    // The text itself is the format and gets one int, so it may hold at most one conversion, and
    // that one must take an int. kProgressPercent takes precedence over this flag.
    display_.Format(text, percent);
  } else {
    display_.Set(text != nullptr ? text : "");
  }
  return string_text(display_);
}

IDC_SizePair IDC_Win32ProcWinGui::MeasureText(int32_t mode) {
  const int32_t frame = (kind_ == 1 || kind_ == 2) ? 4 : 0;
  // Measures the text as it reads at the current value, so the size can change with the progress:
  // "100 %" needs more room than "9 %".
  return MeasureCaption(hwnd_, font_, DisplayText(), static_cast<int32_t>(string_codepage(text_)),
                        limits_, limit_flags_, mode,
                        {extra_width_ + frame, extra_height_ + frame});
}

bool IDC_Win32ProcWinGui::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureText(kMeasureMin);
    return true;
  });
}

bool IDC_Win32ProcWinGui::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureText(kMeasurePref);
    return true;
  });
}

bool IDC_Win32ProcWinGui::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureText(kMeasureMax);
    return true;
  });
}

HWND IDC_Win32ProcWinGui::CreateNativeWindow(HWND parent) {
  if (!RegisterToolkitClass(ProgressWindowClass(), &WindowProc, 0, LoadCursorA(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) {
    return nullptr;
  }
  HWND window =
      CreateToolkitChild(ProgressWindowClass(), WS_CHILD | WS_CLIPSIBLINGS, parent, this, font_);
  if (window == nullptr) return nullptr;
  hwnd_ = window;
  if (WindowShouldShow()) ShowWindow(window, SW_SHOW);
  return window;
}

void IDC_Win32ProcWinGui::SetProgress(double value, bool repaint) {
  if (record_ == nullptr) return;
  // Written as a negated test so that a value that is not a number also becomes 0.
  if (!(value > 0.0)) value = 0.0;
  if (value > 1.0) value = 1.0;
  // Compared in the stored precision; a double such as 0.1 would otherwise differ from its stored
  // float and look like a change on every call.
  const float stored = static_cast<float>(value);
  if (stored == record_->value) return;
  // With a percentage in the text, changes below a tenth of a percent are stored but not painted:
  // 0.5001 and 0.5004 both give 500, while 0.5006 gives 501.
  const int before = static_cast<int>(record_->value * 1000.0 + 0.5);
  record_->value = stored;
  const int now = static_cast<int>(value * 1000.0 + 0.5);
  if ((before == now && (progress_flags_ & (kProgressFormat | kProgressPercent))) || !repaint) {
    return;
  }
  if (hwnd_ == nullptr) return;
  if (progress_flags_ & kProgressDeferred) {
    record_->dirty = 1;
    // Started by the first deferred change that has a window to repaint, then kept for later ones;
    // until the timer calls Sync, further changes only renew the mark.
    if (!record_->timer) StartGuiTimer(&record_->timer, this, record_, record_->interval);
    return;
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void IDC_Win32ProcWinGui::Paint(HDC dc) {
  RECT client;
  GetClientRect(hwnd_, &client);
  const double value = Value();
  // Filling from the end swaps both the share and the brushes. At 0.25 in a width of 200, the fill
  // normally covers 0 to 50; with the flag the split is at 150 and the fill covers 150 to 200.
  const double share = (progress_flags_ & kProgressFromEnd) ? 1.0 - value : value;
  // Win32 accepts a system colour index plus one in place of a brush handle; there is nothing to
  // free.
  HBRUSH done = reinterpret_cast<HBRUSH>(COLOR_ACTIVECAPTION + 1);
  HBRUSH rest = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  if (progress_flags_ & kProgressFromEnd) std::swap(done, rest);
  RECT first = client, second = client;
  if (progress_flags_ & kProgressVertical) {
    // A vertical display fills from the top downwards, or from the bottom upwards with
    // kProgressFromEnd. FillRect leaves out the bottom and right edges, so the two parts meet
    // without overlapping.
    const LONG split = client.top + static_cast<LONG>((client.bottom - client.top) * share);
    first.bottom = split;
    second.top = split;
  } else {
    const LONG split = client.left + static_cast<LONG>((client.right - client.left) * share);
    first.right = split;
    second.left = split;
  }
  FillRect(dc, &first, done);
  FillRect(dc, &second, rest);
  label_.dc = dc;
  label_.window = hwnd_;
  label_.font = font_;
  label_.text = DisplayText();
  label_.code_page = string_codepage(text_);
  label_.margin_width = extra_width_;
  label_.margin_height = extra_height_;
  // The text is drawn without a background, so both fills stay visible behind it.
  label_.transparent = 1;
  label_.background_color = nullptr;
  label_.placement = kLabelCentre;
  // The text is centred, so the fill reaches its middle at 0.5; from there on the whole text
  // changes colour.
  label_.text_color = value >= 0.5 ? &kProgressTextOnFill : nullptr;
  label_.Draw({client.left, client.top, client.right - 1, client.bottom - 1});
  // The label outlives this call but the device context does not, as EndPaint releases it.
  label_.dc = nullptr;
}

LRESULT CALLBACK IDC_Win32ProcWinGui::WindowProc(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    auto* self = reinterpret_cast<IDC_Win32ProcWinGui*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr || self->hwnd_ != window) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        self->Paint(dc);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_ERASEBKGND:
        // Reports the background as erased: Paint covers the whole client area, and erasing first
        // would make each progress step flicker.
        return 1;
      default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
  });
}

}  // namespace intui_gui
