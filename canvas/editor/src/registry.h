// The library registry: the canvas node type's driver, the node type, the
// selector of request names and component identifiers, and a second node
// type, built at the first use and released at the last. The driver's
// callbacks give every canvas node its view, its gadget and the
// application base they serve.
#ifndef CANVAS_EDITOR_SRC_REGISTRY_H_
#define CANVAS_EDITOR_SRC_REGISTRY_H_

#include <cstdint>

#include "veltra/veltra.h"

namespace main_ns {
class T_Base;
}  // namespace main_ns

namespace canvas_ns {
class CanvasGadget;
class T_CanvasView;
}  // namespace canvas_ns

namespace canvas_editor_ns {

// A canvas node's user data (24 bytes, zeroed when the node is made).
struct CanvasNodeData {
  canvas_ns::CanvasGadget* gadget;
  canvas_ns::T_CanvasView* view;
  main_ns::T_Base* base;
};
static_assert(sizeof(CanvasNodeData) == 24, "a canvas node carries three words");

// True when the driver and the selector exist. Builds nothing while a
// registry exists (unbalanced closes followed by opens would leak it).
bool BuildComponentSelector();
void ReleaseComponentSelector();
bool HasRegistry();

// The selector of the component factory; null without a registry.
Veltra_Selector ComponentSelector();
// The canvas node type; null without a registry.
Veltra_Type CanvasNodeType();

// The driver's callbacks (for the data tree).
int CanvasNodeCreate(Veltra_DriverHandle handle, Veltra_DriverHandle source);
int CanvasNodeDestroy(Veltra_DriverHandle handle);
int CanvasNodeRequestA(Veltra_DriverHandle handle, Veltra_Type request, void* data, int access);
int CanvasNodeRequestB(Veltra_DriverHandle handle, Veltra_Type request, void* data, int access);

// Error codes set on the node handle.
inline constexpr int kErrorNoGadget = 1;
inline constexpr int kErrorNotServed = 8;
inline constexpr int kErrorAccess = 10;
// Access: one data word, or two.
inline constexpr int kAccessOneWord = 8;
inline constexpr int kAccessTwoWords = 16;

}  // namespace canvas_editor_ns

#endif  // CANVAS_EDITOR_SRC_REGISTRY_H_
