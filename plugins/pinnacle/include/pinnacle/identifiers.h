// What a host needs to create the effect and keep its project: the effect
// classes of korval-mirelanta2 and the indexes of its two parameters.
#ifndef PINNACLE_IDENTIFIERS_H
#define PINNACLE_IDENTIFIERS_H

#include <windows.h>

#include <cstdint>

namespace pinnacle_ns {

// The classes of the one effect, created in the video-effect category.
constexpr GUID kClassFilter = {0x288C4104, 0x6B3B, 0x4834, {0x83, 0xF7, 0x93, 0x30, 0xA9, 0xEC, 0xFD, 0xCE}};
constexpr GUID kClassTransition = {0x8BD8D2DE, 0x9A40, 0x42F6, {0xBF, 0x93, 0x48, 0xF7, 0xE6, 0xC0, 0xED, 0x85}};

// The project as the host stores it: a counter raised by every save, and the
// serialized project bytes.
enum : int32_t {
  ParamID_Touch = 0,
  ParamID_Bin = 1,
};

// The file the host loads.
constexpr const char* kPluginFile = "korval-mirelanta2.dll";

}  // namespace pinnacle_ns

#endif  // PINNACLE_IDENTIFIERS_H
