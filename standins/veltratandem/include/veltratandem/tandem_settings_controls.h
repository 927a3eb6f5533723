// Test controls of the stand-in, beside the library's own declarations in
// interfaces/veltratandem/tandem_settings.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
#ifndef VELTRATANDEM_TANDEM_SETTINGS_CONTROLS_H_
#define VELTRATANDEM_TANDEM_SETTINGS_CONTROLS_H_

#include "veltratandem/tandem_settings.h"

// ---- Test controls -------------------------------------------------------

// What every settings object answers from now on (objects made earlier too):
// zoom pair, frame size, inner size. The defaults: 1.0, 1.0, 660 x 500,
// 640 x 480.
extern "C" void VeltraTandem_SetViewSettings(double zoom_x, double zoom_y, int32_t frame_width,
                                             int32_t frame_height, int32_t inner_width, int32_t inner_height);
// How many settings objects are alive.
extern "C" int VeltraTandem_LiveSettingsObjects(void);

#endif  // VELTRATANDEM_TANDEM_SETTINGS_CONTROLS_H_
