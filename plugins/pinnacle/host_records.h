// Host properties as the plug-in reads them: each record is asked with its
// size and kind set and the rest zero; a host that refuses it (or an object
// that is missing) gives the record's defaults instead.
#ifndef PINNACLE_HOST_RECORDS_H
#define PINNACLE_HOST_RECORDS_H

#include "rtfx/rtfx.h"

namespace pinnacle_ns {

RTFxV2::VideoFormat ReadVideoFormat(RTFxV2::IRTFxImage* image);
RTFxV2::Buffer ReadBuffer(RTFxV2::IRTFxImage* image);
RTFxV2::ImageDescription ReadImageDescription(RTFxV2::IRTFxImage* image);
RTFxV2::Sequence ReadSequence(RTFxV2::IRTFxSettings* settings);
RTFxV2::Time ReadTime(RTFxV2::IRTFxSettings* settings);
// The parent window; all bits set when the host does not give one.
HWND ReadParentWindow(RTFxV2::IRTFxSettings* settings);

}  // namespace pinnacle_ns

#endif  // PINNACLE_HOST_RECORDS_H
