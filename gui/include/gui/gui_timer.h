// Repeating timers of a gadget's window: what the setup's gadgets, the
// panels and the canvas start for their periodic work.
#ifndef GUI_GUI_TIMER_H_
#define GUI_GUI_TIMER_H_

#include <cstdint>

#include "gui/events.h"
#include "gui/gui_interface.h"
#include "gui/timer_queue.h"

namespace intui_gui {

// Adds a repeating timer of `interval` seconds to list 2 of the gadget's
// timer queue; the listener's Sync runs on every firing. The counted handle
// comes back in `result` (empty when the gadget has no queue); releasing it
// stops the timer.
IDC_TimerRef* StartGuiTimer(IDC_TimerRef* result, IDC_GuiInterface* gadget,
                            intui_msg::IDC_GuiSignature* listener, double interval,
                            int32_t unused = 0);

}  // namespace intui_gui

#endif  // GUI_GUI_TIMER_H_
