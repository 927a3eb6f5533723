// The filter entry's work, selector by selector.
#ifndef PREMIERE_VIDEO_FILTER_H
#define PREMIERE_VIDEO_FILTER_H

#include <cstdint>

#include "plugin_state.h"
#include "premiere/premiere.h"

namespace premiere_ns {

// The entry: the low 16 bits of the selector decide. The body runs inside
// the structured-exception guard; a fault answers -100 and releases the
// filter lock, and so does a support-object operation that raised.
int16_t FilterEntry(int32_t selector, premiere::VideoHandle video);

int16_t RenderFrame(premiere::VideoRecord& video);
int16_t Setup(premiere::VideoRecord& video);
int16_t Dispose(premiere::VideoRecord& video);
int16_t Initialise(premiere::VideoRecord& video);
int16_t PixelFormats(premiere::VideoRecord& video);

}  // namespace premiere_ns

#endif  // PREMIERE_VIDEO_FILTER_H
