// The effect's project as the host keeps it: a ParamBin in the parameter
// P2, reached through the current parameter values, and copied into every
// keyframe after an edit.
#ifndef CYBERLINK_PARAM_BIN_H
#define CYBERLINK_PARAM_BIN_H

#include <cstdint>

#include "cyberlink/dsp_interface.h"

namespace cyberlink_ns {

// The largest project a bin can hold.
constexpr int64_t kMaxProjectBytes = cyberlink::kParamBinMaxSize - 8;

// The bin of the current parameter values: valid (8 <= size <= 0xFFFFF) and
// readable, else E_INVALIDARG or E_POINTER.
HRESULT GetBin(cyberlink::DspInstance* fData, const cyberlink::ParamBin** bin);
// A new bin with `count` bytes (zeros for null bytes) replaces the current
// one, which is freed unless it is the static default. A project too large
// for a bin is refused and the old bin kept.
HRESULT SetBin(cyberlink::DspInstance* fData, int64_t count, const void* bytes);
// The empty default bin as the current one, unless the current one is a
// readable bin holding a project, which is kept.
HRESULT InitializeBin(cyberlink::DspInstance* fData);
// The bytes as the bin of every keyframe (of the current values when there
// is none).
HRESULT SetBinAllKeyframes(cyberlink::DspInstance* fData, int64_t count, const void* bytes);

// The static default bin (size 8, no data).
const cyberlink::ParamBin* DefaultBin();

}  // namespace cyberlink_ns

#endif  // CYBERLINK_PARAM_BIN_H
