// The static host records of the module: the module descriptor, the two DSP
// descriptors (filter first) and the parameter table they share.
#ifndef CYBERLINK_DESCRIPTORS_H
#define CYBERLINK_DESCRIPTORS_H

#include "cyberlink/dsp_interface.h"

namespace cyberlink_ns {

cyberlink::DspModuleInfo* ModuleInfo();

}  // namespace cyberlink_ns

#endif  // CYBERLINK_DESCRIPTORS_H
