// The effect's work through the support library: its instance, the project
// loaded before every frame, the frame render, the thumbnail and the edit.
// Failures are logged in the ".\Support" unit and answered as HRESULTs.
#ifndef CYBERLINK_SUPPORT_H
#define CYBERLINK_SUPPORT_H

#include <windows.h>

#include <cstdint>

#include "cyberlink/dsp_interface.h"
#include "plugin_state.h"

namespace cyberlink_ns {

// Loads, binds and sets up the support library on first need; the box that
// tells a missing library is shown at every call while it is missing.
bool EnsureSupportLibrary();

HRESULT CreateFX(CDspData* data);
HRESULT FreeFX(CDspData* data);
// Setting key 4, then the bytes (or the default project without any).
void LoadInstanceProject(CDspData* data, int64_t count, const void* bytes);

// The frame render of handler 4, with the project of the current bin.
HRESULT RenderVideoFrame(cyberlink::DspInstance* fData);
// The plug-in's thumbnail scaled into the host's buffer.
HRESULT RenderThumbnail(cyberlink::DspInstance* fData);
// The edit of handler 5 after its refusal test, under the lock.
HRESULT EditEffect(cyberlink::DspInstance* fData, HWND parent);

// The host's display aspect as a pixel aspect.
float PixelAspect(const cyberlink::DspInstance* fData);
// Nearest-neighbour scaling of a 24-bit picture (top row first; a negative
// stride walks a bottom-up one) into 32-bit pixels with alpha 255.
void ScaleThumbnail(const uint8_t* source, int32_t sourceStride, int32_t sourceWidth, int32_t sourceHeight,
                    uint8_t* destination, int32_t destinationStride, int32_t destinationWidth,
                    int32_t destinationHeight);

}  // namespace cyberlink_ns

#endif  // CYBERLINK_SUPPORT_H
