/*
 * WindowProc binds a native window to its element at WM_NCCREATE and passes later messages to
 * Dispatch, which finds the handler in kMessageMap and calls the default procedure when the
 * handler gives no answer. Handlers keep their state in the window record and forward control
 * messages to the element behind the control's handle. An element reports its result through
 * SetMessageResult and GetMessageResult, so the result is reset before such a call. Where a
 * callback may destroy the window or element, a live token decides whether either may still be
 * touched.
 */
#include "gui/window.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>

#include "gui/module.h"
#include "window_record.h"
#include "base/export_boundary.h"

// The message map of every top-level window: one handler per message. A
// handler answers the message's result, or nothing to leave the message to
// the system's default procedure.

namespace intui_gui {

using MessageAnswer = std::optional<LRESULT>;

// Handlers read w.record_ without a check because WindowProc sends a window that has no record to
// the default procedure. An empty answer and 0 are different: 0 ends the message, an empty answer
// lets the system act on it too.
struct IDC_WindowMessageMap {
  using Handler = MessageAnswer (*)(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                    LPARAM lparam);

  static MessageAnswer Handle(IDC_NativeWindow& w, UINT message, WPARAM wparam, LPARAM lparam);

  static MessageAnswer OnCreate(IDC_NativeWindow& w, UINT, WPARAM, LPARAM) {
    // The newest palette is the one whose number equals the counter. If palette A got 5 and B then
    // got 6, A losing the activation compares 5 with 6 and stays open.
    if (IsPaletteKind(w.record_->kind)) w.record_->popup_sequence = ++g_popup_counter;
    return std::nullopt;
  }

  // A palette closes when another window takes the activation, unless a
  // newer palette opened since or the palette is disabled under a modal loop.
  static MessageAnswer OnNcActivate(IDC_NativeWindow& w, UINT, WPARAM wparam, LPARAM) {
    IDC_WindowRecord* r = w.record_;
    if (wparam == FALSE && IsPaletteKind(r->kind) && r->popup_sequence == g_popup_counter &&
        IsWindowEnabled(w.hwnd_)) {
      // The close is posted rather than sent, so the activation change completes before OnClose
      // runs.
      PostMessageA(w.hwnd_, WM_CLOSE, 0, 0);
    }
    return std::nullopt;
  }

  static MessageAnswer OnSize(IDC_NativeWindow& w, UINT, WPARAM wparam, LPARAM lparam) {
    IDC_WindowRecord* r = w.record_;
    if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) {
      // RunLoop reads this flag and fires no timer lists while the window is minimized.
      r->minimized = false;
      const int16_t width = static_cast<int16_t>(LOWORD(lparam));
      const int16_t height = static_cast<int16_t>(HIWORD(lparam));
      // Empty sizes and repeats are dropped: two messages of 640 by 480 in a row call OnResize
      // once. The size is stored before the call, so a nested WM_SIZE with the same size does not
      // resize again.
      if (width != 0 && height != 0 &&
          (width != r->last_client_width || height != r->last_client_height)) {
        r->last_client_width = width;
        r->last_client_height = height;
        const IDC_SizePair client{width, height};
        w.OnResize(&client);
      }
    } else if (wparam == SIZE_MINIMIZED) {
      r->minimized = true;
    }
    return 0;
  }

  // The window's focus list takes part in key routing only while the window
  // is the active one.
  static MessageAnswer OnActivate(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                  LPARAM lparam) {
    IDC_WindowRecord* r = w.record_;
    if (r->key_handlers && r->focus_list) {
      if (LOWORD(wparam) == WA_ACTIVE || LOWORD(wparam) == WA_CLICKACTIVE) {
        // Activation can be announced twice without a deactivation between, so the flag keeps the
        // list from being added a second time. Removal clears it, which lets the next activation
        // add the list again.
        if (!r->focus_list_registered) {
          r->key_handlers->Add(r->focus_list.Get());
          r->focus_list_registered = true;
        }
      } else if (r->focus_list_registered) {
        r->key_handlers->Remove(r->focus_list.Get());
        r->focus_list_registered = false;
      }
    }
    // The element hears of the activation after the key handlers have been updated. Its claim ends
    // the message; otherwise the default procedure still sets the focus.
    if (w.HandleMessage(w.hwnd_, message, wparam, lparam)) return 1;
    return std::nullopt;
  }

  static MessageAnswer OnEnable(IDC_NativeWindow& w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (w.record_->timer_queue != nullptr) w.record_->enabled_mirror = wparam != FALSE;
    // The element's answer is ignored here, and the default procedure runs in either case.
    w.HandleMessage(w.hwnd_, message, wparam, lparam);
    return std::nullopt;
  }

  static MessageAnswer OnClose(IDC_NativeWindow& w, UINT, WPARAM, LPARAM) {
    IDC_WindowMessage record{-1, &w, 0};
    w.OnCloseRequest(&record);
    // Answering 0 keeps the default procedure from destroying the window, so OnCloseRequest alone
    // decides what the request leads to.
    return 0;
  }

  static MessageAnswer OnEndSessionMessage(IDC_NativeWindow& w, UINT, WPARAM wparam, LPARAM) {
    // WM_ENDSESSION also arrives when the session end was called off; wparam is nonzero only if
    // the session really ends.
    if (wparam) {
      IDC_WindowMessage record{-1, &w, 0};
      w.OnEndSession(&record);
    }
    return 0;
  }

  static MessageAnswer OnTimerMessage(IDC_NativeWindow& w, UINT, WPARAM, LPARAM) {
    IDC_WindowMessage record{-1, &w, 0};
    w.OnTimer(&record);
    return 0;
  }

  static MessageAnswer OnEraseBackground(IDC_NativeWindow& w, UINT, WPARAM wparam, LPARAM) {
    RECT rect;
    GetClientRect(w.hwnd_, &rect);
    FillRect(reinterpret_cast<HDC>(wparam), &rect, WindowBackgroundBrush());
    // A nonzero answer tells the system that the background is already erased.
    return 1;
  }

  // The element's size limits are client sizes; the system tracks frames.
  static MessageAnswer OnGetMinMaxInfo(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                       LPARAM lparam) {
    IDC_WindowRecord* r = w.record_;
    HWND window = w.hwnd_;
    // The default procedure runs first, and its limits are then only narrowed: the maximum can
    // shrink and the minimum can grow.
    DefWindowProcAW(window, message, wparam, lparam);
    auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
    const int frame_width = 2 * GetSystemMetrics(SM_CXFRAME);
    int frame_height = 2 * GetSystemMetrics(SM_CYFRAME);
    if (::GetMenu(window) != nullptr) frame_height += GetSystemMetrics(SM_CYMENU);
    if (!IsPaletteKind(r->kind)) frame_height += GetSystemMetrics(SM_CYCAPTION);
    // With a frame metric of 4 and max_size.width 800, the limit is 2 * 4 + 800 = 808, unless the
    // system's own maximum is smaller. A min_size.width of 200 likewise gives at least 208.
    info->ptMaxTrackSize.x = std::min<LONG>(info->ptMaxTrackSize.x, frame_width + r->max_size.width);
    info->ptMaxTrackSize.y = std::min<LONG>(info->ptMaxTrackSize.y, frame_height + r->max_size.height);
    info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, frame_width + r->min_size.width);
    info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, frame_height + r->min_size.height);
    return 0;
  }

  static MessageAnswer OnSetCursor(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
    // For WM_SETCURSOR wparam is the window under the cursor, which may be a child control. The
    // answer 1 stops the default procedure from setting another cursor.
    IDC_NativeGadget* element = ToolkitElementOf(reinterpret_cast<HWND>(wparam));
    if (element != nullptr && element->HandleMessage(w.hwnd_, message, wparam, lparam)) return 1;
    return std::nullopt;
  }

  static MessageAnswer OnInitMenu(IDC_NativeWindow& w, UINT, WPARAM, LPARAM) {
    // Runs before a menu is shown; OnExitMenuLoop calls the matching Finish when the menu loop
    // ends.
    w.record_->menu_bar.Map()->Prepare();
    return std::nullopt;
  }

  static MessageAnswer OnExitMenuLoop(IDC_NativeWindow& w, UINT, WPARAM, LPARAM) {
    w.record_->menu_bar.Map()->Finish();
    return std::nullopt;
  }

  static MessageAnswer OnMenuSelect(IDC_NativeWindow& w, UINT, WPARAM wparam, LPARAM lparam) {
    IDC_WindowRecord* r = w.record_;
    const auto id = static_cast<uint16_t>(LOWORD(wparam));
    // For a submenu the low word is a position and not a command identifier, so it must not be
    // looked up. The closing message has all flag bits set and is left out by the same test.
    if (!(HIWORD(wparam) & MF_POPUP)) {
      const char* status = r->menu_bar.Map()->LookupStatus(id, reinterpret_cast<HMENU>(lparam));
      r->services.ShowStatus(reinterpret_cast<int64_t>(status), 0, 0);
    }
    return std::nullopt;
  }

  // Owner-drawn controls name themselves by their identifier.
  static MessageAnswer OwnerDrawnControl(IDC_NativeWindow& w, HWND control, UINT message,
                                         WPARAM wparam, LPARAM lparam) {
    IDC_NativeGadget* element = ToolkitElementOf(control);
    if (element != nullptr && element->HandleMessage(w.hwnd_, message, wparam, lparam)) return 0;
    return std::nullopt;
  }

  static MessageAnswer OnDrawItem(IDC_NativeWindow& w, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
    // The type must be tested first: for a menu item hwndItem holds the menu's handle and cannot
    // be used to find an element.
    if (item->CtlType == ODT_MENU) {
      if (w.record_->menu_bar.Map()->DrawItem(item)) return TRUE;
      return std::nullopt;
    }
    return OwnerDrawnControl(w, item->hwndItem, message, wparam, lparam);
  }

  static MessageAnswer OnMeasureItem(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
    if (item->CtlType == ODT_MENU) {
      if (w.record_->menu_bar.Map()->MeasureItem(w.hwnd_, item)) return TRUE;
      return std::nullopt;
    }
    // The measuring structure carries no window handle, so the control is found from its
    // identifier among the window's children.
    HWND control = GetDlgItem(w.hwnd_, static_cast<int>(item->CtlID));
    return OwnerDrawnControl(w, control, message, wparam, lparam);
  }

  // WM_COMMAND, WM_HSCROLL and WM_VSCROLL: a control's message goes to its
  // element under a layout hold; a command without a control is the menu's.
  static MessageAnswer OnControlMessage(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                        LPARAM lparam) {
    HWND control = reinterpret_cast<HWND>(lparam);
    const T_LiveToken window_alive(&w);
    if (control == nullptr) {
      w.SetMessageResult(0);
      // A high word of 0 marks a menu choice; an accelerator has 1 and does not reach
      // SelectCommand. Scroll messages without a control come from the window's own scroll bars
      // and just answer the reset result.
      if (message == WM_COMMAND && HIWORD(wparam) == 0) {
        w.record_->menu_bar.Map()->SelectCommand(static_cast<uint16_t>(LOWORD(wparam)));
        if (!window_alive) return 0;
      }
      return static_cast<LRESULT>(w.GetMessageResult());
    }
    IDC_NativeGadget* element = ToolkitElementOf(control);
    if (element == nullptr) return std::nullopt;
    const T_LiveToken element_alive(element);
    // Each path below that leaves the window alive must reach ReleaseLayout, also when the element
    // has gone. Only a destroyed window skips it.
    w.HoldLayout();
    element->SetMessageResult(0);
    LRESULT answer = 0;
    bool handled = element->HandleMessage(w.hwnd_, message, wparam, lparam);
    if (!window_alive) return 0;
    // The element's result is used for WM_COMMAND alone; a handled scroll message answers 0.
    if (handled && message == WM_COMMAND && element_alive) {
      answer = static_cast<LRESULT>(element->GetMessageResult());
    }
    w.ReleaseLayout();
    if (handled) return answer;
    return std::nullopt;
  }

  static MessageAnswer OnNotify(IDC_NativeWindow& w, UINT message, WPARAM wparam, LPARAM lparam) {
    IDC_WindowRecord* r = w.record_;
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    if (header->code == TTN_GETDISPINFOW || header->code == TTN_GETDISPINFOA) {
      // The tool's identifier is read as the control's window handle, which leads to the element
      // that owns the text.
      IDC_NativeGadget* element = ToolkitElementOf(reinterpret_cast<HWND>(header->idFrom));
      // `text` may refer to this string, so it has to live until the text has been copied.
      const T_String none("");
      const T_String& text = element != nullptr ? element->GetTooltipText() : none;
      const char* bytes = string_text(text) != nullptr ? string_text(text) : "";
      if (header->code == TTN_GETDISPINFOW) {
        // The tooltip control reads the pointer after this handler returns, so the text is kept in
        // the record instead of a local. The next request in the same width replaces it.
        r->tooltip_wide.AssignText(bytes, string_codepage(text));
        reinterpret_cast<NMTTDISPINFOW*>(lparam)->lpszText = wstring_text(r->tooltip_wide);
      } else {
        // The narrow buffer keeps the text's code page with it.
        r->tooltip_text.Set(bytes);
        string_store_codepage(r->tooltip_text, string_codepage(text));
        reinterpret_cast<NMTTDISPINFOA*>(lparam)->lpszText = string_text(r->tooltip_text);
      }
      return 0;
    }
    IDC_NativeGadget* element = ToolkitElementOf(header->hwndFrom);
    if (element == nullptr) return std::nullopt;
    const T_LiveToken window_alive(&w);
    const T_LiveToken element_alive(element);
    w.HoldLayout();
    element->SetMessageResult(0);
    const bool handled = element->HandleNotify(w.hwnd_, message, wparam, header);
    if (!window_alive) return 0;
    // Unlike in OnControlMessage, the element's result is passed on for every notification code,
    // since many notifications use the returned value. An element that has gone answers 0.
    const LRESULT answer = element_alive ? static_cast<LRESULT>(element->GetMessageResult()) : 0;
    w.ReleaseLayout();
    if (handled) return answer;
    return std::nullopt;
  }

  // Offers a message to the element of the control named by `control`.
  static MessageAnswer AskElement(IDC_NativeWindow& w, HWND control, UINT message, WPARAM wparam,
                                  LPARAM lparam) {
    // Handled gives the element's result and not handled gives no answer. If the element died in
    // the call the answer is 0, so the default procedure is not asked about its control.
    IDC_NativeGadget* element = ToolkitElementOf(control);
    if (element != nullptr) {
      const T_LiveToken alive(element);
      element->SetMessageResult(0);
      if (element->HandleMessage(w.hwnd_, message, wparam, lparam)) {
        return alive ? static_cast<LRESULT>(element->GetMessageResult()) : 0;
      }
      if (!alive) return 0;
    }
    return std::nullopt;
  }

  static MessageAnswer OnContextMenu(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
    return AskElement(w, reinterpret_cast<HWND>(wparam), message, wparam, lparam);
  }

  static LRESULT PaintControl(WPARAM wparam, HBRUSH background) {
    HDC dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, colors::kWindowText.ToColorRef());
    SetBkColor(dc, colors::kWindowBackground.ToColorRef());
    SetBkMode(dc, OPAQUE);
    // The system paints the control's background with the returned brush and does not free it, so
    // the brush must stay valid after the call.
    return reinterpret_cast<LRESULT>(background);
  }

  // A coloured static answers for itself; any other takes the dialog colours.
  static MessageAnswer OnColorStatic(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
    MessageAnswer own = AskElement(w, reinterpret_cast<HWND>(lparam), message, wparam, lparam);
    // A static that handles the message must have put a brush handle in its message result,
    // because that value goes back to the system as the brush.
    if (own) return own;
    return PaintControl(wparam, WindowBackgroundBrush());
  }

  // WM_CTLCOLORMSGBOX, WM_CTLCOLORBTN and WM_CTLCOLORDLG.
  static MessageAnswer OnColorDialog(IDC_NativeWindow&, UINT, WPARAM wparam, LPARAM) {
    return PaintControl(wparam, WindowBackgroundBrush());
  }

  // WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX and WM_CTLCOLORSCROLLBAR.
  static MessageAnswer OnColorEdit(IDC_NativeWindow&, UINT, WPARAM wparam, LPARAM) {
    return PaintControl(wparam, EditBackgroundBrush());
  }

  // Mouse messages reach the tooltip control, which shows and hides tips.
  static MessageAnswer OnMouse(IDC_NativeWindow& w, UINT message, WPARAM wparam, LPARAM lparam) {
    IDC_WindowRecord* r = w.record_;
    if (r->tooltip != nullptr) {
      // TTM_RELAYEVENT takes a whole MSG, while the procedure receives only its parts, so one is
      // rebuilt. The point is in screen coordinates and therefore comes from the cursor instead of
      // lparam, which is relative to the client area. SendMessageA returns after the tooltip is
      // done, so a local is enough.
      MSG relay{w.hwnd_, message, wparam, lparam, static_cast<DWORD>(GetMessageTime()), {}};
      GetCursorPos(&relay.pt);
      SendMessageA(r->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
    }
    return std::nullopt;
  }

  static MessageAnswer OnCharMessage(IDC_NativeWindow& w, UINT, WPARAM wparam, LPARAM) {
    IDC_WindowRecord* r = w.record_;
    intui_msg::IDC_InputEvent* event = r->event.Get();
    if (event != nullptr && r->key_handlers && r->message) {
      // A Unicode window receives UTF-16 units and any other window receives code page bytes, so
      // the event needs the matching setter.
      if (IsWindowUnicode(w.hwnd_)) {
        event->SetWideChar(static_cast<int32_t>(wparam));
      } else {
        event->SetChar(static_cast<int32_t>(wparam));
      }
      event->SetTarget(reinterpret_cast<uint64_t>(w.hwnd_));
      event->ClearPreDispatch();
      // Only an answer above 0 takes the character; with 0 or less it goes on to OnChar.
      if (r->key_handlers->HandleEvent(r->message.Get()) > 0) return 1;
    }
    const T_LiveToken alive(&w);
    w.HoldLayout();
    // The third field carries the character here; the close, end-of-session and timer records
    // leave it 0.
    IDC_WindowMessage record{-1, &w, static_cast<int32_t>(wparam)};
    const bool taken = w.OnChar(&record);
    if (!alive) return 0;
    w.ReleaseLayout();
    if (taken) return 0;
    return std::nullopt;
  }

  // The application's own messages go to the window element.
  static MessageAnswer OnUserMessage(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
    const T_LiveToken alive(&w);
    w.SetMessageResult(0);
    if (w.HandleMessage(w.hwnd_, message, wparam, lparam)) {
      // The result is read only while the window lives. A handled message whose callback destroyed
      // the window answers 0.
      return alive ? static_cast<LRESULT>(w.GetMessageResult()) : 0;
    }
    if (!alive) return 0;
    return std::nullopt;
  }
};

namespace {

struct MessageEntry {
  UINT message;
  IDC_WindowMessageMap::Handler handler;
};

using Map = IDC_WindowMessageMap;
// Handle takes the first entry that matches, so a second entry for the same message would not be
// reached. One handler may serve several messages, as OnControlMessage does, and then tells them
// apart by its `message` argument.
constexpr MessageEntry kMessageMap[] = {
    {WM_CREATE, Map::OnCreate},
    {WM_NCACTIVATE, Map::OnNcActivate},
    {WM_SIZE, Map::OnSize},
    {WM_ACTIVATE, Map::OnActivate},
    {WM_ENABLE, Map::OnEnable},
    {WM_CLOSE, Map::OnClose},
    {WM_ENDSESSION, Map::OnEndSessionMessage},
    {WM_TIMER, Map::OnTimerMessage},
    {WM_ERASEBKGND, Map::OnEraseBackground},
    {WM_GETMINMAXINFO, Map::OnGetMinMaxInfo},
    {WM_SETCURSOR, Map::OnSetCursor},
    {WM_INITMENU, Map::OnInitMenu},
    {WM_EXITMENULOOP, Map::OnExitMenuLoop},
    {WM_MENUSELECT, Map::OnMenuSelect},
    {WM_DRAWITEM, Map::OnDrawItem},
    {WM_MEASUREITEM, Map::OnMeasureItem},
    {WM_COMMAND, Map::OnControlMessage},
    {WM_HSCROLL, Map::OnControlMessage},
    {WM_VSCROLL, Map::OnControlMessage},
    {WM_NOTIFY, Map::OnNotify},
    {WM_CONTEXTMENU, Map::OnContextMenu},
    {WM_CTLCOLORSTATIC, Map::OnColorStatic},
    {WM_CTLCOLORMSGBOX, Map::OnColorDialog},
    {WM_CTLCOLORBTN, Map::OnColorDialog},
    {WM_CTLCOLORDLG, Map::OnColorDialog},
    {WM_CTLCOLOREDIT, Map::OnColorEdit},
    {WM_CTLCOLORLISTBOX, Map::OnColorEdit},
    {WM_CTLCOLORSCROLLBAR, Map::OnColorEdit},
    {WM_MOUSEMOVE, Map::OnMouse},
    {WM_LBUTTONDOWN, Map::OnMouse},
    {WM_LBUTTONUP, Map::OnMouse},
    {WM_RBUTTONDOWN, Map::OnMouse},
    {WM_RBUTTONUP, Map::OnMouse},
    {WM_CHAR, Map::OnCharMessage},
};

// The last message of the range the application's own messages use.
constexpr UINT kLastUserMessage = 0x83FF;

}  // namespace

MessageAnswer IDC_WindowMessageMap::Handle(IDC_NativeWindow& w, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  for (const MessageEntry& entry : kMessageMap) {
    if (entry.message == message) return entry.handler(w, message, wparam, lparam);
  }
  // The range starts at WM_USER, 0x0400, and includes the first part of the WM_APP range: 0x8001
  // goes to the element. Registered messages start at 0xC000, so they fall through to the default
  // procedure.
  if (message >= WM_USER && message <= kLastUserMessage) {
    return OnUserMessage(w, message, wparam, lparam);
  }
  return std::nullopt;
}

LRESULT IDC_NativeWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    if (message == WM_NCCREATE) {
      // Named before CreateWindowEx returns, so that the creation's own
      // messages (WM_CREATE, WM_GETMINMAXINFO) reach the element.
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
      // lpCreateParams is an untyped pointer, so the creator must pass exactly an IDC_NativeGadget
      // pointer. The cast back to any other type would not adjust the address, and the
      // dynamic_cast after it depends on a correct one.
      auto* element = static_cast<IDC_NativeGadget*>(create->lpCreateParams);
      auto* self = dynamic_cast<IDC_NativeWindow*>(element);
      if (self != nullptr) self->AdoptWindow(window);
    }
    // The lookup is repeated for every message, WM_NCCREATE included, so a window adopted just
    // above is already found here.
    auto* self = dynamic_cast<IDC_NativeWindow*>(ToolkitElementOf(window));
    if (self == nullptr || self->record_ == nullptr) {
      return DefWindowProcAW(window, message, wparam, lparam);
    }
    return self->Dispatch(message, wparam, lparam);
  });
}

LRESULT IDC_NativeWindow::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  // A handler whose callback ended this window leaves nothing to read, and
  // the system's procedure is not asked about a window being destroyed.
  const T_LiveToken alive(this);
  // The handle is copied before the handler runs, so the default procedure gets the window the
  // message was sent to even if the handler changes hwnd_.
  const HWND window = hwnd_;
  const MessageAnswer answer = IDC_WindowMessageMap::Handle(*this, message, wparam, lparam);
  if (!alive) return 0;
  return answer ? *answer : DefWindowProcAW(window, message, wparam, lparam);
}

}  // namespace intui_gui
