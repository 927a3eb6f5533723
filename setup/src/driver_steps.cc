#include "setup/driver_steps.h"

namespace setup_ns {

int32_t DetectInstallMode(SetupApplication&) { return 1; }

}  // namespace setup_ns
