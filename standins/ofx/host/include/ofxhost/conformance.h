// A plug-in's whole run through the strict host, as a conforming host may
// drive it: describe (twice), every context it claims that the host knows,
// every claimed depth in both pixel orders at 8 x 8, 33 x 17 and 1920 x 1080,
// with images placed apart from the window when multi-resolution is claimed,
// the full action sequence of each frame, several instances rendering on
// several threads when the plug-in claims instance safety, and actions no
// plug-in knows on a null handle, a descriptor and instances.
#ifndef OFXHOST_CONFORMANCE_H
#define OFXHOST_CONFORMANCE_H

#include <string>
#include <vector>

#include "ofxhost/ofx_host.h"

namespace ofx_host {

struct ConformanceReport {
  int renders = 0;
  int threads = 0;
  // One "FAIL ..." line per failure; none when the plug-in conforms.
  std::vector<std::string> failures;
};

// Runs on a host that has loaded the plug-in and sent the load action.
ConformanceReport RunConformance(Host& host);

}  // namespace ofx_host

#endif  // OFXHOST_CONFORMANCE_H
