// The fixed numbers of the canvas window layer, gathered so that a change of
// timing or naming is made in one place.
#ifndef CANVAS_WINDOW_SETTINGS_H_
#define CANVAS_WINDOW_SETTINGS_H_

#include <windows.h>

#include <cstdint>

namespace canvas_ns {

// The control id of every canvas window; windows pass messages of child
// controls with ids of 999 and above to their parents.
constexpr int kCanvasWindowId = 999;
// The Win32 timer that drives a scroll window's own timer queue.
constexpr UINT_PTR kScrollTimerId = 991;
constexpr UINT kScrollTimerPeriodMs = 50;
// Border that frame kinds 1 and 2 reserve on every side of the box.
constexpr int32_t kFrameBorder = 4;

// Seconds. A timer of the window object starts only when its interval lies
// above the minimum; the canvas window state gives its own refresh interval,
// so the object starts without one.
constexpr double kMinimumTimerInterval = 0.01;
constexpr double kDefaultRefreshInterval = 0.0;
// Re-offering the pointer during a press: fast enough for smooth edge
// scrolling, one tick per timer-queue tick.
constexpr double kRepeatInterval = 0.05;
// Leave detection polls; a tenth of a second is quick enough for hover
// feedback and cheap.
constexpr double kLeaveInterval = 0.1;
// Ticks at the same point that still re-offer it; after that the pointer
// must move before the edge scrolling goes on.
constexpr int kRepeatLimit = 4;

// Class-name patterns; %x is the address of the module's own name buffer,
// as with the toolkit's classes, so every module carrying the layer
// registers classes of its own.
constexpr char kScrollClassPattern[] = "korvalCanvasScroll.%x.class";
constexpr char kScrollRedrawClassPattern[] = "korvalCanvasScrollRedraw.%x.class";
constexpr char kScrollPlainClassPattern[] = "korvalCanvasScrollPlain.%x.class";
constexpr char kContainerClassPattern[] = "korvalCanvasContainer.%x.class";

}  // namespace canvas_ns

#endif  // CANVAS_WINDOW_SETTINGS_H_
