// Wiring a new project's timeline to its component objects (application
// type 4).
#ifndef PROJECT_SRC_TIMELINE_WIRING_H_
#define PROJECT_SRC_TIMELINE_WIRING_H_

#include "timeline/timeline_components.h"

namespace project_ns {

// Wires the timeline through its component object; false when a required
// object is not offered. Every object obtained is released again, in the
// reverse order of obtaining; `timeline` itself is not released here.
bool WireTimeline(interface_kcom_ns::IDC_Unknown* timeline);

}  // namespace project_ns

#endif  // PROJECT_SRC_TIMELINE_WIRING_H_
