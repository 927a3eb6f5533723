// Test controls of the stand-in, beside the library's own declarations in
// interfaces/veltratandem/tandem_components.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
#ifndef VELTRATANDEM_TANDEM_COMPONENTS_CONTROLS_H_
#define VELTRATANDEM_TANDEM_COMPONENTS_CONTROLS_H_

#include "veltratandem/tandem_components.h"

// ---- Test controls -------------------------------------------------------

// The component libraries searched for an identifier no opened library
// offers, comma-separated base names; null restores the default
// ("Mirelanta40SpfGuiexp").
extern "C" void VeltraTandem_SetComponentLibraries(const char* names);
// A new undo record (count 1): a component offering T_VeltraUndoRecord
// whose writes go straight to the node and are traced as
// "undo.Write32Bit <text> <value> -> <answer>" (WriteFloat, WriteCString).
// Each can be made to fail ("undo.Write32Bit").
extern "C" interface_kcom_ns::IDC_Unknown* VeltraTandem_NewUndoRecord(void);
// A creation context for a component made at the caller's place: it offers
// canvas_editor_ns::IDC_CreationPlace and yields copies of `place` (the
// context keeps a copy of its own; null gives a context without a place).
extern "C" interface_kcom_ns::IDC_Unknown* VeltraTandem_NewCreationContext(Veltra_Iterator place);
// How many of the companion's own components are alive.
extern "C" int VeltraTandem_LiveComponents(void);

#endif  // VELTRATANDEM_TANDEM_COMPONENTS_CONTROLS_H_
