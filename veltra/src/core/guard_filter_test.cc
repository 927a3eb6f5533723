// The internal tests fault on purpose inside guarded exports to check the
// failure values. The crash reporter has tests of its own; here its report
// (stack walks of every thread, a minidump) would only slow the suite, and
// under a loaded Wine it can stall while walking a thread that Wine itself
// started. A plain filter runs the guard's handler straight away.
#include <windows.h>

#include "base/seh.h"

namespace {

LONG RunTheHandler(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

const bool plain_filter_installed = (seh_ns::SetEntryFilter(RunTheHandler), true);

}  // namespace
