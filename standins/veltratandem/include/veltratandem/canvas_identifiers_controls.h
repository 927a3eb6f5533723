// Test controls of the stand-in, beside the library's own declarations in
// interfaces/veltratandem/canvas_identifiers.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
#ifndef VELTRATANDEM_CANVAS_IDENTIFIERS_CONTROLS_H_
#define VELTRATANDEM_CANVAS_IDENTIFIERS_CONTROLS_H_

#include "veltratandem/canvas_identifiers.h"

// ---- Test control ----------------------------------------------------------

// The drag source's runs answer `effect` (0 not dropped) without a real
// drag from now on; -1 makes them run OLE's DoDragDrop again.
extern "C" void VeltraTandem_SetDragOutcome(int effect);

#endif  // VELTRATANDEM_CANVAS_IDENTIFIERS_CONTROLS_H_
