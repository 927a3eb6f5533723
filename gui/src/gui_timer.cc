/*
 * Starts a timer on the queue that the gadget answers with. A null gadget or a missing queue
 * resets the caller's reference and returns it, and no request is made.
 */
#include "gui/gui_timer.h"

#include "gui/child_call.h"

namespace intui_gui {

IDC_TimerRef* StartGuiTimer(IDC_TimerRef* result, IDC_GuiInterface* gadget,
                            intui_msg::IDC_GuiSignature* listener, double interval,
                            [[maybe_unused]] int32_t unused) {
  IDC_TimerQueue* queue = gadget != nullptr ? ChildCall([&] { return gadget->GetTimerQueue(); }) : nullptr;
  if (queue == nullptr) {
    result->Reset();
    return result;
  }
  const IDC_TimerRequest request{interval, listener, kTimerListTick2, 0};
  return queue->AddTimer(result, &request);
}

}  // namespace intui_gui
