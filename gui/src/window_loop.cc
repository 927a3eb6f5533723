/*
 * RunLoop drains the thread's message queue, fires the timer lists on WM_TIMER and hands a message
 * whose window has an element to RouteKeyMessage, others to plain dispatch. RouteKeyMessage offers
 * a key to the handlers for the control, then for no target, before the native dispatch, and
 * repeats both rounds afterwards if nobody took it. KeyEvent describes the key in the one event
 * kept in the window record, so each step must set target, qualifiers and code before calling the
 * handlers. Handlers and timers can destroy the window, which is why live tokens are tested before
 * members are used again.
 */
#include "gui/window.h"

#include <shellapi.h>

#include "gui/module.h"
#include "window_record.h"

// The run loop of a top-level window and the routing of key messages through
// the key handler list around the native dispatch.

namespace intui_gui {

// Function keys become 1 to 12: VK_F5 is 0x74 and VK_F1 is 0x70, so F5 gives 5. Keys outside the
// table give kKeyNone, which KeyEvent does not report as a key of its own.
int32_t KeyCodeOfVirtualKey(WPARAM key) {
  if (key >= VK_F1 && key <= VK_F12) return static_cast<int32_t>(key - VK_F1) + 1;
  switch (key) {
    case VK_LEFT: return intui_msg::kKeyLeft;
    case VK_RIGHT: return intui_msg::kKeyRight;
    case VK_UP: return intui_msg::kKeyUp;
    case VK_DOWN: return intui_msg::kKeyDown;
    case VK_HOME: return intui_msg::kKeyHome;
    case VK_END: return intui_msg::kKeyEnd;
    case VK_NEXT: return intui_msg::kKeyPageDown;
    case VK_PRIOR: return intui_msg::kKeyPageUp;
    case VK_INSERT: return intui_msg::kKeyInsert;
    case VK_DELETE: return intui_msg::kKeyDelete;
    case VK_RETURN: return intui_msg::kKeyReturn;
    case VK_ESCAPE: return intui_msg::kKeyEscape;
    case VK_BACK: return intui_msg::kKeyBackspace;
    case VK_TAB: return intui_msg::kKeyTab;
    default: return intui_msg::kKeyNone;
  }
}

// Returns the handler list's answer: above 0 means taken, 0 not taken. RouteKeyMessage also gives
// a negative answer its own path.
int32_t IDC_NativeWindow::KeyEvent(WPARAM virtual_key, LPARAM lparam, bool down) {
  IDC_WindowRecord* r = record_;
  intui_msg::IDC_InputEvent* event = r->event.Get();
  if (event == nullptr || !r->key_handlers || !r->message) return 0;
  const int32_t remembered = event->GetQualifiers();
  int32_t q = r->qualifiers & ~(intui_msg::kQualShift | intui_msg::kQualCtrl);
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) q |= intui_msg::kQualCtrl;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) q |= intui_msg::kQualShift;
  // Bit 30 tells that the key was already down, which marks auto-repeat. It is also set on every
  // key release, so it counts only together with `down`.
  if (down && (lparam & (1 << 30))) {
    q |= intui_msg::kQualRepeat;
  } else {
    q &= ~intui_msg::kQualRepeat;
  }
  if (down) {
    q &= ~intui_msg::kQualKeyUp;
  } else {
    q |= intui_msg::kQualKeyUp;
  }
  r->qualifiers = q;
  int32_t result = 0;
  const int32_t modifiers = intui_msg::kQualShift | intui_msg::kQualCtrl;
  // A change of Shift or Ctrl is reported first, as an event with code 0. Pressing F5 just after
  // Ctrl went down unseen thus calls the handlers twice: code 0 with the new qualifiers, then code
  // 5.
  if ((q & modifiers) != (remembered & modifiers)) {
    event->SetQualifiers(q);
    event->SetCode(0);
    // A key handler may end this window, and its record with the event.
    const T_LiveToken alive(this);
    const intui_msg::IDC_Ref<intui_msg::IDC_InputEvent> held(event);
    result = r->key_handlers->HandleEvent(r->message.Get());
    // With the window gone, an answer of 0 becomes 1, so the caller does not go on to offer the
    // key again.
    if (!alive) return result != 0 ? result : 1;
    // The change has been announced, so the key event that follows shows equal old and new
    // qualifiers.
    event->SetPreviousQualifiers(event->GetQualifiers());
  } else {
    event->SetPreviousQualifiers(remembered);
    event->SetQualifiers(q);
  }
  const int32_t code = KeyCodeOfVirtualKey(virtual_key);
  if (code == intui_msg::kKeyNone) return result;
  event->SetCode(code);
  return r->key_handlers->HandleEvent(r->message.Get());
}

// The phase has no effect here; the two rounds differ by the target the caller set in the event.
// System keys are handled only in this function, so the handlers see them after the dispatch and
// not before it.
int32_t IDC_NativeWindow::KeyEventAfter([[maybe_unused]] int32_t phase, MSG* message,
                                        IDC_NativeGadget* element) {
  if (element == nullptr || element->GetHwnd() == nullptr) return 0;
  switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return KeyEvent(message->wParam, message->lParam, true);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return KeyEvent(message->wParam, message->lParam, false);
    case WM_CHAR:
      if (message->wParam == 0xFFFF) return 1;
      if (element->PassCharsToWindow() && hwnd_ != nullptr) message->hwnd = hwnd_;
      return 0;
    default:
      return 0;
  }
}

// Key routing of one message of a toolkit window: the key handler list sees
// it before the native window and, when nobody took it, after.
int32_t IDC_NativeWindow::RouteKeyMessage(MSG* message, IDC_NativeGadget* element) {
  IDC_WindowRecord* r = record_;
  intui_msg::IDC_InputEvent* event = r->event.Get();
  if (event == nullptr || !r->key_handlers || !r->message) {
    DispatchLoopMessage(message);
    return 0;
  }
  event->SetPreDispatch();
  event->SetTarget(reinterpret_cast<uint64_t>(message->hwnd));
  int32_t result = 0;
  // The key handlers and the window's procedure are the caller's: the
  // element, this window and its record may go in any of them.
  const T_LiveToken alive(this);
  const T_LiveToken element_alive(element);
  const intui_msg::IDC_Ref<intui_msg::IDC_InputEvent> held(event);
  if (element->GetHwnd() != nullptr) {
    switch (message->message) {
      case WM_KEYDOWN:
        result = KeyEvent(message->wParam, message->lParam, true);
        break;
      case WM_KEYUP:
        result = KeyEvent(message->wParam, message->lParam, false);
        break;
      case WM_CHAR:
        // Backspace is not offered as a character, because its key-down already reaches the
        // handlers as kKeyBackspace.
        if (message->wParam == 0xFFFF) {
          result = 1;
        } else if (message->wParam != VK_BACK) {
          if (IsWindowUnicode(message->hwnd)) {
            event->SetWideChar(static_cast<int32_t>(message->wParam));
          } else {
            event->SetChar(static_cast<int32_t>(message->wParam));
          }
          result = r->key_handlers->HandleEvent(r->message.Get());
        }
        break;
      default:
        break;
    }
  }
  if (result > 0 || !alive) return 1;
  // A negative result skips the untargeted round and the rounds after the dispatch, but the native
  // window still gets the message.
  if (result == 0) {
    event->SetTarget(0);
    if (message->message == WM_KEYDOWN || message->message == WM_KEYUP) {
      if (KeyEvent(message->wParam, message->lParam, message->message == WM_KEYDOWN) != 0) return 1;
      if (!alive) return 1;
    } else if (message->message == WM_CHAR) {
      if (message->wParam == 0xFFFF) return 1;
      if (!element_alive) return 1;
      // Redirecting the message makes the dispatch below deliver the character to the top-level
      // window instead of the control.
      if (element->PassCharsToWindow() && hwnd_ != nullptr) message->hwnd = hwnd_;
    }
  }
  const LRESULT dispatched =
      WideWindow() ? DispatchMessageW(message) : DispatchMessageA(message);
  // A nonzero result from the window procedure counts as handled and ends the routing.
  if (!alive || result < 0 || dispatched != 0) return 0;
  // The element may have gone while its window handled the message.
  IDC_NativeGadget* after = ToolkitElementOf(message->hwnd);
  event->ClearPreDispatch();
  event->SetTarget(reinterpret_cast<uint64_t>(message->hwnd));
  const T_LiveToken after_alive(after);
  if (KeyEventAfter(2, message, after) == 0 && alive && after_alive) {
    event->SetTarget(0);
    KeyEventAfter(3, message, after);
  }
  return 0;
}

void IDC_NativeWindow::DispatchLoopMessage(MSG* message) {
  if (WideWindow()) {
    DispatchMessageW(message);
  } else {
    DispatchMessageA(message);
  }
}

// Without `wait` the loop empties the queue once and returns; with it, the loop sleeps between
// messages until *keep_running is 0 or the window ends.
int64_t IDC_NativeWindow::RunLoop(const IDC_LoopControl* control) {
  const bool wait = control != nullptr && control->wait;
  uint8_t* keep_running = control != nullptr ? control->keep_running : nullptr;
  if (!wait && hwnd_ != nullptr) UpdateWindow(hwnd_);
  bool ticked = false;
  // Every timer, idle listener and message of the loop may end this window
  // (and its queue): the loop ends with it, answering 0.
  const T_LiveToken alive(this);
  for (;;) {
    MSG message;
    // The wide read keeps typed characters outside the code page intact for
    // a wide window; the narrow one would turn them into '?'.
    while (WideWindow() ? PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)
                        : PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      IDC_TimerQueue* queue = GetTimerQueue();
      if (queue != nullptr && message.message == WM_TIMER && !record_->minimized) {
        // The first list may destroy the queue while the window lives on, so the queue has its own
        // token.
        const T_LiveToken queue_alive(queue);
        queue->FireTimers(kTimerListTick2);
        if (!alive) return 0;
        if (queue_alive) queue->FireTimers(kTimerListTick1);
        if (!alive) return 0;
        ticked = true;
      }
      // The WM_CHAR made here is posted, so it arrives as a separate message in a later pass.
      TranslateMessage(&message);
      IDC_NativeGadget* element =
          message.message == WM_TIMER ? nullptr : ToolkitElementOf(message.hwnd);
      if (element == nullptr) {
        DispatchLoopMessage(&message);
      } else if (message.message == WM_DROPFILES) {
        element->HandleMessage(message.hwnd, message.message, message.wParam, message.lParam);
        // DragFinish frees the drop handle, so it must come after the element has read it.
        DragFinish(reinterpret_cast<HDROP>(message.wParam));
      } else {
        RouteKeyMessage(&message, element);
      }
      if (!alive) return 0;
      if (keep_running != nullptr && *keep_running == 0) return 0;
    }
    if (!wait) return 0;
    const bool again = OnIdle();
    if (!alive) return 0;
    if (again) continue;
    // The idle list runs only after a timer tick and once the queue is empty, and repeats for as
    // long as it answers true.
    if (ticked) {
      IDC_TimerQueue* queue = GetTimerQueue();
      const bool more = queue != nullptr && queue->FireTimers(kTimerListIdle);
      if (!alive) return 0;
      if (more) continue;
      ticked = false;
    }
    if (keep_running != nullptr && *keep_running == 0) return 0;
    const int32_t interval = record_->timer_interval_us;
    if (interval != 0) {
      // The interval is in microseconds and the wait in milliseconds: 16000 waits at most 16 ms,
      // and a value below 1000 does not wait.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(interval / 1000), QS_ALLINPUT);
    } else {
      WaitMessage();
    }
  }
}

}  // namespace intui_gui
