// The two handler tables the host calls, one per DSP: the video filter's and
// the video transition's. They differ only in the kind they set and the
// source unit their log lines name.
#ifndef CYBERLINK_HANDLERS_H
#define CYBERLINK_HANDLERS_H

#include "cyberlink/dsp_interface.h"

namespace cyberlink_ns {

extern const cyberlink::DspHandlers kFilterHandlers;
extern const cyberlink::DspHandlers kTransitionHandlers;

}  // namespace cyberlink_ns

#endif  // CYBERLINK_HANDLERS_H
