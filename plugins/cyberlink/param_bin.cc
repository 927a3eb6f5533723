/*
 * Keeps the effect's project in a sized block whose pointer lies inside the host's current
 * parameter values. GetBin succeeds only for a block of valid size that can be read, and SetBin
 * builds a complete new block before it gives up the old one. InitializeBin seeds a new effect
 * through SetBin, and SetBinAllKeyframes repeats SetBin for each keyframe the host reports. The
 * pointer's offset comes from the parameter table, so the record and the table are checked before
 * the pointer is touched.
 */
#include "param_bin.h"

#include <objbase.h>

#include <cstring>

#include "base/outside_call.h"
#include "base/seh.h"
#include "plugin_state.h"

namespace cyberlink_ns {
namespace {

using cyberlink::DspInstance;
using cyberlink::ParamBin;
using cyberlink::ParamInfo;

// The size counts the whole block, so 8 is the 4-byte size field plus 4 closing bytes and no data.
// This block is static and must not reach CoTaskMemFree, hence the comparisons with its address.
const ParamBin g_defaultBin = {8, {0, 0, 0, 0}};

// Both limits are inclusive. The lower one keeps the callers' size - 8 from going negative.
bool ValidSize(uint32_t size) { return size >= cyberlink::kParamBinMinSize && size <= cyberlink::kParamBinMaxSize; }

// The pointer checks every bin operation begins with; the parameter table
// when they pass.
HRESULT CheckRecord(DspInstance* fData, const ParamInfo** params) {
  // Each pointer is tested before the next one is read through it, and *params is written only
  // when all of them pass.
  if (!fData) return LogWrongPointer("pDt", kUnitSupport, __LINE__);
  if (!fData->dspInfo) return LogWrongPointer("pDt->m_pDspInfo", kUnitSupport, __LINE__);
  if (!fData->currentParameter) return LogWrongPointer("pDt->m_pCurrentParameter", kUnitSupport, __LINE__);
  if (!fData->dspInfo->params) return LogWrongPointer("pDt->m_pDspInfo->m_pParamInfo", kUnitSupport, __LINE__);
  *params = fData->dspInfo->params;
  return S_OK;
}

HRESULT CheckBinParameter(const ParamInfo* params) {
  // The two helpers below copy exactly one pointer, so a P2 declared with another size is refused
  // first.
  if (params[1].size != sizeof(void*))
    return LogFailed("ParamInfo->m_nSize != sizeof(void*)", E_INVALIDARG, kUnitSupport, __LINE__);
  return S_OK;
}

// P2's value sits behind P1's in the current parameter values, unaligned.
ParamBin* ReadBinPointer(const DspInstance* fData, const ParamInfo* params) {
  ParamBin* bin = nullptr;
  // If P1 takes 4 bytes, the pointer starts at byte 4, where a direct 8-byte load would be
  // misaligned; memcpy has no such need.
  memcpy(&bin, fData->currentParameter + params[0].size, sizeof(bin));
  return bin;
}

// Overwrites the pointer without freeing what it named; SetBin deals with the old block.
void WriteBinPointer(DspInstance* fData, const ParamInfo* params, ParamBin* bin) {
  memcpy(fData->currentParameter + params[0].size, &bin, sizeof(bin));
}

}  // namespace

const ParamBin* DefaultBin() { return &g_defaultBin; }

HRESULT GetBin(DspInstance* fData, const ParamBin** out) {
  const ParamInfo* params = nullptr;
  HRESULT hr = CheckRecord(fData, &params);
  if (FAILED(hr)) return hr;
  hr = CheckBinParameter(params);
  if (FAILED(hr)) return hr;
  const ParamBin* bin = ReadBinPointer(fData, params);
  if (!bin || !ValidSize(bin->size)) return LogFailed("ppParam[0]", E_INVALIDARG, kUnitSupport, __LINE__);
  *out = bin;
  // The size had to pass first because it is the length probed here. *out is already set at this
  // point, so a caller must go by the result, not by the pointer.
  if (!seh_ns::ReadableBytes(bin, bin->size))
    return LogFailed("IsBadReadPtr(Bin, Bin->Size)", E_POINTER, kUnitSupport, __LINE__);
  return S_OK;
}

HRESULT SetBin(DspInstance* fData, int64_t count, const void* bytes) {
  const ParamInfo* params = nullptr;
  HRESULT hr = CheckRecord(fData, &params);
  if (FAILED(hr)) return hr;
  // A bin above the limit would be refused by every later render and edit:
  // such a project is not stored at all.
  if (count < 0 || count > kMaxProjectBytes) return LogFailed("bufSize", E_INVALIDARG, kUnitSupport, __LINE__);
  hr = CheckBinParameter(params);
  if (FAILED(hr)) return hr;
  ParamBin* old = ReadBinPointer(fData, params);
  // Null is accepted and means there is nothing to free. A block with an impossible size is
  // refused instead of being freed.
  if (old && !ValidSize(old->size)) return LogFailed("OldBin", E_INVALIDARG, kUnitSupport, __LINE__);

  // The limit on count keeps this sum within 32 bits. For 100 bytes the size is 108: the size
  // field in bytes 0 to 3, the data in 4 to 103 and zeros in 104 to 107.
  const uint32_t size = static_cast<uint32_t>(count) + 8;
  auto* bin = static_cast<ParamBin*>(CoTaskMemAlloc(size));
  if (!bin) return LogFailed("CoTaskMemAlloc", E_OUTOFMEMORY, kUnitSupport, __LINE__);
  bin->size = size;
  uint8_t* data = reinterpret_cast<uint8_t*>(bin) + 4;
  if (bytes) memcpy(data, bytes, static_cast<size_t>(count));
  else memset(data, 0, static_cast<size_t>(count));
  memset(data + count, 0, 4);
  // Freed only after the new block is filled, so a failed allocation leaves the old bin in place
  // and `bytes` may even point into it.
  if (old && old != &g_defaultBin) CoTaskMemFree(old);
  WriteBinPointer(fData, params, bin);
  return S_OK;
}

HRESULT InitializeBin(DspInstance* fData) {
  const ParamInfo* params = nullptr;
  HRESULT hr = CheckRecord(fData, &params);
  if (FAILED(hr)) return hr;
  hr = CheckBinParameter(params);
  if (FAILED(hr)) return hr;
  // A project the host stored and handed back before creating the effect
  // stays: replacing it would lose the user's work.
  const ParamBin* stored = ReadBinPointer(fData, params);
  // The size field is probed before it is read, and the whole block only once that size is known
  // to be valid. A size of 8 holds no project and is replaced.
  if (stored && stored != &g_defaultBin && seh_ns::ReadableBytes(stored, sizeof(stored->size)) &&
      ValidSize(stored->size) && stored->size > 8 && seh_ns::ReadableBytes(stored, stored->size))
    return S_OK;
  // Either level may be null; the built-in default then stands in.
  const auto* defaultBin = static_cast<const ParamBin* const*>(params[1].values[2]);
  const ParamBin* source = defaultBin && *defaultBin ? *defaultBin : &g_defaultBin;
  // For the empty default this is a count of 0 with null bytes, which gives the effect its own
  // allocated 8-byte bin in place of the static one.
  hr = SetBin(fData, static_cast<int64_t>(source->size) - 8, source->size > 8 ? source->data : nullptr);
  if (FAILED(hr)) return LogFailed("SetBin", hr, kUnitSupport, __LINE__);
  return S_OK;
}

HRESULT SetBinAllKeyframes(DspInstance* fData, int64_t count, const void* bytes) {
  const ParamInfo* params = nullptr;
  HRESULT hr = CheckRecord(fData, &params);
  if (FAILED(hr)) return hr;
  // Refused before the first keyframe is touched, so that none is left half done.
  if (count < 0 || count > kMaxProjectBytes) return LogFailed("bufSize", E_INVALIDARG, kUnitSupport, __LINE__);
  // The host's keyframe operations run through the border's guard: one that
  // raised ends the edit (its handler answers the failure).
  using seh_ns::CallOutside;
  cyberlink::IKeyframeHost* keyframes = fData->keyframes;
  const int32_t total = keyframes ? CallOutside([&] { return keyframes->KeyframeCount(fData->keyframeValue); }) : 0;
  // Without keyframes the current parameter values are the one place to store the project.
  if (total <= 0) return SetBin(fData, count, bytes);
  for (int32_t index = 0; index < total; ++index) {
    uint64_t keyframe = 0;
    hr = CallOutside([&] {
      return keyframes->GetKeyframe(fData->keyframeValue, fData->dspInfo, index, &keyframe, fData->currentParameter);
    });
    if (FAILED(hr)) return LogFailed("GetKeyframe", hr, kUnitSupport, __LINE__);
    // SetBin works on currentParameter, the buffer handed to GetKeyframe before it and to
    // AddKeyframe after it. That order ties the new bin to this keyframe, and each pass allocates
    // a block of its own.
    hr = SetBin(fData, count, bytes);
    if (FAILED(hr)) return LogFailed("SetBin", hr, kUnitSupport, __LINE__);
    hr = CallOutside([&] {
      return keyframes->AddKeyframe(&fData->keyframeValue, fData->dspInfo, fData->keyframeArg, keyframe,
                                    fData->currentParameter);
    });
    if (FAILED(hr)) return LogFailed("AddKeyframe", hr, kUnitSupport, __LINE__);
  }
  return S_OK;
}

}  // namespace cyberlink_ns
