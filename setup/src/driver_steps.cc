/*
 * Answers a request for the wizard with a protocol warning naming the page.
 */
#include "setup/driver_steps.h"

#include "base/protocol.h"

namespace setup_ns {

void RunWizard(SetupApplication&, int32_t first_page) {
  ProtocolPrintWarn("", "No wizard in this setup: page %d is not shown\n", first_page);
}

}  // namespace setup_ns
